"""Puts the stand-in analysis package beside the installed native module."""

import pathlib
import sys

SUPPORT = pathlib.Path(__file__).resolve().parent / "support"
if str(SUPPORT) not in sys.path:
    sys.path.insert(0, str(SUPPORT))

import vorlen  # noqa: E402  (a namespace package: the module and the stand-ins merge)

assert len(list(vorlen.__path__)) >= 2, f"vorlen portions not merged: {list(vorlen.__path__)}"
