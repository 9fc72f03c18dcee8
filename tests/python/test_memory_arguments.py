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


def test_paths_holding_a_nul_are_refused_before_any_engine_work(tmp_path):
    # Cut at the NUL, each of these paths would name the repository itself, its
    # good index or its one note: the call would act on another path.
    root = tmp_path / "repo"
    note = root / ".ai" / "knowledge" / "repo" / "notes" / "20250101T000000_000001Z__NOTE-kept.md"
    note.parent.mkdir(parents=True)
    note.write_text("# Kept\n")
    database = tmp_path / "memory.sqlite"
    native.memory_rebuild(root, database)
    stored = database.read_bytes()
    listing = sorted(tmp_path.rglob("*"))
    cut_root, cut_database = f"{root}\0/x", f"{database}\0x"
    note_path = str(note.relative_to(root))
    cases = [
        (function, arguments)
        for function in (native.memory_rebuild, native.memory_check, native.memory_sync)
        for arguments in ((cut_root, database), (root, cut_database))
    ] + [
        (native.memory_summary, (cut_root,)),
        (native.memory_dependency_probe, (f"{root}\0x",)),
        (native.memory_overview, (cut_database,)),
        (native.memory_query, (cut_database, "SELECT 1", 1)),
        (native.memory_graph, (cut_database, request(selector="kept", relationships=()))),
        (native.memory_archive, (cut_root, database, [note_path], 30, True)),
        (native.memory_archive, (root, cut_database, [note_path], 30, True)),
        (native.memory_archive, (root, database, [note_path + "\0x"], 30, True)),
        (native.memory_archive, (root, database, [note_path, pathlib.Path(note_path + "\0")], 30, True)),
    ]
    for function, arguments in cases:
        with pytest.raises(ValueError) as caught:
            function(*arguments)
        assert caught.value.args == ("embedded null byte",), function.__name__
        assert database.read_bytes() == stored, function.__name__
        assert sorted(tmp_path.rglob("*")) == listing, function.__name__
