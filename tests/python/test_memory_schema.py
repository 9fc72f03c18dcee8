"""The schema text and the documented relations, as Python values."""

import pathlib
import sqlite3

import pytest

import vorlen._native as native


def test_schema_sql_builds_the_documented_relations(tmp_path):
    text = native.memory_schema_sql()
    assert isinstance(text, str) and text == native.memory_schema_sql()
    database = sqlite3.connect(tmp_path / "index.sqlite")
    database.executescript(text)
    version, contract, relations = native.memory_schema()
    assert (version, contract) == (3, 1)
    assert len(relations) == 20
    kinds = dict(database.execute("select name, type from sqlite_schema where name not like 'sqlite_%'").fetchall())
    assert sum(1 for kind in kinds.values() if kind == "table") == 8
    assert sum(1 for kind in kinds.values() if kind == "view") == 15
    for name, kind, description in relations:
        assert name.startswith("memory.") and description
        bare = name.removeprefix("memory.")
        # list_items is documented as a table although the database makes it a view.
        assert kinds[bare] == ("view" if bare == "list_items" else kind)
        relation = native.memory_relation_schema(name)
        assert relation == native.memory_relation_schema(bare)
        assert relation[:3] == (name, kind, description)
        real_columns = [row[1] for row in database.execute(f'pragma table_info("{bare}")')]
        assert [column[0] for column in relation[3]] == real_columns
        for column in relation[3]:
            assert len(column) == 4 and isinstance(column[2], bool)
            assert isinstance(column[1], str) and isinstance(column[3], str)
    database.close()


def test_relation_schema_lookup_edges():
    assert native.memory_relation_schema("no_such_relation") is None
    assert native.memory_relation_schema("Memory.documents") is None
    assert native.memory_relation_schema(name="documents") is not None
    with pytest.raises(TypeError) as caught:
        native.memory_relation_schema(pathlib.Path("documents"))
    assert str(caught.value).startswith("argument 'name': ")


@pytest.mark.parametrize("function", [native.memory_schema_sql, native.memory_schema])
def test_schema_functions_take_no_arguments(function):
    with pytest.raises(TypeError):
        function(1)
