"""memory_overview: twelve counts of a published index."""

import sqlite3

import pytest

import vorlen._native as native


def stamp(n):
    return f"20250101T000000_{n:06d}Z"


def write(path, content):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(content)


def test_an_empty_index_gives_zeros(tmp_path):
    database = tmp_path / "memory.sqlite"
    native.memory_rebuild(tmp_path, database)
    overview = native.memory_overview(database)
    assert overview == (0,) * 12 and all(type(n) is int for n in overview)


def test_counts_of_every_kind_and_state(tmp_path):
    ai = tmp_path / ".ai"
    n = 0
    for lifecycle, count in [("not-started", 1), ("in-progress", 2), ("completed", 3), ("cancelled", 1), ("superseded", 2)]:
        for _ in range(count):
            n += 1
            write(ai / "tasks" / lifecycle / f"{stamp(n)}__FEAT-t{n}.md", f"# T{n}\n\n## A\n\ntext\n")
    write(ai / "knowledge" / "repo" / "notes" / f"{stamp(20)}__NOTE-n.md", "# N\n\nIntro.\n\n## A\n\nx\n")
    write(ai / "knowledge" / "repo" / "decisions" / f"{stamp(21)}__ADR-d.md", "# D\n")
    write(ai / "knowledge" / "repo" / "skills" / "helper" / "SKILL.md", "# Helper\n")
    archive = ai / "_archive"
    write(archive / "tasks" / "completed" / f"{stamp(30)}__FEAT-a.md", "# A\n\n## S1\n\nx\n\n## S2\n\ny\n")
    write(archive / "tasks" / "superseded" / f"{stamp(31)}__FEAT-b.md", "# B\n")
    write(archive / "knowledge" / "repo" / "notes" / f"{stamp(32)}__NOTE-c.md", "# C\n\n## S\n\nx\n")
    write(archive / "knowledge" / "repo" / "skills" / "old" / "SKILL.md", "# Old\n")
    database = tmp_path / "memory.sqlite"
    assert native.memory_rebuild(tmp_path, database)[6:] == (0, 0, 0)

    overview = native.memory_overview(database)
    assert overview[:10] == (1, 2, 3, 1, 2, 1, 1, 1, 2, 2)
    assert overview[10] == sum(overview[:10]) == 16
    with sqlite3.connect(database) as connection:
        (sections,) = connection.execute("SELECT count(*) FROM sections").fetchone()
        (archived_sections,) = connection.execute(
            "SELECT count(*) FROM sections JOIN documents ON identity = document_identity"
            " WHERE archive_state = 'archived'"
        ).fetchone()
    assert overview[11] == sections and archived_sections == 3


def test_missing_and_unreadable_indexes(tmp_path):
    for path in [tmp_path / "missing.sqlite", tmp_path]:
        with pytest.raises(RuntimeError) as caught:
            native.memory_overview(path)
        assert caught.value.args == (f"memory index database does not exist: {path}",)
    garbage = tmp_path / "garbage.sqlite"
    garbage.write_bytes(b"not a database at all" * 100)
    with pytest.raises(RuntimeError) as caught:
        native.memory_overview(garbage)
    assert caught.value.args == ("read memory overview: file is not a database",)
    lacking = tmp_path / "lacking.sqlite"
    with sqlite3.connect(lacking) as connection:
        connection.execute("CREATE TABLE documents (identity TEXT)")
    with pytest.raises(RuntimeError) as caught:
        native.memory_overview(lacking)
    assert caught.value.args[0].startswith("read memory overview: ")
    assert sorted(p.name for p in tmp_path.iterdir()) == ["garbage.sqlite", "lacking.sqlite"]


ENDLESS = (
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c)"
    " SELECT 'task:' || x AS identity, 'task' AS artifact_kind, 'active' AS archive_state,"
    " 'p' AS repository_relative_path, 'b' AS basename, 's' AS slug, NULL AS title,"
    " NULL AS lifecycle_state FROM c"
)


@pytest.mark.parametrize(
    "spoil",
    [
        f"DROP TABLE documents; CREATE VIEW documents AS {ENDLESS}",
        f"DROP TABLE links; CREATE VIEW links AS {ENDLESS}",
        "CREATE TRIGGER spy AFTER INSERT ON sections BEGIN DELETE FROM sections; END",
    ],
    ids=["endless documents view", "endless links view", "trigger"],
)
def test_relations_that_are_not_ours_are_refused_at_once(tmp_path, spoil):
    write(tmp_path / ".ai" / "tasks" / "not-started" / f"{stamp(1)}__FEAT-a.md", "# A\n\nSee [[b]].\n")
    database = tmp_path / "memory.sqlite"
    native.memory_rebuild(tmp_path, database)
    connection = sqlite3.connect(database)
    (identity,) = connection.execute("SELECT identity FROM documents").fetchone()
    connection.executescript(spoil)
    connection.close()
    # Only what reads a spoiled relation fails; nothing may run without end.
    reads = {
        "overview": lambda: native.memory_overview(database),
        "graph": lambda: native.memory_graph(database, (identity, "outbound", (), 1, 10, 10, False)),
    }
    for name, read in reads.items():
        try:
            read()
        except RuntimeError as error:
            assert "is not as the memory schema creates it" in str(error), name
