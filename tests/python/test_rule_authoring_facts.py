"""Named calls, local call edges, assignment references and comparisons: edge cases and the ast oracle."""

import ast
import pathlib
import sys
import warnings

import pytest

import vorlen._native as native
from vorlen.analysis import models

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "differential" / "facts_oracle" / "families"))
import rule_authoring as oracle  # noqa: E402

V = (3, 12)
P = "p.py"


def handle(source):
    return native.parse_program(source, *V)


def named(source):
    return native.named_call_facts(handle(source), P)


def loc(line, column):
    return models.SourceLocation(P, line, column)


def ident(name, line, column):
    return models.DefinitionIdentity(name, loc(line, column))


def ref(kind, lenient, base, receiver, parts):
    return models.QualifiedReferenceFact(kind, lenient, base, receiver, tuple(parts))


def literals(source):
    """The literal arguments of the module's first call as (index, kind, value)."""
    return [fact.args for fact in named(source)[0].args[8]]


# ---- references, targets and enclosing definitions


@pytest.mark.parametrize(
    "callee, expected",
    [
        ("self.repo.save", ref("attribute", "self.repo.save", "save", "repo", ["self", "repo", "save"])),
        ("items[0]", ref("subscript", None, "items", None, ["items"])),
        ("a[0].b", ref("attribute", "b", "b", "a", ["a", "b"])),
        ("f().x", ref("attribute", "x", "x", None, [])),
        ("x", ref("name", "x", "x", None, ["x"])),
        ("f()", ref("other", None, None, None, [])),
        ("a.b[0][1]", ref("subscript", None, "b", None, ["a", "b"])),
        ("''.join", ref("attribute", "join", "join", None, [])),
        ("table[k]", ref("subscript", None, "table", None, ["table"])),
        ("(lambda: g)", ref("other", None, None, None, [])),
    ],
)
def test_callee_references(callee, expected):
    fact = named(f"{callee}(1)\n")[0]
    assert fact.args[2] == expected
    assert fact.args[1] == expected.args[1]  # the callee name is the lenient name


@pytest.mark.parametrize(
    "source, names, value",
    [
        ("(a, [b, *c]) = d.e = v\n", ("a", "b", "c"), ref("name", "v", "v", None, ["v"])),
        ("x = y\n", ("x",), ref("name", "y", "y", None, ["y"])),
        ("self.cache = settings.cache\n", (), ref("attribute", "settings.cache", "cache", "settings",
                                               ["settings", "cache"])),
        ("a, (b, *c) = d\n", ("a", "b", "c"), ref("name", "d", "d", None, ["d"])),
        ("x = y = z\n", ("x", "y"), ref("name", "z", "z", None, ["z"])),
        ("x = a[0].b\n", ("x",), ref("attribute", "b", "b", "a", ["a", "b"])),
        ("x = f()\n", ("x",), None),
        ("x = 1\n", ("x",), None),
        ("x = a[0]\n", ("x",), None),
        ("x = a.b[0]\n", ("x",), None),
        ("x = f().attr\n", ("x",), None),
        ("x = not_a_reference + 1\n", ("x",), None),
        ("x: int\n", ("x",), None),
        ("x: int = y.z\n", ("x",), ref("attribute", "y.z", "z", "y", ["y", "z"])),
        ("d[k] = v\n", (), ref("name", "v", "v", None, ["v"])),
        ("[*a.b, c[0]] = t\n", (), ref("name", "t", "t", None, ["t"])),
    ],
)
def test_assignment_targets_and_values(source, names, value):
    (fact,) = native.assignment_reference_facts(handle(source), P)
    assert fact.args == (loc(1, 0), None, None, names, value)


@pytest.mark.parametrize(
    "source",
    ["x += 1\n", "(y := f())\n", "for a in b: pass\n", "with f() as g: pass\n", "import os\n", "del x\n",
     "type X = int\n"],
)
def test_statements_that_bind_without_assignment_rows(source):
    assert native.assignment_reference_facts(handle(source), P) == ()


def test_enclosing_definitions_innermost_first_at_their_keywords():
    source = (
        "@wrap\n"
        "class A:\n"
        "    @staticmethod\n"
        "    def f(self):\n"
        "        async def g():\n"
        "            h()\n"
        "            v = w\n"
        "        class B:\n"
        "            k = m()\n"
    )
    program = handle(source)
    calls = {fact.args[1]: fact.args for fact in native.named_call_facts(program, P)}
    a, f, g, b = ident("A", 2, 0), ident("f", 4, 4), ident("g", 5, 8), ident("B", 8, 8)
    assert calls["h"][3:8] == (a, g, (a,), (g, f), False)
    assert calls["m"][3:7] == (b, f, (b, a), (f,))
    assignments = native.assignment_reference_facts(program, P)
    assert [fact.args[1:3] for fact in assignments] == [(a, g), (b, f)]
    edges = native.local_call_edge_facts(program, P)
    assert [(e.args[1], e.args[2]) for e in edges] == [(g, a), (f, a), (f, a)]


def test_decorator_factories_defaults_and_bases_count_inside_their_definition():
    source = "@route(path)\ndef view(x=make()):\n    pass\n\nclass C(base()):\n    pass\n"
    program = handle(source)
    calls = {fact.args[1]: fact.args for fact in native.named_call_facts(program, P)}
    view = ident("view", 2, 0)
    assert calls["route"][4] == view and calls["make"][4] == view
    assert calls["base"][3] == ident("C", 5, 0) and calls["base"][4] is None
    assert [(e.args[1], e.args[3].args[1]) for e in native.local_call_edge_facts(program, P)] == [
        (view, "route"), (view, "make")]


def test_lambda_is_no_caller_and_edges_cross_functions_to_the_class():
    source = (
        "def outer():\n    def inner():\n        work()\n    return lambda: done()\n"
        "class A:\n    def f(self):\n        def g():\n            h()\n"
    )
    program = handle(source)
    edges = [(e.args[1].args[0], e.args[2] and e.args[2].args[0], e.args[3].args[1])
             for e in native.local_call_edge_facts(program, P)]
    assert edges == [("inner", None, "work"), ("outer", None, "work"), ("outer", None, "done"),
                     ("g", "A", "h"), ("f", "A", "h")]
    calls = {fact.args[1]: fact.args for fact in native.named_call_facts(program, P)}
    assert calls["done"][4] == ident("outer", 1, 0)


def test_module_level_calls_have_no_definitions_and_no_edges():
    program = handle("print(1)\n")
    (fact,) = native.named_call_facts(program, P)
    assert fact.args[3:7] == (None, None, (), ())
    assert native.local_call_edge_facts(program, P) == ()


@pytest.mark.parametrize(
    "source, in_loop",
    [
        ("for x in load(): pass\n", {"load": True}),
        ("for x in y:\n    process(x)\nelse:\n    after()\n", {"process": True, "after": True}),
        ("while check(): pass\n", {"check": True}),
        ("async def f():\n    async for x in y:\n        g()\n", {"g": True}),
        ("for x in y:\n    def f():\n        inner()\n", {"inner": True}),
        ("[work(x) for x in items]\n", {"work": False}),
        ("for x in y:\n    [work(v) for v in x]\n", {"work": True}),
        ("def f():\n    while True:\n        break\n    after()\n", {"after": False}),
    ],
)
def test_loops_and_comprehensions(source, in_loop):
    program = handle(source)
    assert {fact.args[1]: fact.args[7] for fact in native.named_call_facts(program, P)} == in_loop
    for edge in native.local_call_edge_facts(program, P):
        assert edge.args[4] == in_loop[edge.args[3].args[1]]


def test_super_init_gives_two_rows_outer_first():
    rows = [fact.args for fact in named("class A(B):\n    def __init__(self):\n        super().__init__()\n")]
    assert [(r[1], r[2].args[0], r[9], r[10]) for r in rows] == [
        ("__init__", "attribute", True, False), ("super", "name", False, True)]
    assert rows[0][0] == rows[1][0] == loc(3, 8)


@pytest.mark.parametrize(
    "source, flags",
    [
        ("f(x)\n", [True]),
        ("y = f(x)\n", [False]),
        ("def g():\n    return f(x)\n", [False]),
        ("async def g():\n    await f(x)\n", [False]),
        ("f(x)()\n", [True, False]),
        ("(f(x))\n", [True]),
        ("f(x), g(y)\n", [False, False]),
        ("x = [f() for _ in y]\n", [False]),
    ],
)
def test_expression_statement_flags(source, flags):
    assert [fact.args[9] for fact in named(source)] == flags


def test_breadth_first_order_is_not_source_order():
    rows = named("def f():\n    deep()\nshallow()\n")
    assert [fact.args[1] for fact in rows] == ["shallow", "deep"]


# ---- literal arguments


def test_literal_argument_table():
    source = 'f(1, "s", *xs, b"a" b"b", -1, None, ..., True, 2.5, 3j, key=1)\n'
    assert literals(source) == [
        (0, "integer", 1), (1, "string", "s"), (3, "bytes", b"ab"), (5, "none", None), (6, "ellipsis", None),
        (7, "boolean", True), (8, "float", 2.5), (9, "complex", 3j)]
    values = [fact[2] for fact in literals(source)]
    assert [type(v) for v in values] == [int, str, bytes, type(None), type(None), bool, float, complex]


@pytest.mark.parametrize(
    "argument, value",
    [
        ("0x10", 16),
        ("0o17", 15),
        ("0B1_01", 5),
        ("1_000", 1000),
        ("18446744073709551615", 2 ** 64 - 1),
        ("18446744073709551616", 2 ** 64),
        ("1208925819614629174706176", 2 ** 80),
        ("0x" + "f" * 40, 16 ** 40 - 1),
        ("0o1" + "0" * 30, 8 ** 30),
        ("0b1" + "0_0" * 40, 2 ** 80),
        ("1e999", float("inf")),
        ("0j", 0j),
        ("False", False),
    ],
)
def test_literal_values(argument, value):
    ((index, _, got),) = literals(f"f({argument})\n")
    assert index == 0 and got == value and type(got) is type(value)


def test_long_integers_convert_exactly_whatever_the_digit_limit():
    decimal = "7" + "1234567890" * 429 + "123456789"  # exactly 4300 digits
    hexadecimal = "0x" + "9abcdef012" * 2000  # 20,000 digits
    source = f"f({decimal}, {hexadecimal})\n"
    expected = [(0, "integer", int(decimal)), (1, "integer", int(hexadecimal, 16))]
    assert literals(source) == expected
    limit = sys.get_int_max_str_digits()
    sys.set_int_max_str_digits(640)
    try:
        assert literals(source) == expected
    finally:
        sys.set_int_max_str_digits(limit)


@pytest.mark.parametrize(
    "argument",
    [
        '"a\\nb"',
        'r"a\\nb"',
        '"\\d"',
        "'\\N{BULLET} \\x41\\u00e9'",
        '"\\ud800"',
        '("one"  # first\n  "two")',
        '"""three\nlines"""',
        "'é' u'ü'",
        "'''x''' \\\n    \"y\"",
    ],
)
def test_string_values_equal_literal_eval_of_the_source_text(argument):
    source = f"f({argument})\n"
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        tree = ast.parse(source)
        text = ast.get_source_segment(source, tree.body[0].value.args[0])
        expected = ast.literal_eval("(" + text + ")")
    with warnings.catch_warnings():
        warnings.simplefilter("error")  # an invalid escape must not warn
        assert literals(source) == [(0, "string", expected)]


@pytest.mark.parametrize(
    "source",
    ['f(f"x{y}")\n', "f(t)\n", "f((1,))\n", "f(-1)\n", "f(+1)\n", "f(k=1)\n", "f(*[1])\n", "f(x for x in y)\n",
     "f([1])\n"],
)
def test_arguments_that_are_no_literals(source):
    assert literals(source) == []


def test_literal_indices_count_starred_arguments_but_not_keywords():
    assert [fact[0] for fact in literals('f(1, "s", key=2)\n')] == [0, 1]
    assert [fact[0] for fact in literals("f(*args, 3)\n")] == [1]


# ---- comparisons


@pytest.mark.parametrize(
    "source, operands",
    [
        ("if a == b: pass\n", [ref("name", "a", "a", None, ["a"]), ref("name", "b", "b", None, ["b"])]),
        ("if x in (1, 2): pass\n", [ref("name", "x", "x", None, ["x"]), None]),
        ("if f() is None: pass\n", [None, None]),
        ("0 < n <= limit\n", [None, ref("name", "n", "n", None, ["n"]), ref("name", "limit", "limit", None, ["limit"])]),
        ("items[i] == other.items[j]\n",
         [ref("subscript", None, "items", None, ["items"]),
          ref("subscript", None, "items", None, ["other", "items"])]),
        ("a == f()\n", [ref("name", "a", "a", None, ["a"]), None]),
        ("f().x != y.z\n", [ref("attribute", "x", "x", None, []), ref("attribute", "y.z", "z", "y", ["y", "z"])]),
    ],
)
def test_comparison_operands(source, operands):
    (fact,) = native.comparison_facts(handle(source), P)
    assert fact.args[1] == tuple(operands)


def test_nested_comparisons_each_give_a_row_breadth_first():
    facts = native.comparison_facts(handle("x = (a < b) == (c > d)\ndef f():\n    return p is q\n"), P)
    assert [(fact.args[0].args[1:], len(fact.args[1])) for fact in facts] == [
        ((1, 4), 2), ((1, 5), 2), ((1, 16), 2), ((3, 11), 2)]


# ---- conversions


def test_empty_modules_give_empty_tuples():
    program = handle("x = 1\n")
    assert native.named_call_facts(program, P) == ()
    assert native.local_call_edge_facts(program, P) == ()
    assert native.comparison_facts(handle(""), P) == ()
    assert native.assignment_reference_facts(handle(""), P) == ()


def test_objects_are_built_anew_for_every_place():
    program = handle("class A:\n    def m(self):\n        self.save()\n")
    (fact,) = native.named_call_facts(program, P)
    assert len(fact.args) == 11
    assert fact.args[1:8] == ("self.save", ref("attribute", "self.save", "save", "self", ["self", "save"]),
                              ident("A", 1, 0), ident("m", 2, 4), (ident("A", 1, 0),), (ident("m", 2, 4),), False)
    assert fact.args[3] is not fact.args[5][0] and fact.args[4] is not fact.args[6][0]
    (edge,) = native.local_call_edge_facts(program, P)
    assert edge.args == (loc(3, 8), ident("m", 2, 4), ident("A", 1, 0), fact.args[2], False)
    assert edge.args[3] is not fact.args[2]
    again = native.named_call_facts(program, P)
    assert again == (fact,) and again[0] is not fact


def test_missing_literal_class_fails_only_modules_with_calls(monkeypatch):
    monkeypatch.delattr(models, "LiteralArgumentFact")
    with pytest.raises(AttributeError):
        native.named_call_facts(handle("f()\n"), P)
    assert native.named_call_facts(handle("x = 1\n"), P) == ()
    assert len(native.local_call_edge_facts(handle("def f():\n    g()\n"), P)) == 1


@pytest.mark.parametrize(
    "missing, function",
    [
        ("NamedCallFact", native.named_call_facts),
        ("LocalCallEdgeFact", native.local_call_edge_facts),
        ("AssignmentReferenceFact", native.assignment_reference_facts),
        ("ComparisonFact", native.comparison_facts),
    ],
)
def test_family_classes_are_looked_up_even_without_rows(monkeypatch, missing, function):
    program = handle("")
    monkeypatch.delattr(models, missing)
    with pytest.raises(AttributeError):
        function(program, P)


def test_constructor_failures_propagate_and_rows_stay(monkeypatch):
    program = handle("if a == b: pass\nx = y\nf()\n")

    def refuse(*args):
        raise RuntimeError("no references today")

    monkeypatch.setattr(models, "QualifiedReferenceFact", refuse)
    for function in (native.named_call_facts, native.comparison_facts, native.assignment_reference_facts):
        with pytest.raises(RuntimeError, match="no references today"):
            function(program, P)
    monkeypatch.undo()
    assert len(native.comparison_facts(program, P)) == 1


def test_handle_argument_and_path_pass_through():
    path = object()
    (fact,) = native.comparison_facts(handle("a < b\n"), path)
    assert fact.args[0].args[0] is path
    for function in (native.named_call_facts, native.local_call_edge_facts, native.assignment_reference_facts,
                     native.comparison_facts):
        with pytest.raises(TypeError, match="'handle'"):
            function("x = 1", P)
        assert function(handle=handle(""), path=None) == ()


# ---- batches and deep inputs


def test_extract_fact_rows_names_the_four_families():
    program = handle("a == b\nf()\n")
    assert native.extract_fact_rows([(program, ["assignment_references", "comparisons"]), (program, ["named_calls"]),
                                     (program, ["local_call_edges", "Comparisons"])]) == 4


def test_deep_inputs_on_worker_threads():
    chain = "a" + ".b" * 50_000
    sources = [
        f"x = {chain}\n{chain}({chain})\nif {chain} == {chain}: pass\n",
        "f(" + " + ".join(["a"] * 100_000) + ")\n",
        "def g(a):\n    if a:\n        pass\n" + "    elif a == h(1):\n        a.append(1)\n" * 20_000,
        "f" + "()" * 50_000 + "\n",
    ]
    programs = native.parse_programs(sources, *V)
    assert all(program is not None for program in programs)
    families = ["named_calls", "local_call_edges", "assignment_references", "comparisons"]
    assert native.extract_fact_rows([(program, families) for program in programs]) == 16
    (assignment,) = native.assignment_reference_facts(programs[0], P)
    assert len(assignment.args[4].args[4]) == 50_001
    assert assignment.args[4].args[1] == chain
    (call,) = native.named_call_facts(programs[0], P)
    assert call.args[2].args[4] == tuple(chain.split("."))
    (comparison,) = native.comparison_facts(programs[0], P)
    assert comparison.args[1][0] == comparison.args[1][1]
    assert len(native.named_call_facts(programs[1], P)) == 1
    assert len(native.comparison_facts(programs[2], P)) == 20_000
    assert len(native.local_call_edge_facts(programs[2], P)) == 40_000
    calls = native.named_call_facts(programs[3], P)
    assert len(calls) == 50_000 and [c.args[9] for c in calls[:2]] == [True, False]


# ---- against the ast oracle


ORACLE_SOURCES = [
    "class A:\n    def f(self):\n        def g():\n            h()\n",
    "@deco(1)\n@other\nclass K(Base, metaclass=M):\n    x: int = f(2)\n    @property\n    def p(self): return g(x=3)\n",
    "for a in b():\n    while c(a):\n        d = [e(v) for v in a if v > 0]\n",
    "async def f():\n    async with g() as h, i():\n        await j(*k, **m)\n",
    "x = f'{a(1)!r:>{b(2)}}' + g(f'{c(3)=}')\n",
    "try:\n    pass\nexcept E as e:\n    log(e)\nelse:\n    ok()\nfinally:\n    done()\n",
    "match p:\n    case {'k': v} if check(v):\n        act(v)\n    case [1, *rest]:\n        other(rest)\n",
    "def f(a, /, b=g(), *c, d=h(), **e) -> r():\n    return lambda q=s(): t(q)\n",
    "if a: x()\nelif b: y()\nelif c: z()\nelse: w()\n",
    "v = ('a' # c\n     'b', b'x' b'y')\nf(\"\"\"doc\n\"\"\", 'é', 1e5, 0x_FF, 99999999999999999999999)\n",
    "(a, [b, *c]) = d.e = v\nx: int\ny: list = z.w\nx += 1\n",
    "if 0 < n <= limit and x in (1, 2) or f() is None: pass\nitems[i] == other.items[j]\n",
    "super().__init__()\nf(x)()\ntable[k](x)\nf(*args, 3)\n",
    "class Outer:\n    class Inner:\n        def m(self):\n            def n():\n                o()\n",
    "type T[X: bound()] = list[X]\ndef gen[Y](y: Y) -> Y:\n    yield from make(y)\n",
    "global_ = {k: v() for k in ks}\ns = {a(b) for b in c}\ng = (a(b) for b in c)\nsum(x for x in y)\n",
]


@pytest.mark.parametrize("source", ORACLE_SOURCES)
def test_sources_agree_with_the_ast_oracle(source):
    class Case:
        pass

    case = Case()
    case.path, case.source, case.tree, case.native = P, source, ast.parse(source), native
    case.handle = native.parse_program(source, *sys.version_info[:2])
    counts, differences = oracle.compare(case)
    assert differences == []
    assert counts["named calls"] > 0 or counts["comparisons"] > 0 or counts["assignment references"] > 0
