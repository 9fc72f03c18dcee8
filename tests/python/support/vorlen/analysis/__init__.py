"""Stand-in for the tool's analysis package, used only by the tests."""
