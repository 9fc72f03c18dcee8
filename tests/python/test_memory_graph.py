"""memory_graph: roots by selector, the breadth-first walk over stored links, caps and cycle marks."""

import sqlite3

import pytest

import vorlen._native as native

FAILED = "memory graph query failed: "


def build_index(path, documents, links=()):
    """An index holding the given document and link rows and nothing else.

    A document is (identity, title) or a dict with identity and any of title, slug, archived; a link is
    (document, ordinal, status, resolved, relationship).
    """
    connection = sqlite3.connect(path)
    connection.executescript("PRAGMA synchronous = OFF; PRAGMA journal_mode = MEMORY;")
    connection.executescript(native.memory_schema_sql())
    for document in documents:
        if not isinstance(document, dict):
            document = dict(identity=document[0], title=document[1])
        identity = document["identity"]
        kind, key = identity.split(":", 1)
        state = "archived" if document.get("archived") else "active"
        relative = f".ai/{'_archive/' if state == 'archived' else ''}{kind}s/{key}.md"
        connection.execute(
            "INSERT INTO documents VALUES (?, ?, NULL, ?, ?, ?, ?, ?, ?, NULL, ?, 1, 0, NULL, 'tracked', 'valid', 0,"
            " '', '', ?)",
            (identity, kind, "in-progress" if kind == "task" else None, state, relative, "/r/" + relative,
             f"{key}.md", document.get("slug", f"slug-{key}"), "0" * 64, document.get("title")),
        )
    for document, ordinal, status, resolved, relationship in links:
        connection.execute(
            "INSERT INTO links VALUES (?, ?, NULL, NULL, 'wikilink', ?, NULL, NULL, NULL, ?, NULL, ?, ?, 0, '', 1, 0,"
            " 1, 1, 2)",
            (document, ordinal, resolved or "somewhere", resolved, status, relationship),
        )
    connection.commit()
    connection.close()
    return path


def graph(database, selector, direction="outbound", relationships=(), depth=5, max_nodes=200, max_edges=500,
          include_archived=False):
    return native.memory_graph(
        database, (selector, direction, list(relationships), depth, max_nodes, max_edges, include_archived)
    )


def failure(database, selector, **request):
    with pytest.raises(RuntimeError) as caught:
        graph(database, selector, **request)
    (message,) = caught.value.args
    assert message.startswith(FAILED) or not message.startswith("memory graph"), message
    return message.removeprefix(FAILED)


def edge_keys(result):
    return [(edge[0], edge[1]) for edge in result[3]]


def node_depths(result):
    return {node[0]: node[7] for node in result[2]}


# --- request checks ----------------------------------------------------------------------------------


@pytest.mark.parametrize(
    ("selector", "limits", "message"),
    [
        (" \t\u3000", dict(depth=0), "document or pattern must not be empty"),
        ("", dict(max_nodes=999), "document or pattern must not be empty"),
        ("x", dict(depth=0), "depth 0 is invalid; expected 1..=5"),
        ("x", dict(depth=9, max_nodes=0), "depth 9 is invalid; expected 1..=5"),
        ("x", dict(max_nodes=0, max_edges=0), "max nodes 0 is invalid; expected 1..=200"),
        ("x", dict(max_nodes=201), "max nodes 201 is invalid; expected 1..=200"),
        ("x", dict(max_edges=0), "max edges 0 is invalid; expected 1..=500"),
        ("x", dict(max_edges=501), "max edges 501 is invalid; expected 1..=500"),
    ],
)
def test_request_checks_come_in_order_before_the_database(tmp_path, selector, limits, message):
    missing = tmp_path / "missing.sqlite"
    assert failure(missing, selector, **limits) == message
    assert not missing.exists()


def test_the_database_must_be_an_index_file(tmp_path):
    for path in [tmp_path / "missing.sqlite", tmp_path]:
        with pytest.raises(RuntimeError) as caught:
            graph(path, "x")
        assert caught.value.args == (f"memory index database does not exist: {path}",)
    garbage = tmp_path / "garbage.sqlite"
    garbage.write_bytes(b"garbage" * 1000)
    assert failure(garbage, "x") == "prepare memory graph documents: file is not a database"


@pytest.mark.parametrize(
    ("statement", "message"),
    [
        ("UPDATE links SET ordinal = 'first'", "decode memory graph link: column 1 (ordinal) holds Text, expected Integer"),
        ("UPDATE documents SET identity = NULL WHERE identity = 'note:b'",
         "decode memory graph document: column 0 (identity) holds Null, expected Text"),
        ("DROP TABLE links", "prepare memory graph links: no such table: links"),
    ],
)
def test_rows_that_cannot_be_read(tmp_path, statement, message):
    database = build_index(tmp_path / "m.sqlite", [("task:a", "Alpha"), ("note:b", None)],
                           [("task:a", 1, "resolved", "note:b", None)])
    with sqlite3.connect(database) as connection:
        connection.executescript(f"PRAGMA foreign_keys = OFF; {statement};")
    assert failure(database, "task:a") == message


def test_result_shape_and_the_extreme_limits(tmp_path):
    database = build_index(tmp_path / "m.sqlite", [("task:a", "Alpha"), ("note:b", None)],
                           [("task:a", 1, "resolved", "note:b", None)])
    for limits in [dict(depth=1, max_nodes=1, max_edges=1), dict(depth=5, max_nodes=200, max_edges=500)]:
        result = graph(database, "task:a", **limits)
        match_mode, roots, nodes, edges, nodes_truncated, edges_truncated = result
        assert (match_mode, roots) == ("exact", ("task:a",))
        assert all(len(node) == 9 for node in nodes) and all(len(edge) == 7 for edge in edges)
    assert result[2] == (
        ("note:b", "note", "active", ".ai/notes/b.md", "b.md", "slug-b", None, 1, False),
        ("task:a", "task", "active", ".ai/tasks/a.md", "a.md", "slug-a", "Alpha", 0, True),
    )
    assert result[3] == (("task:a", 1, "link", "note:b", "resolved", "note:b", False),)
    assert result[4:] == (False, False)


def test_stored_texts_that_are_not_utf8(tmp_path):
    # Texts of an index written elsewhere: ill-formed sequences show as U+FFFD, as query cells show them,
    # while the walk tells the stored identities apart by their bytes.
    database = build_index(tmp_path / "m.sqlite", [("task:a", "Alpha"), ("note:b1", None), ("note:b2", None)],
                           [("task:a", 1, "resolved", "note:b1", None), ("task:a", 2, "resolved", "note:b2", None),
                            ("task:a", 3, "unresolved", None, "related")])
    with sqlite3.connect(database) as connection:
        connection.executescript("""
            PRAGMA foreign_keys = OFF;
            UPDATE documents SET identity = 'note:b' || CAST(X'FF' AS TEXT) WHERE identity = 'note:b1';
            UPDATE documents SET identity = 'note:b' || CAST(X'FE' AS TEXT), basename = CAST(X'C3' AS TEXT)
                WHERE identity = 'note:b2';
            UPDATE documents SET title = 'Al' || CAST(X'E080AF' AS TEXT) || 'pha',
                repository_relative_path = CAST(X'2E61692FF09F98' AS TEXT) WHERE identity = 'task:a';
            UPDATE links SET resolved_document_identity = 'note:b' || CAST(X'FF' AS TEXT) WHERE ordinal = 1;
            UPDATE links SET resolved_document_identity = 'note:b' || CAST(X'FE' AS TEXT),
                target = CAST(X'EDA080' AS TEXT) WHERE ordinal = 2;
            UPDATE links SET resolution_status = 'un' || CAST(X'FF' AS TEXT),
                relationship_kind = 'rel' || CAST(X'F4908080' AS TEXT) WHERE ordinal = 3;
        """)
    result = graph(database, "task:a")
    replaced = "\ufffd"
    assert [node[0] for node in result[2]] == ["note:b" + replaced, "note:b" + replaced, "task:a"]
    assert [(node[4], node[7]) for node in result[2]] == [(replaced, 1), ("b1.md", 1), ("a.md", 0)]
    assert result[2][2][3] == ".ai/" + replaced and result[2][2][6] == f"Al{replaced * 3}pha"
    assert [edge[1:6] for edge in result[3]] == [
        (1, "link", "note:b1", "resolved", "note:b" + replaced),
        (2, "link", replaced * 3, "resolved", "note:b" + replaced),
        (3, "rel" + replaced * 4, "somewhere", "un" + replaced, None),
    ]
    # The same cells as a query shows them.
    rows = native.memory_query(
        database, "SELECT identity, basename, repository_relative_path, title FROM memory.documents ORDER BY identity",
        10)[2]
    assert [(node[0], node[4], node[3], node[6]) for node in result[2]] == list(rows)
    links = native.memory_query(
        database, "SELECT ordinal, coalesce(relationship_kind, 'link'), target, resolution_status,"
                  " resolved_document_identity FROM memory.links ORDER BY ordinal", 10)[2]
    assert [edge[1:6] for edge in result[3]] == list(links)


# --- roots -------------------------------------------------------------------------------------------


@pytest.fixture
def selectors(tmp_path):
    return build_index(
        tmp_path / "m.sqlite",
        [
            ("task:a", "Alpha"),
            ("task:b", "Alpha beta"),
            ("task:c", "Same"),
            ("task:d", "Same"),
            ("task:e", " padded "),
            dict(identity="task:f", title="Hidden gem", archived=True),
            dict(identity="task:g", title="Alpha", archived=True),
            ("note:h", "ΟΔΟΣ"),
        ],
    )


@pytest.mark.parametrize(
    ("selector", "include_archived", "match_mode", "roots"),
    [
        ("Alpha", False, "exact", ["task:a"]),  # the exact title wins over "Alpha beta"
        ("alpha", False, "substring", ["task:a", "task:b"]),
        ("alpha", True, "substring", ["task:a", "task:b", "task:g"]),
        (" padded ", False, "exact", ["task:e"]),
        ("padded", False, "substring", ["task:e"]),
        ("slug-c", False, "exact", ["task:c"]),
        (".ai/tasks/b.md", False, "exact", ["task:b"]),
        ("b.md", False, "exact", ["task:b"]),
        ("hidden", True, "substring", ["task:f"]),
        ("οδος", False, "substring", ["note:h"]),
        ("ΟΔΟΣ", False, "exact", ["note:h"]),
    ],
)
def test_roots(selectors, selector, include_archived, match_mode, roots):
    result = graph(selectors, selector, include_archived=include_archived)
    assert result[:2] == (match_mode, tuple(roots))
    assert [node[0] for node in result[2]] == sorted(roots)


@pytest.mark.parametrize(
    ("selector", "include_archived", "message"),
    [
        ("Same", False, 'document selector "Same" exactly matches multiple documents: task:c, task:d'),
        ("Alpha", True, 'document selector "Alpha" exactly matches multiple documents: task:a, task:g'),
        ("hidden", False, 'no memory documents match "hidden"; matching documents are archived, use --include-archived'),
        ("Hidden gem", False, 'no memory documents match "Hidden gem"; matching documents are archived, use --include-archived'),
        ("nowhere", False, 'no memory documents match "nowhere"'),
        ("nowhere", True, 'no memory documents match "nowhere"'),
    ],
)
def test_root_failures(selectors, selector, include_archived, message):
    assert failure(selectors, selector, include_archived=include_archived) == message


@pytest.mark.parametrize(
    ("selector", "quoted"),
    [
        ('say "hi"', r'"say \"hi\""'),
        ("back\\slash", r'"back\\slash"'),
        ("tab\there", r'"tab\there"'),
        ("cr\rlf\n", r'"cr\rlf\n"'),
        ("nul\0byte", r'"nul\0byte"'),
        ("e\u0301", r'"e\u{301}"'),
        ("zero\u200bwidth", r'"zero\u{200b}width"'),
        ("bell\x07 and \u00a0", r'"bell\u{7} and \u{a0}"'),
        ("plain ünïcode 字", '"plain ünïcode 字"'),
    ],
)
def test_the_quoted_selector_in_messages(selectors, selector, quoted):
    assert failure(selectors, selector) == f"no memory documents match {quoted}"


def test_more_matches_than_max_nodes(tmp_path):
    documents = [(f"task:{n:03d}", f"Common {n}") for n in range(250)]
    database = build_index(tmp_path / "m.sqlite", documents)
    result = graph(database, "common", max_nodes=200)
    assert result[0] == "substring"
    assert result[1] == tuple(f"task:{n:03d}" for n in range(200))
    assert len(result[2]) == 200 and result[3] == () and result[4] is True and result[5] is False


# --- the walk ----------------------------------------------------------------------------------------

WALK_DOCUMENTS = [("task:a", "A"), ("task:b", "B"), ("task:c", "C"), ("task:d", "D"), ("task:e", "E"),
                  dict(identity="task:x", title="X", archived=True), ("task:y", "Y")]
WALK_LINKS = [
    ("task:a", 1, "resolved", "task:b", None),
    ("task:a", 2, "resolved", "task:a", "related"),  # to itself
    ("task:a", 3, "resolved", "task:e", "depends-on"),
    ("task:a", 4, "unresolved", None, None),
    ("task:a", 5, "ambiguous", None, None),
    ("task:a", 6, "external", None, None),
    ("task:a", 7, "resolved", "task:x", None),  # an archived document
    ("task:b", 1, "resolved", "task:c", None),
    ("task:c", 1, "resolved", "task:d", None),
    ("task:d", 1, "resolved", "task:a", None),  # a way back the short walks never return
    ("task:e", 1, "resolved", "task:a", "related"),
    ("task:x", 1, "resolved", "task:y", None),
    ("task:y", 1, "resolved", "task:b", None),
]


@pytest.fixture
def walk(tmp_path):
    return build_index(tmp_path / "m.sqlite", WALK_DOCUMENTS, WALK_LINKS)


def test_depth_one_expands_only_the_roots(walk):
    result = graph(walk, "task:a", depth=1)
    assert edge_keys(result) == [("task:a", n) for n in range(1, 8)]
    assert node_depths(result) == {"task:a": 0, "task:b": 1, "task:e": 1, "task:x": 1}
    statuses = {edge[1]: (edge[4], edge[5]) for edge in result[3]}
    # Unresolved, ambiguous and external links are edges that lead nowhere.
    assert [statuses[n] for n in (4, 5, 6)] == [("unresolved", None), ("ambiguous", None), ("external", None)]


def test_cycle_marks_use_only_the_returned_edges(walk):
    marks = {(edge[0], edge[1]): edge[6] for edge in graph(walk, "task:a", depth=2)[3]}
    assert marks[("task:a", 2)] is True  # itself
    assert marks[("task:a", 3)] is True and marks[("task:e", 1)] is True  # mutual
    # The chain a -> b -> c leads back only through d -> a, which a walk of depth 2 does not return.
    assert marks[("task:a", 1)] is False and marks[("task:b", 1)] is False
    assert ("task:d", 1) not in marks
    marks = {(edge[0], edge[1]): edge[6] for edge in graph(walk, "task:a", depth=4)[3]}
    assert marks[("task:a", 1)] and marks[("task:b", 1)] and marks[("task:c", 1)] and marks[("task:d", 1)]


def test_archived_documents_are_leaves_unless_included(walk):
    result = graph(walk, "task:a", depth=3)
    assert "task:x" in node_depths(result) and ("task:x", 1) not in edge_keys(result)
    result = graph(walk, "task:a", depth=3, include_archived=True)
    assert ("task:x", 1) in edge_keys(result) and node_depths(result)["task:y"] == 2


def test_directions(walk):
    inbound = graph(walk, "task:b", direction="inbound", depth=1)
    assert edge_keys(inbound) == [("task:a", 1), ("task:y", 1)]
    assert node_depths(inbound) == {"task:b": 0, "task:a": 1, "task:y": 1}
    both = graph(walk, "task:e", direction="both", depth=2)
    keys = edge_keys(both)
    # The links between a and e are met from both ends and recorded once.
    assert len(keys) == len(set(keys)) and keys == sorted(keys)
    assert ("task:a", 3) in keys and ("task:e", 1) in keys and ("task:d", 1) in keys
    assert node_depths(both)["task:d"] == 2


def test_the_edge_cap(walk):
    result = graph(walk, "task:a", depth=5, max_edges=2)
    assert edge_keys(result) == [("task:a", 1), ("task:a", 2)]
    # Links met after the cap lead to no neighbour either.
    assert node_depths(result) == {"task:a": 0, "task:b": 1}
    assert result[4:] == (False, True)


def test_an_edge_may_point_beyond_the_node_cap(walk):
    result = graph(walk, "task:a", depth=1, max_nodes=2)
    assert node_depths(result) == {"task:a": 0, "task:b": 1}
    targets = {edge[5] for edge in result[3]}
    assert {"task:e", "task:x"} <= targets
    assert result[4:] == (True, False)


@pytest.mark.parametrize(
    ("relationships", "ordinals"),
    [
        (["link"], [1, 4, 5, 6, 7]),
        (["related"], [2]),
        (["depends-on", "related", "related"], [2, 3]),
        ([], [1, 2, 3, 4, 5, 6, 7]),
        (["supersedes"], []),
    ],
)
def test_the_relationship_filter(walk, relationships, ordinals):
    result = graph(walk, "task:a", relationships=relationships, depth=1)
    assert edge_keys(result) == [("task:a", n) for n in ordinals]
