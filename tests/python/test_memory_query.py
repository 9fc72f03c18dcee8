"""memory_query: arguments, result shapes, bounds, hostile text and the interpreter lock."""

import builtins
import hashlib
import os
import pathlib
import sqlite3
import subprocess
import sys
import textwrap
import threading

import pytest

import vorlen._native as native


@pytest.fixture
def index(tmp_path):
    """An index file with the schema and three task rows."""
    path = tmp_path / "memory.sqlite"
    database = sqlite3.connect(path)
    database.executescript(native.memory_schema_sql())
    for i in range(3):
        database.execute(
            "insert into documents values (?, 'task', 'feature', 'in-progress', 'active', ?, ?, ?, 'slug', null,"
            " ?, 10, 0, null, 'tracked', 'valid', 0, '# T', 'T', 'T')",
            (f"task:{i}", f".ai/tasks/{i}.md", f"/r/{i}.md", f"{i}.md", "a" * 64),
        )
    database.commit()
    database.close()
    return path


def state(directory):
    """Every file below the directory with its digest, inode and modification time."""
    out = {}
    for path in sorted(directory.rglob("*")):
        info = path.lstat()
        digest = hashlib.sha256(path.read_bytes()).hexdigest() if path.is_file() else None
        out[str(path.relative_to(directory))] = (digest, info.st_ino, info.st_mtime_ns, info.st_size)
    return out


# --- arguments -------------------------------------------------------------------------------------


@pytest.mark.parametrize(
    ("arguments", "error", "text"),
    [
        ((), TypeError, "database_path"),
        ((1, "SELECT 1", 1), TypeError, "argument 'database_path': "),
        ((b"/tmp/x.sqlite", "SELECT 1", 1), TypeError, "argument 'database_path': "),
        (("x.sqlite", b"SELECT 1", 1), TypeError, "argument 'sql': "),
        (("x.sqlite", "SELECT 1", "1"), TypeError, "argument 'limit': "),
        (("x.sqlite", "SELECT 1", 1.0), TypeError, "argument 'limit': "),
        (("x.sqlite", "SELECT 1", -1), OverflowError, ""),
        (("x.sqlite", "SELECT 1", 2**64), OverflowError, ""),
        (("x.sqlite", "SELECT 1", 1, 2), TypeError, ""),
        (("x.sqlite", "SELECT '\udc80'", 1), UnicodeEncodeError, ""),
    ],
)
def test_argument_errors_come_before_any_engine_work(tmp_path, arguments, error, text):
    # The path names nothing, so an argument that got through would give RuntimeError instead.
    with pytest.raises(error) as caught:
        native.memory_query(*arguments)
    assert text in str(caught.value)


def test_keywords_paths_and_integer_likes(index):
    by_position = native.memory_query(str(index), "SELECT 1 AS one", 1)
    assert native.memory_query(sql="SELECT 1 AS one", limit=1, database_path=index) == by_position
    # bool is an int, as in CPython's own conversions.
    assert native.memory_query(index, "SELECT 1 AS one", True) == by_position
    with pytest.raises(TypeError):
        native.memory_query(index, "SELECT 1", 1, sql="SELECT 1")
    with pytest.raises(TypeError):
        native.memory_query(index, "SELECT 1", limits=1)


@pytest.mark.parametrize(
    ("sql", "limit", "message"),
    [
        ("SELECT 1", 0, "memory query limit 0 is invalid; expected 1..=1000"),
        ("SELECT 1", 1001, "memory query limit 1001 is invalid; expected 1..=1000"),
        (" " * 65537, 5, "memory query is 65537 bytes; maximum is 65536 bytes"),
        (" ; ", 5, "memory query is empty"),
        ("SELECT ?", 5, "execute read-only memory query: Wrong number of parameters passed to query. Got 0, needed 1"),
        ("SELECT 1) AS x; SELECT (2", 5, "prepare read-only memory query: Multiple statements provided"),
    ],
)
def test_engine_errors_are_runtime_errors_with_the_display_text(index, sql, limit, message):
    with pytest.raises(RuntimeError) as caught:
        native.memory_query(index, sql, limit)
    assert caught.value.args == (message,)


def test_missing_database(tmp_path):
    for path in (tmp_path / "missing.sqlite", tmp_path):
        with pytest.raises(RuntimeError) as caught:
            native.memory_query(path, "SELECT 1", 1)
        assert str(caught.value).startswith("memory index database does not exist: ")
    assert list(tmp_path.iterdir()) == []
    # A path that is not UTF-8 reaches the engine as its bytes and is shown with U+FFFD.
    with pytest.raises(RuntimeError) as caught:
        native.memory_query(tmp_path / os.fsdecode(b"bad\xff.sqlite"), "SELECT 1", 1)
    assert str(caught.value) == f"memory index database does not exist: {tmp_path}/bad\ufffd.sqlite"


# --- result shapes ---------------------------------------------------------------------------------


def test_result_shape_and_cell_values(index):
    sql = (
        "SELECT 9223372036854775807 AS big, -9223372036854775807 - 1 AS small, 0.5 AS half, 'é' AS text,"
        " x'00ff' AS bytes, x'' AS empty, NULL AS missing, CAST(x'ff' AS TEXT) AS broken"
    )
    columns, types, rows, truncated = native.memory_query(index, sql, 1)
    assert columns == ("big", "small", "half", "text", "bytes", "empty", "missing", "broken")
    assert types == ("Integer", "Integer", "Real", "Text", "Blob", "Blob", "Null", "Text")
    assert truncated is False
    assert rows == ((2**63 - 1, -(2**63), 0.5, "é", {"$type": "blob", "hex": "00ff"}, {"$type": "blob", "hex": ""}, None, "\ufffd"),)
    row = rows[0]
    assert type(rows) is tuple and type(row) is tuple
    assert [type(cell) for cell in row[:4]] == [int, int, float, str]
    assert list(row[4]) == ["$type", "hex"]


def test_rows_types_and_truncation(index):
    assert native.memory_query(index, "SELECT identity FROM memory.documents WHERE 0", 5) == (
        ("identity",),
        ("Null",),
        (),
        False,
    )
    columns, types, rows, truncated = native.memory_query(
        index, "SELECT identity FROM memory.documents ORDER BY identity", 2
    )
    assert rows == (("task:0",), ("task:1",)) and truncated is True
    # The type of a column that is NULL in every kept row comes from the dropped row.
    assert native.memory_query(index, "SELECT NULL AS a UNION ALL SELECT 7", 1) == (("a",), ("Integer",), ((None,),), True)
    # A trailing comment that would swallow the LIMIT still gives at most `limit` rows.
    endless = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c) /*"
    assert native.memory_query(index, endless, 3) == (("x",), ("Integer",), ((1,), (2,), (3,)), True)
    assert native.memory_query(index, "SELECT 1 AS a -- note", 1)[2] == ((1,),)


def test_integers_go_through_builtins_int(index):
    calls = []
    real_int = builtins.int

    class Recording(real_int):
        pass

    def recording(text):
        calls.append(text)
        return Recording(text)

    builtins.int = recording
    try:
        rows = native.memory_query(index, "SELECT 42 AS a, -7 AS b, 'x' AS c", 1)[2]
    finally:
        builtins.int = real_int
    assert calls == ["42", "-7"]
    assert type(rows[0][0]) is Recording and rows[0] == (42, -7, "x")

    del builtins.int
    try:
        with pytest.raises(AttributeError):
            native.memory_query(index, "SELECT 'no integer here'", 1)
    finally:
        builtins.int = real_int


# --- the index is never changed --------------------------------------------------------------------


HOSTILE = [
    "INSERT INTO memory.tags VALUES ('task:0', 9, NULL, 'x', '#x', 1, 0, 2, 1, 2)",
    "UPDATE memory.documents SET title = 'changed'",
    "DELETE FROM memory.documents",
    "CREATE TABLE memory.extra (x)",
    "DROP TABLE memory.documents",
    "PRAGMA memory.user_version = 7",
    "ATTACH DATABASE '{other}' AS other",
    "VACUUM memory INTO '{other}'",
    "SELECT load_extension('/nonexistent/extension')",
]


@pytest.mark.parametrize("statement", HOSTILE)
def test_hostile_text_changes_nothing(index, statement):
    other = index.parent / "other.sqlite"
    statement = statement.format(other=other)
    before = state(index.parent)
    for sql in (statement, f"SELECT 1) AS x; {statement}; SELECT (1", f"SELECT 1) AS x; {statement} /*"):
        try:
            rows = native.memory_query(index, sql, 2)[2]
        except RuntimeError:
            continue
        assert len(rows) <= 2
    assert state(index.parent) == before
    assert not other.exists()
    assert native.memory_query(index, "SELECT count(*), max(title) FROM memory.documents", 1)[2] == ((3, "T"),)


@pytest.mark.parametrize(
    ("sql", "function"),
    [
        ("SELECT hex(fts3_tokenizer('simple'))", "fts3_tokenizer"),
        ("SELECT fts3_tokenizer('evil', x'4141414141414141')", "fts3_tokenizer"),
        ("SELECT Load_Extension('/nonexistent/extension')", "Load_Extension"),
    ],
)
def test_functions_that_reach_outside_the_database_are_denied(index, sql, function):
    # Denied when the text is prepared, before anything runs.
    with pytest.raises(RuntimeError) as caught:
        native.memory_query(index, sql, 1)
    assert caught.value.args == (f"prepare read-only memory query: not authorized to use function: {function}",)


def test_column_names_that_are_not_utf8_are_decoded_lossily(index):
    # A damaged index: the name of a column is changed in place to bytes that are not UTF-8.
    database = sqlite3.connect(index)
    database.execute('CREATE TABLE odd ("colXYname" INTEGER)')
    database.execute("INSERT INTO odd VALUES (1)")
    database.commit()
    database.close()
    content = index.read_bytes()
    assert content.count(b"colXYname") == 1
    index.write_bytes(content.replace(b"colXYname", b"col\xff\xfename"))
    assert native.memory_query(index, "SELECT * FROM memory.odd", 1) == (
        ("col\ufffd\ufffdname",),
        ("Integer",),
        ((1,),),
        False,
    )


def test_huge_blobs_are_never_copied(index):
    # A child under an address-space limit that a 500 MB copy (or its 1 GB hex
    # text) cannot fit in, shown by the control allocation.
    script = textwrap.dedent(
        """
        import resource, sys
        import vorlen._native as native
        with open("/proc/self/status") as status:
            size = next(int(line.split()[1]) * 1024 for line in status if line.startswith("VmSize:"))
        limit = size + 256 * 1024 * 1024
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
        try:
            bytearray(500_000_000)
            sys.exit("the limit does not hold")
        except MemoryError:
            pass
        index = sys.argv[1]
        # CASE keeps SQLite's zero-filled blob unexpanded: only reading its bytes would allocate them.
        huge = (
            "SELECT CASE x WHEN 1 THEN 1 ELSE zeroblob(500000000) END AS v"
            " FROM (SELECT 1 AS x UNION ALL SELECT 2)"
        )
        extra = native.memory_query(index, huge, 1)
        assert extra == (("v",), ("Integer",), ((1,),), True), extra
        assert native.memory_query(index, huge.replace("THEN 1", "THEN NULL"), 1)[1] == ("Blob",)
        try:
            native.memory_query(index, huge, 2)
            sys.exit("no error for a kept huge blob")
        except RuntimeError as error:
            assert str(error) == (
                "memory query result is approximately 1000000034 bytes; maximum is 8388608 bytes"
            ), error
        print("ok")
        """
    )
    done = subprocess.run(
        [sys.executable, "-c", script, str(index)],
        capture_output=True,
        text=True,
        env={**os.environ, "PYTHONPATH": os.pathsep.join(sys.path)},
        timeout=120,
    )
    assert done.returncode == 0 and done.stdout.strip() == "ok", done.stderr


def test_another_thread_runs_during_a_long_query(index):
    progress = []
    stop = threading.Event()

    def count():
        while not stop.is_set():
            progress.append(1)

    worker = threading.Thread(target=count)
    slow = (
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 3000000)"
        " SELECT count(*) FROM c"
    )
    worker.start()
    try:
        before = len(progress)
        rows = native.memory_query(index, slow, 1)[2]
        during = len(progress) - before
    finally:
        stop.set()
        worker.join()
    assert rows == ((3000000,),)
    assert during > 0
