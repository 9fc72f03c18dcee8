"""memory_dependency_probe: SQLite and the Git reader, probed against a repository."""

import ast
import os
import subprocess
import sys

import pytest

import vorlen._native as native


def git(*arguments, cwd):
    subprocess.run(["git", *arguments], cwd=cwd, check=True, capture_output=True)


@pytest.fixture
def work_tree(tmp_path):
    root = tmp_path / "repo"
    root.mkdir()
    git("init", "-q", cwd=root)
    return root


def linked_sqlite_version(tmp_path):
    database = tmp_path / "version.sqlite"
    native.memory_rebuild(tmp_path / "no-tree", database)
    (_, _, rows, _) = native.memory_query(database, "SELECT sqlite_version()", 1)
    database.unlink()
    return rows[0][0]


def test_a_subdirectory_of_a_work_tree_reports_the_sqlite_version(tmp_path, work_tree):
    inner = work_tree / "src" / "deep"
    inner.mkdir(parents=True)
    before = sorted(work_tree.rglob("*"))
    for root in [work_tree, inner, str(inner)]:
        assert native.memory_dependency_probe(root) == linked_sqlite_version(tmp_path)
    assert sorted(work_tree.rglob("*")) == before


def test_outside_any_repository_the_reader_message_is_raised_unprefixed(tmp_path):
    outside = tmp_path / "plain"
    outside.mkdir()
    with pytest.raises(RuntimeError) as caught:
        native.memory_dependency_probe(outside)
    (message,) = caught.value.args
    assert "repository" in message and str(outside) in message
    assert not message.startswith(("memory", "SQLite"))
    assert list(outside.iterdir()) == []


def test_a_malformed_ignore_case_setting_fails(work_tree):
    git("config", "core.ignoreCase", "sometimes", cwd=work_tree)
    with pytest.raises(RuntimeError) as caught:
        native.memory_dependency_probe(work_tree)
    (message,) = caught.value.args
    assert "sometimes" in message and "bool" in message


PROBE_IN_A_CHILD = """
import sys
import vorlen._native as native
try:
    print(repr(("report", native.memory_dependency_probe(sys.argv[1]))))
except RuntimeError as error:
    print(repr(("failure", error.args[0])))
"""


def make_pipe(path):
    path.unlink(missing_ok=True)
    os.mkfifo(path)
    return path


@pytest.mark.parametrize("pipe_at", ["config", "include", "index"])
def test_a_named_pipe_in_the_git_directory_never_blocks_the_probe(tmp_path, work_tree, pipe_at):
    git_directory = work_tree.resolve() / ".git"
    if pipe_at == "include":
        pipe = tmp_path / "included"
        git("config", "include.path", str(pipe), cwd=work_tree)
    else:
        pipe = git_directory / pipe_at
    make_pipe(pipe)
    # A child process, so that a probe stuck in open(2) fails instead of hanging the suite.
    try:
        child = subprocess.run(
            [sys.executable, "-c", PROBE_IN_A_CHILD, str(work_tree)], capture_output=True, text=True, timeout=60
        )
    except subprocess.TimeoutExpired:
        pytest.fail(f"the probe blocked on the named pipe at {pipe}")
    assert child.returncode == 0, child.stderr
    outcome = ast.literal_eval(child.stdout)
    if pipe_at == "index":
        assert outcome == ("report", linked_sqlite_version(tmp_path))
    else:
        assert outcome == ("failure", f"cannot read Git file {pipe}: not a regular file")
