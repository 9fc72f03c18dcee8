"""What the oracles share: the naming helpers of the function oracle and how a difference is shown."""

import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[3] / "python"))

from fact_oracle import ancestors, decorator_name, walk_with_parents  # noqa: E402,F401


def first_difference(got, expected):
    """The first item where two sequences differ, else their lengths."""
    for index, (a, b) in enumerate(zip(got, expected)):
        if a != b:
            return f"at {index}: native {a!r} oracle {b!r}"
    return f"lengths: native {len(got)} oracle {len(expected)}"
