"""Functions that read the memory tree: memory_rebuild, memory_check and memory_sync."""

import json
import os
import sqlite3
import subprocess
import sys
import textwrap
import threading
import time
from concurrent.futures import ThreadPoolExecutor

import pytest

import vorlen._native as native

FUNCTIONS = [native.memory_rebuild, native.memory_check, native.memory_sync]


def stamp(n):
    return f"20250101T000000_{n:06d}Z"


def write(path, text):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text)
    return path


@pytest.fixture
def tree(tmp_path):
    """A small clean tree: two tasks (one linking the other), a note and a skill with a support file."""
    root = tmp_path / "repo"
    ai = root / ".ai"
    write(ai / "tasks" / "in-progress" / f"{stamp(1)}__FEAT-first.md", f"# First\n\nAfter [[task:{stamp(2)}]].\n")
    write(ai / "tasks" / "not-started" / f"{stamp(2)}__FEAT-second.md", "# Second\n\n- [ ] step\n")
    write(ai / "knowledge" / "repo" / "notes" / f"{stamp(3)}__NOTE-remark.md", "# Remark\n\nText #tag.\n")
    write(ai / "knowledge" / "repo" / "skills" / "helper" / "SKILL.md", "# Helper\n\nUse it.\n")
    write(ai / "knowledge" / "repo" / "skills" / "helper" / "notes.txt", "support\n")
    return root


# --- arguments -------------------------------------------------------------------------------------


@pytest.mark.parametrize("function", FUNCTIONS)
def test_argument_errors_come_before_any_engine_work(tmp_path, function):
    database = tmp_path / "never" / "created" / "memory.sqlite"
    cases = [
        ((), {}, TypeError, None),
        ((tmp_path,), {}, TypeError, None),
        ((1, database), {}, TypeError, "argument 'repository_root': "),
        ((b"/repo", database), {}, TypeError, "argument 'repository_root': "),
        ((tmp_path, 2.0), {}, TypeError, "argument 'database_path': "),
        ((tmp_path, bytes(database)), {}, TypeError, "argument 'database_path': "),
        ((tmp_path, database, 3), {}, TypeError, None),
        ((tmp_path,), {"database": database}, TypeError, None),
    ]
    for arguments, keywords, error, text in cases:
        with pytest.raises(error) as caught:
            function(*arguments, **keywords)
        if text is not None:
            assert str(caught.value).startswith(text), caught.value
    assert list(tmp_path.iterdir()) == []


@pytest.mark.parametrize("function", FUNCTIONS)
def test_engine_errors_are_runtime_errors(tmp_path, tree, function):
    with pytest.raises(RuntimeError) as caught:
        function(tree, "/")
    assert caught.value.args == ("database path has no file name: /",)
    blocker = write(tmp_path / "blocker", "a file where a directory must be")
    with pytest.raises(RuntimeError) as caught:
        function(tree, blocker / "memory.sqlite")
    (message,) = caught.value.args
    assert message.startswith(f"create database directory {blocker}: ") and message.endswith(")")


# --- results ---------------------------------------------------------------------------------------


def test_rebuild_and_check_results(tmp_path, tree):
    rebuilt = native.memory_rebuild(str(tree), str(tmp_path / "a.sqlite"))
    assert type(rebuilt) is tuple and len(rebuilt) == 9 and all(type(n) is int for n in rebuilt)
    documents, sections, list_items, links, tags, skill_files, discovery, corpus, graph = rebuilt
    assert (documents, list_items, links, tags, skill_files) == (4, 1, 1, 1, 1)
    assert (discovery, corpus, graph) == (0, 0, 0)
    # A clean tree: check publishes and gives the same counts.
    assert native.memory_check(tree, tmp_path / "b.sqlite") == ((), rebuilt)
    assert (tmp_path / "b.sqlite").is_file()

    write(tree / ".ai" / "tasks" / "in-progress" / f"{stamp(4)}__FEAT-broken.md", "# Broken\n\n[[task:nowhere]]\n")
    write(tree / ".ai" / "stray.txt", "not a memory document\n")
    diagnostics, counts = native.memory_check(tree, tmp_path / "c.sqlite")
    assert counts is None and not (tmp_path / "c.sqlite").exists()
    assert type(diagnostics) is tuple and len(diagnostics) >= 2
    for code, path, line, column, message, remediation in diagnostics:
        assert code.startswith("MEM") and path.startswith(".ai/") and message and remediation
        assert (line is None) == (column is None)
    # With diagnostics a rebuild still publishes.
    assert native.memory_rebuild(tree, tmp_path / "c.sqlite")[6:] != (0, 0, 0)
    assert (tmp_path / "c.sqlite").is_file()


def test_sync_result_and_no_rebuild_of_an_unchanged_tree(tmp_path, tree):
    database = tmp_path / "state" / "memory.sqlite"
    first = native.memory_sync(tree, database)
    assert [type(value) for value in first] == [int] * 5 + [bool] * 2 + [int] * 3
    assert first[:7] == (5, 0, 0, 0, 0, True, True)
    info = database.stat()
    second = native.memory_sync(str(tree), str(database))
    assert second == (0, 0, 0, 0, 5, False, False) + first[7:]
    after = database.stat()
    assert (after.st_ino, after.st_mtime_ns) == (info.st_ino, info.st_mtime_ns)
    write(tree / ".ai" / "knowledge" / "repo" / "notes" / f"{stamp(3)}__NOTE-remark.md", "# Remark\n\nEdited.\n")
    assert native.memory_sync(tree, database)[:7] == (0, 1, 0, 0, 4, True, True)


ENDLESS = (
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c)"
    " SELECT 'task:' || x AS identity, 'p' || x AS repository_relative_path, 'h' AS content_sha256 FROM c"
)


@pytest.mark.parametrize(
    ("spoil", "expected"),
    [
        # Read as documents, this would sort an endless stream, spilling to disk.
        (f"DROP TABLE documents; CREATE VIEW documents AS {ENDLESS}", (5, 0, 0, 0, 0, True, True)),
        (
            "CREATE TABLE thousand AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 1000)"
            " SELECT x FROM c; DROP TABLE documents; CREATE VIEW documents AS SELECT 'task:' || a.x AS identity,"
            " 'p' AS repository_relative_path, 'h' AS content_sha256"
            " FROM thousand a, thousand b, thousand c, thousand d, thousand e",
            (5, 0, 0, 0, 0, True, True),
        ),
        (
            "CREATE TRIGGER spy AFTER INSERT ON documents BEGIN DELETE FROM sections; END",
            (5, 0, 0, 0, 0, True, True),
        ),
        (f"DROP TABLE sections; CREATE VIEW sections AS {ENDLESS}", (5, 0, 0, 0, 0, True, True)),
        # The stored facts still count when only a view or the version table is not ours.
        (f"DROP VIEW notes; CREATE VIEW notes AS {ENDLESS} ORDER BY 1", (0, 0, 0, 0, 5, True, False)),
        (
            "DROP TABLE meta; CREATE VIEW meta AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c)"
            " SELECT 3 AS schema_version, 1 AS parser_contract_version FROM c ORDER BY x DESC",
            (0, 0, 0, 0, 5, True, False),
        ),
    ],
)
def test_hostile_index_is_rebuilt_at_once(tmp_path, tree, spoil, expected):
    database = tmp_path / "memory.sqlite"
    native.memory_sync(tree, database)
    connection = sqlite3.connect(database)
    connection.executescript(spoil)
    connection.close()
    # In a child, so that a sync that never ends fails the test instead of hanging it.
    script = textwrap.dedent(
        """
        import json, sys, time
        import vorlen._native as native
        started = time.monotonic()
        summary = native.memory_sync(sys.argv[1], sys.argv[2])
        print(json.dumps([summary[:7], time.monotonic() - started]))
        """
    )
    done = subprocess.run(
        [sys.executable, "-c", script, str(tree), str(database)],
        capture_output=True,
        text=True,
        env={**os.environ, "PYTHONPATH": os.pathsep.join(sys.path)},
        timeout=60,
    )
    assert done.returncode == 0, done.stderr
    summary, seconds = json.loads(done.stdout)
    assert tuple(summary) == expected
    assert seconds < 1.0
    assert native.memory_sync(tree, database)[:7] == (0, 0, 0, 0, 5, False, False)


def test_sync_waits_for_a_lock_then_rebuilds(tmp_path, tree):
    database = tmp_path / "memory.sqlite"
    native.memory_sync(tree, database)
    holder = subprocess.Popen(
        [
            sys.executable,
            "-c",
            textwrap.dedent(
                """
                import sqlite3, sys
                connection = sqlite3.connect(sys.argv[1], isolation_level=None)
                connection.execute("BEGIN EXCLUSIVE")
                print("locked", flush=True)
                sys.stdin.read()
                """
            ),
            str(database),
        ],
        stdin=subprocess.PIPE,
        stdout=subprocess.PIPE,
        text=True,
    )
    try:
        assert holder.stdout.readline().strip() == "locked"
        started = time.monotonic()
        summary = native.memory_sync(tree, database)
        waited = time.monotonic() - started
    finally:
        holder.stdin.close()
        holder.wait(timeout=30)
    # The stored facts could not be read either, so every source counts as added.
    assert summary[:7] == (5, 0, 0, 0, 0, True, True)
    assert waited >= 4.5
    assert native.memory_sync(tree, database)[5] is False


def test_another_thread_runs_during_a_long_rebuild(tmp_path):
    root = tmp_path / "repo"
    body = "".join(f"## Part {i}\n\n- item {i} with [[task:{stamp(i)}]]\n\n" for i in range(40))
    for n in range(3000):
        write(root / ".ai" / "tasks" / "in-progress" / f"{stamp(n)}__FEAT-t{n}.md", f"# Task {n}\n\n{body}")
    ticks = []
    stop = threading.Event()

    def tick():
        while not stop.is_set():
            ticks.append(time.monotonic())
            time.sleep(0.001)

    worker = threading.Thread(target=tick)
    worker.start()
    try:
        started = time.monotonic()
        counts = native.memory_rebuild(root, tmp_path / "memory.sqlite")
        finished = time.monotonic()
    finally:
        stop.set()
        worker.join()
    assert counts[0] == 3000
    during = [t for t in ticks if started < t < finished]
    # A thread that could only run between calls would not tick during the call at all.
    assert finished - started > 0.05
    assert len(during) >= 10


def test_queries_and_syncs_from_threads_during_rebuilds(tmp_path, tree):
    database = tmp_path / "memory.sqlite"
    native.memory_rebuild(tree, database)
    failures = []
    stop = threading.Event()

    def read():
        while not stop.is_set():
            try:
                rows = native.memory_query(database, "SELECT count(*) FROM memory.current_documents", 1)[2]
                assert rows in (((4,),), ((5,),)), rows
            except Exception as error:  # noqa: BLE001 - every failure is reported below
                failures.append(error)

    readers = [threading.Thread(target=read) for _ in range(3)]
    for reader in readers:
        reader.start()
    try:
        for _ in range(6):
            native.memory_rebuild(tree, database)
        write(tree / ".ai" / "knowledge" / "repo" / "notes" / f"{stamp(9)}__NOTE-late.md", "# Late\n")
        # Several syncs at once may all rebuild; each publication replaces the file whole.
        with ThreadPoolExecutor(4) as pool:
            summaries = list(pool.map(lambda _: native.memory_sync(tree, database), range(4)))
    finally:
        stop.set()
        for reader in readers:
            reader.join()
    assert failures == []
    assert any(summary[5] for summary in summaries)
    assert all(summary[7] == 5 for summary in summaries)
    assert native.memory_sync(tree, database)[:7] == (0, 0, 0, 0, 6, False, False)
