"""Argument extraction of the memory functions whose engines come later, and graph request decoding."""

import pathlib

import pytest

import vorlen._native as native


def request(**changes):
    fields = dict(selector="task:x", direction="outbound", relationships=("related",), depth=1, max_nodes=10,
                  max_edges=10, include_archived=False)
    fields.update(changes)
    return tuple(fields.values())


@pytest.mark.parametrize("function", [native.memory_dependency_probe, native.memory_summary, native.memory_overview])
def test_path_functions(function):
    parameter = function.__text_signature__.strip("()")
    for path in ["repo", pathlib.Path("repo")]:
        with pytest.raises(NotImplementedError, match=function.__name__):
            function(path)
    for bad in [b"repo", 1, None]:
        with pytest.raises(TypeError) as caught:
            function(bad)
        assert str(caught.value).startswith(f"argument '{parameter}': ")


def test_archive_arguments():
    with pytest.raises(NotImplementedError):
        native.memory_archive("r", "d", ["a.md", pathlib.Path("b.md")], 30, False)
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
    with pytest.raises(NotImplementedError):
        native.memory_archive("r", "d", (), 2**64 - 1, True)


def test_graph_request_decoding():
    with pytest.raises(NotImplementedError):
        native.memory_graph("db", request(relationships=[], direction="both"))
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
