"""memory_archive: planning by request, its messages, whole skill bundles and the result shape."""

import hashlib

import pytest

import vorlen._native as native

FAILED = "memory archive failed: "


def stamp(n):
    return f"20250101T000000_{n:06d}Z"


def write(path, text):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text)
    return path


NOTE = f".ai/knowledge/repo/notes/{stamp(1)}__NOTE-remark.md"
DONE = f".ai/tasks/completed/{stamp(2)}__FEAT-done.md"
WORKING = f".ai/tasks/in-progress/{stamp(3)}__FEAT-working.md"
OLD = f".ai/_archive/tasks/cancelled/{stamp(4)}__FEAT-old.md"
BUNDLE = ".ai/knowledge/repo/skills/helper"


@pytest.fixture
def tree(tmp_path):
    root = tmp_path / "repo"
    write(root / NOTE, f"# Remark\n\nSee [[task:{stamp(2)}]].\n")
    write(root / DONE, "# Done\n")
    write(root / WORKING, "# Working\n")
    write(root / OLD, "# Old\n")
    write(root / BUNDLE / "SKILL.md", "# Helper\n")
    write(root / BUNDLE / "scripts" / "run.sh", "echo hi\n")
    write(root / ".ai" / "knowledge" / "repo" / "decisions" / f"{stamp(5)}__ADR-choice.md", "# Choice\n")
    return root


def files(root):
    return {
        str(path.relative_to(root)): hashlib.sha256(path.read_bytes()).hexdigest()
        for path in sorted(root.rglob("*"))
        if path.is_file()
    }


def archive(tree, database, requested, days=0, confirmed=False):
    return native.memory_archive(tree, database, requested, days, confirmed)


def test_a_note_moves_without_confirmation(tmp_path, tree):
    database = tmp_path / "memory.sqlite"
    moves, sync = archive(tree, database, [NOTE])
    destination = NOTE.replace(".ai/", ".ai/_archive/", 1)
    assert moves == ((NOTE, destination),)
    assert type(sync) is tuple and len(sync) == 10 and sync[5] is True and sync[7] == 6
    assert (tree / destination).is_file() and not (tree / NOTE).exists()
    assert native.memory_overview(database)[9] == 1  # the note is archived in the index


def test_terminal_tasks_need_confirmation(tmp_path, tree):
    database = tmp_path / "memory.sqlite"
    for confirmed in [False, 0 == 1]:
        with pytest.raises(RuntimeError) as caught:
            archive(tree, database, [DONE], confirmed=confirmed)
        assert caught.value.args == (FAILED + f"explicit terminal task archival requires --yes: {DONE}",)
    with pytest.raises(RuntimeError) as caught:
        archive(tree, database, [WORKING], confirmed=True)
    assert caught.value.args == (
        FAILED + f"active task must move to completed, cancelled, or superseded before archival: {WORKING}",
    )
    assert not database.exists()
    moves, _ = archive(tree, database, [DONE], confirmed=True)
    assert moves == ((DONE, ".ai/_archive/tasks/completed/" + DONE.rsplit("/", 1)[1]),)


def test_a_bundle_named_twice_moves_once_and_whole(tmp_path, tree):
    database = tmp_path / "memory.sqlite"
    native.memory_sync(tree, database)
    moves, sync = archive(tree, database, [f"{BUNDLE}/SKILL.md", BUNDLE + "/", NOTE])
    archived_bundle = ".ai/_archive/knowledge/repo/skills/helper"
    # In source path order: notes before skills.
    assert moves == ((NOTE, NOTE.replace(".ai/", ".ai/_archive/", 1)), (BUNDLE, archived_bundle))
    assert (tree / archived_bundle / "scripts" / "run.sh").read_text() == "echo hi\n"
    assert not (tree / BUNDLE).exists()
    # The note, the SKILL.md and the support file moved; four sources stayed.
    assert sync[:5] == (0, 0, 3, 0, 4)


@pytest.mark.parametrize(
    "requested",
    ["../x", "/x", "./x", "a/../b", f"./{NOTE}", f".ai/../{NOTE}", "/" + NOTE, ".", ".."],
)
def test_traversal_is_refused_before_the_lookup(tmp_path, tree, requested):
    before = files(tree)
    with pytest.raises(RuntimeError) as caught:
        archive(tree, tmp_path / "memory.sqlite", [requested])
    assert caught.value.args == (FAILED + f"explicit path must be repository-relative without traversal: {requested}",)
    assert files(tree) == before


@pytest.mark.parametrize(
    ("requested", "message"),
    [
        (".ai/knowledge/repo/notes", "explicit path is not one canonical document or skill bundle: "),
        (".ai/knowledge/repo/notes/missing.md", "explicit path is not one canonical document or skill bundle: "),
        (f"{BUNDLE}/scripts/run.sh", "explicit path is not one canonical document or skill bundle: "),
        ("", "explicit path is not one canonical document or skill bundle: "),
        (OLD, "source is already archived: "),
    ],
)
def test_requests_that_name_nothing_to_archive(tmp_path, tree, requested, message):
    before = files(tree)
    with pytest.raises(RuntimeError) as caught:
        archive(tree, tmp_path / "memory.sqlite", [NOTE, requested], confirmed=True)
    assert caught.value.args == (FAILED + message + requested,)
    # The first failing request ends the planning; nothing has moved.
    assert files(tree) == before and not (tmp_path / "memory.sqlite").exists()


def test_paths_compare_by_component(tmp_path, tree):
    spelled = NOTE.replace("/knowledge/", "//knowledge/./", 1)
    moves, _ = archive(tree, tmp_path / "memory.sqlite", [spelled, NOTE])
    assert moves == ((NOTE, NOTE.replace(".ai/", ".ai/_archive/", 1)),)


@pytest.mark.parametrize("requested", [[], [NOTE]])
def test_an_invalid_tree_is_never_planned(tmp_path, tree, requested):
    write(tree / ".ai" / "knowledge" / "stray.txt", "not a memory document\n")
    before = files(tree)
    with pytest.raises(RuntimeError) as caught:
        archive(tree, tmp_path / "memory.sqlite", requested, days=1)
    (message,) = caught.value.args
    assert message.startswith(FAILED + "cannot plan while .ai/knowledge/stray.txt is invalid: "), message
    assert files(tree) == before


def test_nothing_to_move_leaves_the_index_alone(tmp_path, tree):
    database = tmp_path / "memory.sqlite"
    assert archive(tree, database, [], days=0) == ((), None)
    # Every terminal task here was written just now.
    assert archive(tree, database, [], days=1) == ((), None)
    assert not database.exists()
