"""Module-level families: imports and private references, test-module layout, hygiene, comments, project calls."""

import io
import sys
import tokenize

import pytest

import vorlen._native as native
from vorlen.analysis import models

V = (3, 12)


def handle(source, version=V):
    return native.parse_program(source, *version)


def loc(line, column, path="p"):
    return models.SourceLocation(path, line, column)


def plain(locations):
    return [location.args[1:] for location in locations]


# ---- imports and private capitalised references


def references(source):
    return native.reference_facts(handle(source), "p").args


def test_imports_list_from_imports_first_while_events_keep_walk_order():
    imports, events = references("import os\nfrom pkg import a\n")
    assert [fact.args[4] for fact in imports] == [True, False]
    assert [fact.args[4] for fact in events] == [False, True]
    assert events[0] is imports[1] and events[1] is imports[0]
    # Breadth first: the nested import comes after every top-level one, whatever the lines.
    imports, events = references("def f():\n    from x import y\nimport z\nfrom w import v\n")
    assert [(fact.args[0].args[1], fact.args[5]) for fact in imports] == [(4, True), (2, False), (3, True)]
    assert [fact.args[0].args[1] for fact in events] == [3, 4, 2]


@pytest.mark.parametrize(
    "source, parts, level, aliases",
    [
        ("from .. import x\n", (), 2, [("x", ("x",), "x")]),
        ("from ... import x\n", (), 3, [("x", ("x",), "x")]),
        ("from .a.b import c as d, e\n", ("a", "b"), 1, [("c", ("c",), "d"), ("e", ("e",), "e")]),
        ("from m import *\n", ("m",), 0, [("*", ("*",), "*")]),
        ("import a.b.c\n", (), 0, [("a.b.c", ("a", "b", "c"), "c")]),
        ("import a.b as n, os\n", (), 0, [("a.b", ("a", "b"), "n"), ("os", ("os",), "os")]),
    ],
)
def test_import_fields(source, parts, level, aliases):
    (fact,), _ = references(source)
    assert fact.args[1] == parts and fact.args[3] == level
    assert [alias.args for alias in fact.args[2]] == aliases


def test_imports_below_the_module_body_are_not_module_level():
    imports, events = references("if x:\n    import a\ntry:\n    import b\nexcept E:\n    pass\nclass C:\n    import c\n")
    assert [fact.args[5] for fact in imports] == [False, False, False]
    assert len(events) == 3


@pytest.mark.parametrize(
    "expression, event",
    [
        ("x._X", ("x", "_X")),
        ("x._É", ("x", "_É")),
        ("self.a.b._Cache", ("self", "_Cache")),
        ("make()._X", (None, "_X")),
        ("items[0].b._X", (None, "_X")),
        ("'s'._X", (None, "_X")),
        ("x._", None),
        ("x.__X", None),
        ("x._x", None),
        ("x._é", None),
        ("x._1", None),
    ],
)
def test_private_capitalised_attribute_events(expression, event):
    _, events = references(f"y = 1; {expression}\n")
    assert [fact.args[1:] for fact in events] == ([event] if event else [])
    if event:
        assert events[0].args[0] == loc(1, 7)  # the start of the whole chain


def test_attribute_events_in_every_context():
    source = "@a._D\ndef f(x: t._A) -> r._R:\n    b._B = 1\n    del c._C\n"
    _, events = references(source)
    assert sorted(fact.args[2] for fact in events) == ["_A", "_B", "_C", "_D", "_R"]


def test_reference_conversion_lookups(monkeypatch):
    assert references("x = 1\n") == ((), ())
    program = handle("x._X\n")
    monkeypatch.delattr(models, "ImportFact")
    assert len(native.reference_facts(program, "p").args[1]) == 1  # no import: ImportFact is never needed
    monkeypatch.delattr(models, "ReferenceFacts")
    with pytest.raises(AttributeError):
        native.reference_facts(handle("x = 1\n"), "p")


# ---- test-module layout


def module_layout(source):
    facts = native.test_module_facts(handle(source), "p")
    return facts.args[0], [plain(locations) for locations in facts.args[1:]]


@pytest.mark.parametrize(
    "source, flag, lists",
    [
        ("", True, [[], [], [], []]),
        ('"""Doc."""\n', True, [[], [], [], []]),
        ("b'doc'\n", False, [[(1, 0)], [], [], []]),
        ('f"doc"\n', False, [[(1, 0)], [], [], []]),
        ('"""Doc."""\ndef test_a(): pass\n', False, [[(2, 0)], [], [], []]),
        ("import a\nfrom b import c\n", False, [[], [], [], []]),
        ("@dataclass\nclass A: pass\n@dataclasses.dataclass(frozen=True)\nclass B: pass\nclass C: pass\n",
         False, [[(5, 0)], [], [], []]),
        ("def helper(): pass\nasync def fixture(): pass\n", False, [[(1, 0), (2, 0)], [(1, 0), (2, 0)], [], []]),
        ("TEST_CASES = []\nMY_TEST_CASES: list = []\nTEST_CASES_X = 1\nA.TEST_CASES = 1\n", False,
         [[(1, 0), (2, 0), (3, 0), (4, 0)], [], [(1, 0), (2, 0)], []]),
    ],
)
def test_test_module_layout(source, flag, lists):
    assert module_layout(source) == (flag, lists)


def test_late_private_assignments():
    source = (
        "_before = 1\n"
        "async def test_a(): pass\n"
        "_after = 2\n"
        "_typed: int = 3\n"
        "x = _y = 4\n"
        "_a, _b = 5, 6\n"
        "obj._c = 7\n"
        "_TEST_CASES = []\n"
        "if x:\n    _nested = 8\n"
    )
    _, (_, _, test_cases, late) = module_layout(source)
    assert late == [(3, 0), (4, 0), (5, 0), (8, 0)]
    assert test_cases == [(8, 0)]


def test_test_module_lookup_order(monkeypatch):
    monkeypatch.delattr(models, "SourceLocation")
    monkeypatch.delattr(models, "PytestModuleFacts")
    with pytest.raises(AttributeError, match="PytestModuleFacts"):
        native.test_module_facts(handle("x = 1\n"), "p")


# ---- hygiene


def hygiene(source):
    return [plain(locations) for locations in native.hygiene_facts(handle(source), "p").args]


def test_multi_line_docstrings_in_body_order():
    source = (
        'class C:\n    """Class\n    docstring."""\n'
        'async def a():\n    """Async\n    docstring."""\n'
        'def f():\n    """Function\n    docstring."""\n'
    )
    assert hygiene('"""Module\ndocstring."""\n' + source)[0] == [(1, 0), (10, 4), (7, 4), (4, 4)]


@pytest.mark.parametrize(
    "source, expected",
    [
        ('"""One line."""\n', []),
        ('"""Escaped\\nbreak."""\n', [(1, 0)]),
        ('"One" "two\\n"\n', [(1, 0)]),
        ('("One"\n "two")\n', [(1, 0)]),
        ('x = 1\n"""Second\nstatement."""\n', []),
        ('def f():\n    f"""Not\n    a docstring."""\n', []),
        ('def f():\n    b"""Not\n    a docstring."""\n', []),
    ],
)
def test_docstring_cases(source, expected):
    assert hygiene(source)[0] == expected


@pytest.mark.parametrize(
    "statement, listed",
    [
        ("raise ValueError(message)", True),
        ("raise Exception", True),
        ("raise ValueError(m).with_traceback(tb)", True),
        ("raise KeyError from e", True),
        ("raise NotImplementedError", True),
        ("raise MyError()", False),
        ("raise errors.KeyError()", False),
        ("raise", False),
        ("raise make()[0]", False),
    ],
)
def test_generic_raises(statement, listed):
    assert hygiene(f"try:\n    pass\nexcept E:\n    {statement}\n")[1] == ([(4, 4)] if listed else [])


@pytest.mark.parametrize(
    "handler, listed",
    [
        ("except Exception:\n        continue", True),
        ("except Exception:\n        return None", True),
        ("except Exception:\n        return False", True),
        ("except Exception:\n        return {}", True),
        ("except Exception:\n        return ()", True),
        ("except* Exception:\n        continue", True),
        ("except Exception as e:\n        return None", False),
        ("except Exception:\n        pass", False),
        ("except (Exception,):\n        continue", False),
        ("except builtins.Exception:\n        continue", False),
        ("except Exception:\n        return []", False),
        ("except Exception:\n        return", False),
        ("except Exception:\n        return True", False),
        ("except Exception:\n        return 0", False),
        ("except Exception:\n        log(); continue", False),
        ("except:\n        continue", False),
    ],
)
def test_swallowed_broad_excepts(handler, listed):
    source = f"for x in y:\n    try:\n        pass\n    {handler}\n"
    assert hygiene(source)[3] == ([(4, 4)] if listed else [])


def test_asserts_in_walk_order():
    assert hygiene("def f():\n    assert a\nassert b, 'm'\n")[2] == [(3, 0), (2, 4)]


@pytest.mark.parametrize(
    "test, strings",
    [
        ("mode == 'fast'", [(1, 11)]),
        ("__name__ == '__main__'", []),
        ("'__main__' == __name__", [(1, 3)]),
        ("__name__ != '__main__'", [(1, 15)]),
        ("__name__ == '__main__' == x", [(1, 15)]),
        ("x in ('a', 'b')", [(1, 9), (1, 14)]),
        ("x in frozenset({'a'}) | frozenset(('b',))", []),
        ("x in frozenset({'a', frozenset(('b',))})", [(1, 19), (1, 35)]),
        ("x in frozenset(['a'], key=1)", []),
        ("x in [['a'], {'b'}]", [(1, 10), (1, 17)]),
        ("f('s') == y", []),
        ("x == f'{y}'", []),
        ("x == b'raw'", []),
        ("'a' < x < 'b'", [(1, 3), (1, 13)]),
        ("x == 'a' == 'a'", [(1, 8), (1, 15)]),
    ],
)
def test_decision_strings(test, strings):
    assert hygiene(f"if {test}:\n    pass\n")[4] == strings


@pytest.mark.parametrize(
    "test, numbers",
    [
        ("count > 2", [(1, 11)]),
        ("count > 1", []),
        ("count == 0", []),
        ("index == -1", []),
        ("ratio >= 1.0", []),
        ("x == -0.0", []),
        ("x == 0j", []),
        ("x == -0j", []),
        ("x == -0", []),
        ("offset == -2", [(1, 13)]),
        ("x == +2", []),
        ("x == ~2", []),
        ("x == - -2", []),
        ("x == 0.5", [(1, 8)]),
        ("x == 1j", [(1, 8)]),
        ("x == 1e400", [(1, 8)]),
        ("x == True", []),
        ("x == None", []),
        ("x == 1234567890123456789012345678901", [(1, 8)]),
        ("x == -1234567890123456789012345678901", [(1, 8)]),
        ("x in (2, -3, (4,))", [(1, 9), (1, 12), (1, 17)]),
        ("2 < x < 2", [(1, 3), (1, 11)]),
    ],
)
def test_decision_numbers(test, numbers):
    assert hygiene(f"if {test}:\n    pass\n")[5] == numbers


def test_literals_outside_comparisons_are_ignored():
    assert hygiene("x = 'a'\nf(2)\ny = -2\nif f('s', 2): pass\n") == [[], [], [], [], [], []]


def test_hygiene_conversion(monkeypatch):
    program = handle('"""Module\ndocstring."""\n')
    facts = native.hygiene_facts(program, "p")
    assert facts == models.HygieneFacts((loc(1, 0),), (), (), (), (), ())
    assert native.hygiene_facts(program, "p") is not facts
    assert native.hygiene_facts(handle("x = 1\n"), "p") == models.HygieneFacts((), (), (), (), (), ())
    monkeypatch.delattr(models, "SourceLocation")
    monkeypatch.delattr(models, "HygieneFacts")
    with pytest.raises(AttributeError, match="HygieneFacts"):
        native.hygiene_facts(program, "p")


# ---- comments


def comments(source, version=V):
    return [fact.args[1:] for fact in native.comment_facts(handle(source, version), "p")]


@pytest.mark.parametrize(
    "source, expected",
    [
        ("x = 1  # note   \n", [(1, 7, "# note")]),
        ("s = 'héllo'  # c\n", [(1, 13, "# c")]),  # byte column 14
        ("# first\nx = 1", [(1, 0, "# first")]),
        ("x = 1\n# last, no line break", [(2, 0, "# last, no line break")]),
        ("#   \n", [(1, 0, "#")]),
        ("x = 1  # crlf\r\ny = 2  # two\r\n", [(1, 7, "# crlf"), (2, 7, "# two")]),
        ("x = 1  # feed\x0c\n", [(1, 7, "# feed")]),
        ("x = 1  # nbsp\xa0\n", [(1, 7, "# nbsp")]),
        ("x = 1  # unit\x1f\n", [(1, 7, "# unit")]),
        ("x = 1  #\u3000wide\u2003\n", [(1, 7, "#\u3000wide")]),
        ("s = '# not a comment'\nt = '''\n# nor this\n'''\n", []),
        ("def f():\n    pass\n", []),
        ("x = (1,  # inside brackets\n     2)\n", [(1, 9, "# inside brackets")]),
    ],
)
def test_comment_rows(source, expected):
    assert comments(source) == expected
    reference = [(t.start[0], t.start[1], t.string.strip())
                 for t in tokenize.generate_tokens(io.StringIO(source).readline) if t.type == tokenize.COMMENT]
    assert reference == expected


@pytest.mark.parametrize("version", [(3, 12), (3, 13)])
def test_comments_inside_f_string_fields(version):
    # The second comment sits in a replacement field nested in a format spec.
    source = 'é = f"{x  # one\n}" + f"{y:{z  # two\n}}"\n'
    assert comments(source, version) == [(1, 10, "# one"), (2, 14, "# two")]


def test_comment_facts_are_extracted_on_every_call(monkeypatch):
    program = handle("x = 1  # a\n")
    first, second = native.comment_facts(program, None), native.comment_facts(program, None)
    assert first == second and first is not second and first[0] is not second[0]
    assert first[0].args[0] is None

    class Replacement(models.ModelObject):
        __slots__ = ()
        _arities = frozenset({4})

    monkeypatch.setattr(models, "CommentFact", Replacement)
    assert type(native.comment_facts(program, "p")[0]) is Replacement
    monkeypatch.delattr(models, "CommentFact")
    with pytest.raises(AttributeError):
        native.comment_facts(handle("x = 1\n"), "p")


# ---- project functions and discarded calls


def project(source):
    functions, calls = native.project_facts(handle(source), "p")
    return [fact.args for fact in functions], [(fact.args[0].args[1:], *fact.args[1:]) for fact in calls.args[0]]


@pytest.mark.parametrize(
    "annotation, meaningful",
    [
        ("", False),
        (" -> int", True),
        (" -> None", False),
        (" -> NoReturn", False),
        (" -> typing.Never", False),
        (" -> typing.NoReturn", False),
        (' -> "None"', False),
        (' -> "typing.NoReturn"', False),
        (' -> " None"', True),
        (' -> ""', True),
        (" -> Optional[None]", True),
        (" -> int | None", True),
        (" -> b'None'", True),
        (" -> Never()", True),
    ],
)
def test_meaningful_results(annotation, meaningful):
    assert project(f"def f(){annotation}: ...\n")[0] == [("f", meaningful)]


def test_project_functions_are_the_top_level_definitions():
    source = "async def g() -> int: ...\nclass C:\n    def m(self) -> int: ...\nif x:\n    def h(): ...\ndef f(): ...\n"
    assert project(source)[0] == [("g", True), ("f", False)]


PRELUDE = (
    "import os\nimport pkg.tools as t\nimport pkg.tools\nfrom pkg.tools import run as go\nfrom .tools import near\n"
    "def compute() -> int: ...\n"
)


@pytest.mark.parametrize(
    "body, calls",
    [
        ("compute()", [((8, 4), None, "compute")]),
        ("x = compute()", []),
        ("return compute()", []),
        ("x = await compute()", []),
        ("return await compute()", []),
        ("await compute()", [((8, 4), None, "compute")]),
        ("compute", []),
        ("print(compute())", []),
        ("compute()()", []),
        ("go()", [((8, 4), "pkg.tools", "run")]),
        ("near()", []),
        ("t.run()", [((8, 4), "pkg.tools", "run")]),
        ("pkg.tools.run()", []),
        ("os.remove(p)", [((8, 4), "os", "remove")]),
        ("compute()\n    compute = None", []),
        ("def inner():\n        compute = 1\n    compute()", []),
        ("[compute for compute in y]\n    compute()", []),
        ("del compute\n    compute()", [((9, 4), None, "compute")]),
        ("global compute\n    compute()", [((9, 4), None, "compute")]),
        ("import compute\n    compute()", [((9, 4), None, "compute")]),
        ("def inner():\n        compute()", []),
        ("class K:\n        compute()", []),
        ("f = lambda: compute()", []),
        ("if a:\n        compute()\n    elif b:\n        go()",
         [((9, 8), None, "compute"), ((11, 8), "pkg.tools", "run")]),
        ("for a in b:\n        compute()\n    else:\n        compute()", [((9, 8), None, "compute"), ((11, 8), None, "compute")]),
        ("with a:\n        compute()", [((9, 8), None, "compute")]),
        ("try:\n        compute()\n    except E:\n        compute()\n    finally:\n        compute()",
         [((9, 8), None, "compute"), ((11, 8), None, "compute"), ((13, 8), None, "compute")]),
        ("match a:\n        case 1:\n            compute()", [((10, 12), None, "compute")]),
    ],
)
def test_discarded_calls(body, calls):
    kind = "async def" if "await" in body else "def"
    assert project(f"{PRELUDE}{kind} main(p):\n    {body}\n")[1] == calls


def test_parameters_and_module_level_calls():
    source = "import os\ndef compute(): ...\ndef main(compute, *os): compute(); os.remove(p)\ncompute()\n"
    assert project(source)[1] == [((3, 35), "os", "remove")]


def test_project_conversion(monkeypatch):
    assert native.project_facts(handle("x = 1\n"), "p") == ((), models.ProjectCallFacts(()))
    program = handle("from pkg.tools import run\ndef f() -> int: ...\ndef main():\n    f()\n    run()\n")
    first = native.project_facts(program, None)
    assert first == (
        (models.ProjectFunctionFact("f", True), models.ProjectFunctionFact("main", False)),
        models.ProjectCallFacts((models.DiscardedProjectCallFact(loc(4, 4, None), None, "f"),
                                 models.DiscardedProjectCallFact(loc(5, 4, None), "pkg.tools", "run"))),
    )
    second = native.project_facts(program, None)
    assert second == first and second[1] is not first[1]
    monkeypatch.delattr(models, "ProjectCallFacts")
    with pytest.raises(AttributeError, match="ProjectCallFacts"):
        native.project_facts(handle("x = 1\n"), "p")


# ---- shared behaviour of the cached families


@pytest.mark.parametrize("function", [native.reference_facts, native.test_module_facts, native.hygiene_facts])
def test_cached_families_give_equal_distinct_objects(function):
    program = handle("import a\nx._X\ndef f(): pass\n")
    first, second = function(program, None), function(program, None)
    assert first == second and first is not second
    with pytest.raises(TypeError, match="argument 'handle'"):
        function("x", "p")


def test_deep_inputs_on_worker_threads():
    sources = [
        "x = " + " + ".join(["a._X"] * 100_000) + "\n",
        "x = a" + "._X" * 50_000 + "\n",
        "if x == (" + ", ".join(["2"] * 100_000) + "):\n    pass\n",
    ]
    programs = native.parse_programs(sources, *V)
    families = ["references", "test_module", "hygiene"]
    assert native.extract_fact_rows([(program, families) for program in programs]) == 9
    assert len(native.reference_facts(programs[0], "p").args[1]) == 100_000
    chain = native.reference_facts(programs[1], "p").args[1]
    assert len(chain) == 50_000 and {fact.args[1] for fact in chain} == {"a"}
    assert plain(native.test_module_facts(programs[1], "p").args[1]) == [(1, 0)]
    assert len(native.hygiene_facts(programs[2], "p").args[5]) == 100_000
    deep_function = native.parse_program("def f():\n    " + " + ".join(["g()"] * 100_000) + "\n    f()\n", *V)
    assert len(native.project_facts(deep_function, "p")[1].args[0]) == 1
