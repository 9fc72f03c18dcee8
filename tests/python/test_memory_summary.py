"""memory_summary: the nine counts of a memory tree, without any database."""

import ast
import os
import subprocess
import sys

import pytest

import vorlen._native as native


def stamp(n):
    return f"20250101T000000_{n:06d}Z"


def write(path, content):
    path.parent.mkdir(parents=True, exist_ok=True)
    if isinstance(content, bytes):
        path.write_bytes(content)
    else:
        path.write_text(content)
    return path


def task(root, n, body, lifecycle="in-progress", slug=None):
    return write(root / ".ai" / "tasks" / lifecycle / f"{stamp(n)}__FEAT-{slug or f't{n}'}.md", body)


@pytest.fixture
def clean_tree(tmp_path):
    """Documents of every kind with sections, preambles, list items, tags, links and a skill file."""
    root = tmp_path / "repo"
    ai = root / ".ai"
    task(root, 1, f"# First\n\nIntro #alpha.\n\n## Steps\n\n- [ ] one\n- [x] two [[task:{stamp(2)}]]\n")
    task(root, 2, f"# Second\n## Only\n\nSee [[note:{stamp(3)}]] and [web](https://example.org).\n", "completed")
    write(ai / "knowledge" / "repo" / "notes" / f"{stamp(3)}__NOTE-remark.md", "# Remark\n\n1. a #beta\n2. b\n")
    write(ai / "knowledge" / "repo" / "decisions" / f"{stamp(4)}__ADR-choice.md", "# Choice\n\n## Why\n\nBecause.\n")
    write(ai / "knowledge" / "repo" / "skills" / "helper" / "SKILL.md", "# Helper\n\nUse it.\n")
    write(ai / "knowledge" / "repo" / "skills" / "helper" / "data" / "notes.txt", "support\n")
    write(ai / "_archive" / "tasks" / "completed" / f"{stamp(5)}__FEAT-old.md", f"# Old\n\n[[task:{stamp(1)}]]\n")
    return root


def test_a_clean_tree_counts_what_a_rebuild_writes(tmp_path, clean_tree):
    summary = native.memory_summary(clean_tree)
    assert type(summary) is tuple and all(type(n) is int for n in summary)
    assert summary == native.memory_rebuild(clean_tree, tmp_path / "memory.sqlite")
    assert summary[0] == 6 and summary[5] == 1 and summary[6:] == (0, 0, 0)
    assert not any(path.suffix == ".sqlite" for path in clean_tree.rglob("*"))


def test_a_tree_with_problems_still_counts(tmp_path, clean_tree):
    task(clean_tree, 6, b"# Broken \xff bytes\n")  # not UTF-8
    task(clean_tree, 7, "# Dangling\n\n[[task:nowhere]]\n")
    write(clean_tree / ".ai" / "stray.txt", "not a memory document\n")
    summary = native.memory_summary(clean_tree)
    assert summary == native.memory_rebuild(clean_tree, tmp_path / "memory.sqlite")
    documents, sections, list_items, links, tags, skill_files, discovery, corpus, graph = summary
    assert documents == 8 and (discovery, corpus, graph) == (1, 1, 1)


def test_no_memory_tree_gives_zeros(tmp_path):
    assert native.memory_summary(tmp_path) == (0,) * 9
    assert native.memory_summary(tmp_path / "missing") == (0,) * 9


@pytest.mark.parametrize(
    ("body", "expected"),
    [
        # (documents, sections, list_items, links, tags, corpus diagnostics)
        ("# Title\n## Next\n\nText.\n", (1, 1, 0, 0, 0, 0)),
        ("# Title\n\n   \n## Next\n\nText.\n", (1, 1, 0, 0, 0, 0)),
        ("# Title\n\nA paragraph.\n\n## Next\n\nText.\n", (1, 2, 0, 0, 0, 0)),
        ("# Title\n\n- a #tag [[task:x]]\n", (1, 1, 1, 1, 1, 0)),
        # Two titles: the document is counted, its content is not.
        ("# One\n\n- a #tag [[task:x]]\n\n# Two\n\n## Next\n", (1, 0, 0, 0, 0, 1)),
        (b"# Title \xc3\n\n- item\n", (1, 0, 0, 0, 0, 1)),
    ],
)
def test_sections_preambles_and_unparsed_documents(tmp_path, body, expected):
    task(tmp_path, 1, body)
    documents, sections, list_items, links, tags, _, _, corpus, _ = native.memory_summary(tmp_path)
    assert (documents, sections, list_items, links, tags, corpus) == expected


def test_documents_sharing_an_identity_are_all_counted(tmp_path):
    task(tmp_path, 1, "# One\n\nText.\n", "in-progress", "one")
    task(tmp_path, 1, "# Other\n\nText.\n", "completed", "other")
    summary = native.memory_summary(tmp_path)
    rebuilt = native.memory_rebuild(tmp_path, tmp_path / "memory.sqlite")
    # The build keeps one of them; the summary counts both.
    assert (summary[0], rebuilt[0]) == (2, 1)
    assert summary[6] == rebuilt[6] >= 1


DISCOVER_IN_A_CHILD = """
import sys
import vorlen._native as native
root, database = sys.argv[1], sys.argv[2]
summary = native.memory_summary(root)
rebuilt = native.memory_rebuild(root, database)
(_, _, rows, _) = native.memory_query(database, "SELECT git_tracking FROM documents", 10)
print(repr((summary, rebuilt, [tuple(row) for row in rows])))
"""


@pytest.mark.parametrize("pipe_at", ["index", "config", "include"])
def test_a_named_pipe_in_the_git_directory_leaves_the_note_unavailable(tmp_path, pipe_at):
    root = tmp_path / "repo"
    write(root / ".ai" / "knowledge" / "repo" / "notes" / f"{stamp(1)}__NOTE-remark.md", "# Remark\n\nText.\n")
    subprocess.run(["git", "init", "-q"], cwd=root, check=True, capture_output=True)
    if pipe_at == "include":
        pipe = tmp_path / "included"
        subprocess.run(["git", "config", "include.path", str(pipe)], cwd=root, check=True, capture_output=True)
    else:
        pipe = root / ".git" / pipe_at
        pipe.unlink(missing_ok=True)
    os.mkfifo(pipe)
    # A child process, so that a call stuck in open(2) fails instead of hanging the suite.
    try:
        child = subprocess.run(
            [sys.executable, "-c", DISCOVER_IN_A_CHILD, str(root), str(tmp_path / "memory.sqlite")],
            capture_output=True,
            text=True,
            timeout=60,
        )
    except subprocess.TimeoutExpired:
        pytest.fail(f"discovery blocked on the named pipe at {pipe}")
    assert child.returncode == 0, child.stderr
    summary, rebuilt, classes = ast.literal_eval(child.stdout)
    assert summary == rebuilt and summary[0] == 1
    assert classes == [("unavailable",)]
