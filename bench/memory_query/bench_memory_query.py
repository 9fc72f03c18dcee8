"""Benchmark of memory_query and memory_sync against named peers, in one run.

Builds (once) a memory tree of 10,000 documents (tasks in every lifecycle,
notes, decisions and skills, each with sections, list items, checkboxes, links
and tags) and its index, then prints:
  - memory_query latency for a few typical queries, one of them integer-heavy,
    beside Python's sqlite3 doing the same work per query: connect to
    ":memory:", attach the index read-only as `memory`, run the same wrapped
    SQL, fetch limit + 1 rows, close;
  - memory_sync on the unchanged tree beside `find .ai -type f -print0 | xargs
    -0 sha256sum` over the same files.
Each figure is the median of several runs; ratios are ours / peer.

Usage: python bench_memory_query.py [--tree DIR] [--repeat N]
with vorlen._native importable (installed, or on PYTHONPATH).
"""

import argparse
import pathlib
import shutil
import sqlite3
import statistics
import subprocess
import time
import urllib.parse

import vorlen._native as native

DOCUMENTS = 10_000
MARKER = ".complete"
LIFECYCLES = ["not-started", "in-progress", "completed", "cancelled", "superseded"]

QUERIES = [
    ("current tasks", "SELECT identity, title, lifecycle, repository_relative_path FROM memory.current_tasks", 1000),
    (
        "link positions (integers)",
        "SELECT ordinal, section_ordinal, source_line, start_byte, end_byte, start_line, end_line"
        " FROM memory.links",
        1000,
    ),
    (
        "sections per document",
        "SELECT d.identity, count(*) AS sections FROM memory.documents AS d"
        " JOIN memory.sections AS s ON s.document_identity = d.identity GROUP BY d.identity ORDER BY sections DESC",
        100,
    ),
    ("one document", "SELECT * FROM memory.documents WHERE identity = 'task:20250101T000000_004242Z'", 10),
    ("blocked tasks", "SELECT identity, title FROM memory.blocked_tasks", 200),
]


def stamp(n):
    return f"20250101T000000_{n:06d}Z"


def document_text(n, title):
    other = stamp((n * 7919 + 1) % DOCUMENTS)
    parts = [f"# {title}\n\nSee [[task:{other}]] and #topic{n % 50}.\n\n- depends-on: [[task:{other}]]\n"]
    for section in range(4):
        parts.append(f"\n## Section {section}\n\nSome text about item {n}, see [link](https://example.org/{n}).\n\n")
        parts.extend(f"- [ ] step {section}.{item} for {n}\n" for item in range(3))
    return "".join(parts)


def build_tree(tree):
    if (tree / MARKER).exists():
        return
    if tree.exists():
        shutil.rmtree(tree)
    ai = tree / "repo" / ".ai"
    for n in range(DOCUMENTS):
        kind = n % 10
        if kind < 6:
            path = ai / "tasks" / LIFECYCLES[n % 5] / f"{stamp(n)}__FEAT-task-{n}.md"
        elif kind < 8:
            path = ai / "knowledge" / "repo" / "notes" / f"{stamp(n)}__NOTE-note-{n}.md"
        elif kind < 9:
            path = ai / "knowledge" / "repo" / "decisions" / f"{stamp(n)}__ADR-decision-{n}.md"
        else:
            path = ai / "knowledge" / "repo" / "skills" / f"skill-{n}" / "SKILL.md"
            (path.parent / "reference.txt").parent.mkdir(parents=True, exist_ok=True)
            (path.parent / "reference.txt").write_text(f"reference {n}\n")
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(document_text(n, f"Document {n}"))
    (tree / MARKER).write_text("")


def median_seconds(run, repeat):
    times = []
    for _ in range(repeat):
        started = time.perf_counter()
        run()
        times.append(time.perf_counter() - started)
    return statistics.median(times)


def wrapped(sql, limit):
    return f"SELECT * FROM ({sql}\n) AS vorlen_memory_query LIMIT {limit + 1}"


def python_sqlite3(database, sql, limit):
    uri = "file:" + urllib.parse.quote(str(database)) + "?mode=ro"
    connection = sqlite3.connect(":memory:", uri=True)
    connection.execute("ATTACH DATABASE ? AS memory", (uri,))
    rows = connection.execute(wrapped(sql, limit)).fetchmany(limit + 1)
    connection.close()
    return rows


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tree", type=pathlib.Path, default=pathlib.Path("/tmp/vorlen-bench-memory-query"))
    parser.add_argument("--repeat", type=int, default=30)
    arguments = parser.parse_args()

    build_tree(arguments.tree)
    root = arguments.tree / "repo"
    database = arguments.tree / "memory.sqlite"
    started = time.perf_counter()
    summary = native.memory_sync(root, database)
    print(f"tree: {summary[7]} documents, {summary[8]} sections, {summary[9]} links"
          f" (first sync {'rebuilt' if summary[5] else 'unchanged'} in {time.perf_counter() - started:.2f} s)")

    print(f"\n{'query':<28}{'rows':>6}{'memory_query':>15}{'sqlite3':>12}{'ratio':>8}")
    for name, sql, limit in QUERIES:
        result = native.memory_query(database, sql, limit)
        peer_rows = python_sqlite3(database, sql, limit)
        assert len(result[2]) == min(len(peer_rows), limit), name
        assert [tuple(row) for row in result[2]] == [tuple(row) for row in peer_rows[:limit]], name
        ours = median_seconds(lambda: native.memory_query(database, sql, limit), arguments.repeat)
        peer = median_seconds(lambda: python_sqlite3(database, sql, limit), arguments.repeat)
        print(f"{name:<28}{len(result[2]):>6}{ours * 1e3:>12.3f} ms{peer * 1e3:>9.3f} ms{ours / peer:>8.2f}")

    assert native.memory_sync(root, database)[5] is False
    ai = root / ".ai"
    hashing = f"find {ai} -type f -print0 | xargs -0 sha256sum > /dev/null"
    sync_time = median_seconds(lambda: native.memory_sync(root, database), max(3, arguments.repeat // 5))
    hash_time = median_seconds(lambda: subprocess.run(hashing, shell=True, check=True), max(3, arguments.repeat // 5))
    files = sum(1 for path in ai.rglob("*") if path.is_file())
    print(f"\n{'no-op memory_sync':<28}{files:>6}{sync_time * 1e3:>12.1f} ms")
    print(f"{'find | xargs sha256sum':<28}{files:>6}{hash_time * 1e3:>12.1f} ms")
    print(f"{'ratio':<28}{'':>6}{sync_time / hash_time:>15.2f}")


if __name__ == "__main__":
    main()
