"""Benchmark of memory_graph and memory_summary against named peers, in one run.

Builds (once) a memory tree of 10,000 documents holding 100,000 links (ten
wikilinks each, every hundredth document also linked from many others) and its
index, then prints:
  - memory_graph from a well-connected root, outbound, depth 5, the largest caps
    (200 nodes, 500 edges), beside Python's sqlite3 computing the whole uncapped
    depth-5 reachable set from the same root with a recursive common table
    expression over the same index (connect read-only, run, fetch, close);
  - memory_graph over copies of that index grown to 200,000 links with
    sqlite3 (the schema untouched), one whose links all share one
    relationship text beside one with a distinct text per link: the same
    request takes the same time whatever the texts are;
  - memory_summary (on all cores) beside memory_rebuild of the same tree.
Each figure is the median of several runs; ratios are ours / peer.

Usage: python bench_memory_graph_summary.py [--tree DIR] [--repeat N]
with vorlen._native importable (installed, or on PYTHONPATH).
"""

import argparse
import pathlib
import shutil
import sqlite3
import statistics
import time
import urllib.parse

import vorlen._native as native

DOCUMENTS = 10_000
LINKS_PER_DOCUMENT = 10
MARKER = ".complete"
LIFECYCLES = ["not-started", "in-progress", "completed", "cancelled", "superseded"]

REACHABLE = """
WITH RECURSIVE reach(identity, depth) AS (
    SELECT ?, 0
    UNION
    SELECT l.resolved_document_identity, r.depth + 1
    FROM reach AS r JOIN links AS l ON l.document_identity = r.identity
    WHERE r.depth < 5 AND l.resolution_status = 'resolved' AND l.resolved_document_identity IS NOT NULL
)
SELECT DISTINCT identity FROM reach
"""


def stamp(n):
    return f"20250101T000000_{n:06d}Z"


def kind(n):
    return "task" if n % 10 < 7 else "note" if n % 10 < 9 else "decision"


def identity(n):
    return f"{kind(n)}:{stamp(n)}"


def path_of(ai, n):
    if kind(n) == "task":
        return ai / "tasks" / LIFECYCLES[n % 5] / f"{stamp(n)}__FEAT-task-{n}.md"
    if kind(n) == "note":
        return ai / "knowledge" / "repo" / "notes" / f"{stamp(n)}__NOTE-note-{n}.md"
    return ai / "knowledge" / "repo" / "decisions" / f"{stamp(n)}__ADR-decision-{n}.md"


def targets(n):
    # Deterministic and spread out; a quarter of the links go to a hub (a multiple of 100).
    out = []
    for k in range(LINKS_PER_DOCUMENT):
        t = (n * 7919 + k * 104729 + 17) % DOCUMENTS
        out.append((t // 100) * 100 if k % 4 == 0 else t)
    return out


def document_text(n):
    links = targets(n)
    parts = [f"# Document {n}\n\nAbout item {n}, see [[{identity(links[0])}]].\n"]
    for section in range(3):
        parts.append(f"\n## Section {section}\n\n")
        for k in range(1 + section * 3, min(4 + section * 3, LINKS_PER_DOCUMENT)):
            parts.append(f"- related: [[{identity(links[k])}]] and more text #topic{n % 40}\n")
    return "".join(parts)


def build_tree(tree):
    if (tree / MARKER).exists():
        return
    if tree.exists():
        shutil.rmtree(tree)
    ai = tree / "repo" / ".ai"
    for n in range(DOCUMENTS):
        path = path_of(ai, n)
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(document_text(n))
    (tree / MARKER).write_text("")


def median_seconds(run, repeat):
    times = []
    for _ in range(repeat):
        started = time.perf_counter()
        run()
        times.append(time.perf_counter() - started)
    return statistics.median(times)


def recursive_reachable(database, root):
    uri = "file:" + urllib.parse.quote(str(database)) + "?mode=ro"
    connection = sqlite3.connect(uri, uri=True)
    rows = connection.execute(REACHABLE, (root,)).fetchall()
    connection.close()
    return rows


GROWN_LINKS = 200_000


def grown_copy(database, copy, relationship_sql):
    """A copy of the index whose links are repeated under new ordinals up to
    GROWN_LINKS rows, each given the relationship text `relationship_sql`."""
    shutil.copyfile(database, copy)
    connection = sqlite3.connect(copy)
    (links,) = connection.execute("SELECT count(*) FROM links").fetchone()
    columns = [row[1] for row in connection.execute("PRAGMA table_info(links)")]
    for round_ in range(1, -(-GROWN_LINKS // links)):
        copied = ", ".join(f"ordinal + {round_ * 1_000_000}" if c == "ordinal" else c for c in columns)
        connection.execute(f"INSERT INTO links SELECT {copied} FROM links WHERE ordinal < 1000000 "
                           f"LIMIT {GROWN_LINKS - round_ * links}")
    connection.execute(f"UPDATE links SET relationship_kind = {relationship_sql}")
    connection.commit()
    (texts,) = connection.execute("SELECT count(DISTINCT relationship_kind) FROM links").fetchone()
    (total,) = connection.execute("SELECT count(*) FROM links").fetchone()
    connection.close()
    return total, texts


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tree", type=pathlib.Path, default=pathlib.Path("/tmp/vorlen-bench-memory-graph"))
    parser.add_argument("--repeat", type=int, default=9)
    arguments = parser.parse_args()

    build_tree(arguments.tree)
    root = arguments.tree / "repo"
    database = arguments.tree / "memory.sqlite"
    counts = native.memory_rebuild(root, database)
    print(f"tree: {counts[0]} documents, {counts[3]} links, {counts[6] + counts[7] + counts[8]} diagnostics")

    start = identity(0)
    request = (start, "outbound", [], 5, 200, 500, False)
    result = native.memory_graph(database, request)
    reachable = recursive_reachable(database, start)
    print(f"\nmemory_graph from {start}: {len(result[2])} nodes, {len(result[3])} edges,"
          f" truncated {result[4]}/{result[5]}; the recursive query reaches {len(reachable)} documents")
    ours = median_seconds(lambda: native.memory_graph(database, request), arguments.repeat)
    peer = median_seconds(lambda: recursive_reachable(database, start), arguments.repeat)
    print(f"{'memory_graph (depth 5, 200/500)':<40}{ours * 1e3:>10.1f} ms")
    print(f"{'sqlite3 recursive CTE (depth 5)':<40}{peer * 1e3:>10.1f} ms")
    print(f"{'ratio':<40}{ours / peer:>13.2f}")

    shared_index = arguments.tree / "grown-shared.sqlite"
    distinct_index = arguments.tree / "grown-distinct.sqlite"
    shared_links, shared_texts = grown_copy(database, shared_index, "'related'")
    distinct_links, distinct_texts = grown_copy(database, distinct_index, "'kind-' || rowid")
    assert native.memory_graph(shared_index, request)[2] == native.memory_graph(distinct_index, request)[2]
    shared = median_seconds(lambda: native.memory_graph(shared_index, request), arguments.repeat)
    distinct = median_seconds(lambda: native.memory_graph(distinct_index, request), arguments.repeat)
    print(f"\nmemory_graph over grown copies (depth 5, 200/500, no relationship filter)")
    print(f"{f'{distinct_links} links, {distinct_texts} texts':<40}{distinct * 1e3:>10.1f} ms")
    print(f"{f'{shared_links} links, {shared_texts} text':<40}{shared * 1e3:>10.1f} ms")
    print(f"{'ratio':<40}{distinct / shared:>13.2f}")

    assert native.memory_summary(root) == counts
    scratch = arguments.tree / "rebuild.sqlite"
    summary = median_seconds(lambda: native.memory_summary(root), max(3, arguments.repeat // 3))
    rebuild = median_seconds(lambda: native.memory_rebuild(root, scratch), max(3, arguments.repeat // 3))
    print(f"\n{'memory_summary':<40}{summary * 1e3:>10.1f} ms")
    print(f"{'memory_rebuild':<40}{rebuild * 1e3:>10.1f} ms")
    print(f"{'ratio':<40}{summary / rebuild:>13.2f}")


if __name__ == "__main__":
    main()
