"""Argument extraction of the memory functions of one path, archival and graph requests, and graph request decoding."""

import pathlib

import pytest

import vorlen._native as native


def request(**changes):
    fields = dict(selector="task:x", direction="outbound", relationships=("related",), depth=1, max_nodes=10,
                  max_edges=10, include_archived=False)
    fields.update(changes)
    return tuple(fields.values())


@pytest.mark.parametrize("function", [native.memory_dependency_probe, native.memory_summary, native.memory_overview])
def test_path_functions(tmp_path, function):
    parameter = function.__text_signature__.strip("()")
    missing = tmp_path / "missing"
    outcomes = []
    for path in [str(missing), missing]:
        try:
            outcomes.append(("result", function(path)))
        except RuntimeError as error:
            outcomes.append(("error", error.args))
    # A str and a path object are the same argument.
    assert outcomes[0] == outcomes[1]
    assert not missing.exists()
    for bad in [b"repo", 1, None]:
        with pytest.raises(TypeError) as caught:
            function(bad)
        assert str(caught.value).startswith(f"argument '{parameter}': ")


def test_archive_arguments(tmp_path):
    # Both kinds of path reach the engine, which finds neither document.
    with pytest.raises(RuntimeError) as caught:
        native.memory_archive(tmp_path, tmp_path / "d", ["a.md", pathlib.Path("b.md")], 30, False)
    assert caught.value.args == ("memory archive failed: explicit path is not one canonical document or skill bundle: a.md",)
    cases = [
        (("r", "d", "a.md", 30, False), TypeError, "requested_paths"),
        (("r", "d", [b"a.md"], 30, False), TypeError, "requested_paths"),
        (("r", "d", [], -1, False), OverflowError, None),
        (("r", "d", [], 2**64, False), OverflowError, None),
        (("r", "d", [], 1.0, False), TypeError, "archive_after_days"),
        (("r", "d", [], 30, 1), TypeError, "confirmed"),
        ((b"r", "d", [], 30, True), TypeError, "repository_root"),
    ]
    for arguments, error, parameter in cases:
        with pytest.raises(error) as caught:
            native.memory_archive(*arguments)
        if parameter:
            assert str(caught.value).startswith(f"argument '{parameter}': ")
    # The largest day count is accepted; with no documents nothing is planned.
    assert native.memory_archive(tmp_path, tmp_path / "d", (), 2**64 - 1, True) == ((), None)


def test_graph_request_decoding(tmp_path):
    with pytest.raises(RuntimeError) as caught:
        native.memory_graph(tmp_path / "db", request(relationships=[], direction="both"))
    assert caught.value.args == (f"memory index database does not exist: {tmp_path / 'db'}",)
    with pytest.raises(RuntimeError) as caught:
        native.memory_graph("db", request(direction="Outbound"))
    assert caught.value.args == ("memory graph query failed: unsupported direction: Outbound",)
    with pytest.raises(RuntimeError) as caught:
        native.memory_graph("db", request(relationships=["related", "blocks"]))
    assert caught.value.args == ("memory graph query failed: unsupported relationship: blocks",)
    with pytest.raises(RuntimeError) as caught:
        native.memory_graph("db", request(direction="up", relationships=["blocks"]))
    assert caught.value.args == ("memory graph query failed: unsupported direction: up",)
    with pytest.raises(TypeError) as caught:
        native.memory_graph("db", list(request()))
    assert "request" in str(caught.value)
    with pytest.raises(ValueError) as caught:
        native.memory_graph("db", request()[:6])
    assert "7" in str(caught.value) and "6" in str(caught.value)
    with pytest.raises(TypeError):
        native.memory_graph("db", request(relationships="related"))
    with pytest.raises(TypeError):
        native.memory_graph("db", request(include_archived=0))
    with pytest.raises(OverflowError):
        native.memory_graph("db", request(depth=-1))
