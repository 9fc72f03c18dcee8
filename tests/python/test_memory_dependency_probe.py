"""memory_dependency_probe: SQLite and the Git reader, probed against a repository."""

import subprocess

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
