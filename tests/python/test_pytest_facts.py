"""Control flow, pytest test functions and evaluate-rule calls against their edge cases."""

import pathlib
import sys

import pytest

import vorlen._native as native
from vorlen.analysis import models, types

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "differential" / "facts_oracle"))

from families import pytest_facts as oracle  # noqa: E402

V = (3, 12)


def handle(source):
    return native.parse_program(source, *V)


def point(source, text, after=""):
    """(line, column, offset) where text first starts at or after the anchor (ASCII sources)."""
    offset = source.index(text, source.index(after))
    line = source.count("\n", 0, offset) + 1
    return line, offset - (source.rfind("\n", 0, offset) + 1), offset


def span_of(source, text, after=""):
    line, column, offset = point(source, text, after)
    end = offset + len(text)
    return (line, column, offset, source.count("\n", 0, end) + 1, end - (source.rfind("\n", 0, end) + 1), end)


def loc(source, text, after=""):
    return point(source, text, after)[:2]


def control_flow(source, path="p.py"):
    conditionals, comprehensions, tests = native.control_flow_facts(handle(source), path)
    rows = []
    for fact in conditionals:
        name, decorators, source_range = fact.args
        first, last = source_range.args[1], source_range.args[2]
        rows.append((name, decorators, first.args + last.args))
    return rows, [c.args[1:] for c in comprehensions], [t.args[1:] for t in tests]


def ranges(rows):
    return [row[2] for row in rows]


# ---- control flow

CHAIN = """\
def f(a):
    if a:
        x = 1
    elif b:
        x = 2
    elif c:
        x = 3
    else:
        x = 4
    while a:
        a -= 1
"""


def test_if_chain_rows_cover_the_chain_and_while_is_no_test_conditional():
    rows, comprehensions, tests = control_flow(CHAIN)
    chain_end = span_of(CHAIN, "x = 4")[3:]
    assert ranges(rows) == [
        point(CHAIN, "if a") + chain_end,
        span_of(CHAIN, "while a:\n        a -= 1"),
        point(CHAIN, "elif b") + chain_end,
        point(CHAIN, "elif c") + chain_end,
    ]
    assert comprehensions == []
    assert tests == [loc(CHAIN, "if a"), loc(CHAIN, "elif b"), loc(CHAIN, "elif c")]


COMPREHENSIONS = """\
def f(xs, d=(1 if k else 2)):
    a = [x for x in xs if p(x) if q(x)]
    b = [y for x in xs for y in x if y]
    c = [[y for y in x] for x in xs]
    e = {x for x in xs if (x if t else u)}
    g = [a for a in b if a] if x else y
"""


def test_comprehension_conditions_defaults_and_complexity():
    s = COMPREHENSIONS
    rows, comprehensions, tests = control_flow(s)
    assert ranges(rows) == [
        span_of(s, "1 if k else 2"),
        span_of(s, "[a for a in b if a] if x else y"),
        span_of(s, "p(x)"),
        span_of(s, "q(x)"),
        span_of(s, "y", after="if y]"),
        span_of(s, "x if t else u"),
        span_of(s, "x if t else u"),
        span_of(s, "a", after="if a]"),
    ]
    assert comprehensions == [loc(s, "[y for x"), loc(s, "[[y")]
    # The conditional expression and its filtered comprehension start at one place.
    assert tests == [loc(s, "[x for x"), loc(s, "{x for"), loc(s, "x if t"), loc(s, "[a for")]


def test_match_gives_one_row_and_module_level_if_none():
    source = "if top:\n    pass\ndef f(v):\n    match v:\n        case 1 if v: pass\n        case _: pass\n"
    rows, _, tests = control_flow(source)
    assert ranges(rows) == [span_of(source, source[source.index("match"):].rstrip("\n"))]
    assert tests == [loc(source, "match")]


def test_function_order_nesting_and_decorators():
    source = (
        "async def early():\n    if a: pass\n"
        "@dec\n@(lambda f: f)\n@a.b(1)\ndef outer():\n    def inner():\n        if b: pass\n"
    )
    rows, _, tests = control_flow(source)
    if_b = span_of(source, "if b: pass")
    assert rows == [
        ("outer", ("dec", "", "a.b"), if_b),
        ("inner", (), if_b),
        ("early", (), span_of(source, "if a: pass")),
    ]
    assert tests == [loc(source, "if a"), loc(source, "if b")]


def test_module_without_functions_and_comprehension_kinds():
    source = (
        "g = f(x for x in y for z in w)\n"
        "d = {k: v for k in a for v in b}\n"
        "s = {x for x in [y for y in z]}\n"
        "l = [x for x in a for b in c]\n"
        "class C:\n    z = [q for q in r if q]\n    def m(self):\n        return 1 if self else 2\n"
    )
    rows, comprehensions, tests = control_flow(source)
    assert ranges(rows) == [span_of(source, "1 if self else 2")]
    assert comprehensions == [loc(source, "[x for x in a"), loc(source, "{x for"), loc(source, "{k:"),
                              loc(source, "(x for")]
    assert tests == [loc(source, "[q for"), loc(source, "1 if self")]


def test_control_flow_conversion_shape():
    assert native.control_flow_facts(handle("x = 1\n"), "p") == ((), (), ())
    path = object()
    conditionals, _, tests = native.control_flow_facts(handle("def f():\n    if a: pass\n"), path)
    fact = conditionals[0]
    assert isinstance(fact, models.FunctionConditionalFact)
    assert fact.args[2] == models.SourceRange(path, models.SourcePosition(2, 4, 13),
                                              models.SourcePosition(2, 14, 23))
    assert tests == (models.SourceLocation(path, 2, 4),)
    program = handle(CHAIN)
    first, second = native.control_flow_facts(program, "p"), native.control_flow_facts(program, "p")
    assert first == second and first[0][0] is not second[0][0]


# ---- deep inputs on worker threads

DEEP = [
    "def test_deep(a):\n    if a:\n        pass\n" + "    elif a:\n        pass\n" * 20_000,
    "def test_wide(a):\n    while " + " and ".join(["a"] * 100_000) + ":\n        pass\n",
    "@" + ".".join(["pytest"] + ["m"] * 50_000) + "('case', [])\ndef test_long(case):\n"
    "    x = " + ".".join(["test_case"] * 50_001) + "\n",
]


def test_deep_inputs_through_worker_threads():
    programs = native.parse_programs(DEEP, *V)
    assert all(program is not None for program in programs)
    assert native.extract_fact_rows([(p, ["control_flow", "test_functions"]) for p in programs]) == 6
    chain, wide, long = (native.control_flow_facts(p, "p")[0] for p in programs)
    assert len(chain) == 20_001 and len(wide) == 1 and long == ()
    tests = [native.test_function_facts(p, "p") for p in programs]
    assert [len(t[0].args[6]) for t in tests] == [20_001, 0, 0]
    assert tests[2][0].args[4] is None and tests[2][0].args[7] == ()
    assert all(native.evaluate_rule_call_facts(p, "p") == () for p in programs)


# ---- module bindings, seen through the case lists of parametrize dimensions


def pytest_rows(source, path="p.py"):
    return native.test_function_facts(handle(source), path)


def dimension_rows(source):
    """Per dimension of every test: (names, values location, case locations, dynamic)."""
    rows = []
    for fact in pytest_rows(source):
        for dimension in fact.args[7]:
            decorator, names, values, cases, dynamic = dimension.args
            rows.append((names, values and values.args[1:], [c.args[1:] for c in cases], dynamic))
    return rows


def rule_case_resolves(header, callee):
    source = f"{header}\n@pytest.mark.parametrize('case', [{callee}(1)])\ndef test_x(case):\n    pass\n"
    [(_, _, cases, dynamic)] = dimension_rows(source)
    assert bool(cases) != dynamic
    return bool(cases)


@pytest.mark.parametrize(
    "header, callee, resolves",
    [
        ("from vorlen import RuleCase", "RuleCase", True),
        ("from vorlen import RuleCase\nfrom vorlen import RuleCase", "RuleCase", True),
        ("from vorlen import RuleCase as RC", "RC", True),
        ("import vorlen", "vorlen.RuleCase", True),
        ("import vorlen as v", "v.RuleCase", True),
        ("import vorlen.cases as c", "c.RuleCase", False),
        ("import vorlen.cases", "vorlen.cases.RuleCase", False),
        ("from .local import RuleCase", "RuleCase", False),
        ("from vorlen import *", "RuleCase", False),
        ("if TYPE_CHECKING:\n    from vorlen import RuleCase", "RuleCase", False),
        ("try:\n    from vorlen import RuleCase\nexcept ImportError:\n    pass", "RuleCase", False),
        ("from vorlen import RuleCase\nclass RuleCase: pass", "RuleCase", False),
        ("import x as vorlen\nimport vorlen", "vorlen.RuleCase", False),
        ("from vorlen import RuleCase\nfrom other import RuleCase", "RuleCase", False),
        ("from vorlen import RuleCase\nimport RuleCase", "RuleCase", False),
        ("import vorlen\nfrom m import vorlen", "vorlen.RuleCase", False),
        ("from vorlen import RuleCase", "vorlen.RuleCase", False),
        ("import vorlen", "RuleCase", False),
    ],
)
def test_rule_case_resolution(header, callee, resolves):
    assert rule_case_resolves("import pytest\n" + header, callee) is resolves


HEAD = "import pytest\nfrom vorlen import RuleCase\n"


def marks(source, markers, after):
    """Locations of the markers, each searched from where the previous one was found."""
    found, at = [], source.index(after)
    for marker in markers:
        at = source.index(marker, at)
        found.append(point_at(source, at))
        at += 1
    return found


def point_at(source, offset):
    return source.count("\n", 0, offset) + 1, offset - (source.rfind("\n", 0, offset) + 1)


# (names, the marker of the values argument, markers of the case locations, dynamic)
@pytest.mark.parametrize(
    "before, decorator, after, expected",
    [
        ("", "'a, b ,, c', []", "", (("a", "b", "c"), "[]", [], False)),
        ("", "('a', 'b'), []", "", ((), "[]", [], False)),
        ("", "f'a', []", "", ((), "[]", [], False)),
        ("", "'\\x1ca\\u3000, b' 'b', []", "", (("a", "bb"), "[]", [], False)),
        ("", "'case', [RuleCase(1), other]", "", (("case",), "[", [], True)),
        ("", "'case', (RuleCase(1), RuleCase(2))", "", (("case",), "(R", ["RuleCase(1)", "RuleCase(2)"], False)),
        ("", "'case', make()", "", (("case",), "make", [], True)),
        ("", "'case', argvalues=[other]", "", (("case",), None, [], False)),
        ("", "'case'", "", (("case",), None, [], False)),
        ("CASES = [RuleCase(1), RuleCase(2)]\n", "'case', CASES", "",
         (("case",), "CASES)", ["RuleCase(1)", "RuleCase(2)"], False)),
        ("CASES: list = [RuleCase(1)]\n", "'case', CASES", "", (("case",), "CASES)", ["RuleCase(1)"], False)),
        ("", "'case', CASES", "CASES = [RuleCase(1)]\n", (("case",), "CASES)", [], True)),
        ("CASES = [RuleCase(1)]\nCASES = [RuleCase(2)]\n", "'case', CASES", "", (("case",), "CASES)", [], True)),
        ("from m import CASES\nCASES = [RuleCase(1)]\n", "'case', CASES", "", (("case",), "CASES)", [], True)),
        ("CASES = [RuleCase(1)]\n", "'case', CASES", "CASES += [other]\n", (("case",), "CASES)", [], True)),
        ("CASES = [RuleCase(1)]\nif x:\n    CASES = load()\n", "'case', CASES", "", (("case",), "CASES)", [], True)),
        ("CASES = [RuleCase(1)]\nfor CASES in x: pass\n", "'case', CASES", "", (("case",), "CASES)", [], True)),
        ("CASES = [RuleCase(1)]\n", "'case', CASES", "def CASES(): pass\n", (("case",), "CASES)", [], True)),
        ("CASES = [RuleCase(1)]\n", "'case', CASES", "class CASES: pass\n", (("case",), "CASES)", [], True)),
        ("CASES = [RuleCase(1)]\n(CASES := 2)\n", "'case', CASES", "", (("case",), "CASES)", [], True)),
        ("CASES = [RuleCase(1)]\nCASES: list\n", "'case', CASES", "", (("case",), "CASES)", ["RuleCase(1)"], False)),
        ("CASES = [RuleCase(1)]\ndef g(CASES=[x for CASES in y]):\n    CASES = 1\n", "'case', CASES", "",
         (("case",), "CASES)", ["RuleCase(1)"], False)),
    ],
)
def test_dimension_cases(before, decorator, after, expected):
    source = f"{HEAD}{before}@pytest.mark.parametrize({decorator})\ndef test_x(case):\n    pass\n{after}"
    names, values, cases, dynamic = expected
    anchor = "@pytest.mark.parametrize("
    values_location = values and marks(source, [values], anchor)[0]
    assert dimension_rows(source) == [(names, values_location, marks(source, cases, HEAD[-10:]), dynamic)]


def test_dimension_decorators_and_locations():
    source = HEAD + (
        "from pytest import mark\n"
        "@mark.parametrize('a', [])\n"
        "@pytest.mark.parametrize\n"
        "@ pytest.mark.parametrize('b', [])\n"
        "@pytest.mark.parametrize('c', [RuleCase()])\n"
        "def test_x(a, b, c):\n    pass\n"
    )
    path = pathlib.PurePath("t.py")
    [fact] = pytest_rows(source, path)
    assert fact.args[7] == (
        models.ParametrizeDimensionFact(models.SourceLocation(path, 6, 2), ("b",), models.SourceLocation(path, 6, 31),
                                        (), False),
        models.ParametrizeDimensionFact(models.SourceLocation(path, 7, 1), ("c",), models.SourceLocation(path, 7, 30),
                                        (models.SourceLocation(path, 7, 31),), False),
    )
    # The summary takes the first decorator called as pytest.mark.parametrize.
    assert fact.args[4].args[1] == "b"


# ---- pytest test functions


def test_test_function_selection_and_order():
    source = (
        "async def test_async(): pass\n"
        "def test(): pass\n"
        "def testx(): pass\n"
        "def test_(): pass\n"
        "class TestX:\n"
        "    def test_m(self, test_case: RuleCase, /, other, *, k): pass\n"
        "def test_outer(test_case: vorlen.RuleCase):\n"
        "    def test_inner(test_case: 'RuleCase'): pass\n"
        "def test_posonly(test_case: A, /): pass\n"
    )
    facts = pytest_rows(source)
    summary = [(f.args[0], f.args[1].args[1:], f.args[2], f.args[3]) for f in facts]
    assert summary == [
        ("test_", (4, 0), frozenset(), None),
        ("test_outer", (7, 0), frozenset({"test_case"}), None),
        ("test_posonly", (9, 0), frozenset(), None),
        ("test_m", (6, 4), frozenset({"other"}), None),
        ("test_inner", (8, 4), frozenset({"test_case"}), None),
        ("test_async", (1, 0), frozenset(), None),
    ]
    method = pytest_rows("class T:\n    def test_x(self, test_case: RuleCase): pass\n")[0]
    assert method.args[2:4] == (frozenset({"self", "test_case"}), "RuleCase")


def parametrize_of(decorator):
    source = f"{HEAD}@pytest.mark.parametrize({decorator})\ndef test_x(case):\n    pass\n"
    [fact] = pytest_rows(source)
    summary = fact.args[4]
    cases = [(c.args[0].args[1:], c.args[1], c.args[2]) for c in summary.args[7]]
    return source, summary.args[:7], cases


# The case rows are (marker of the case expression, constructor, is_dict).
@pytest.mark.parametrize(
    "decorator, flags, cases",
    [
        ("'case', [RuleCase(1), RuleCase(2)], ids=lambda case: case.description",
         (2, "case", True, True, False, True, False), [("RuleCase(1)", "RuleCase", False), ("RuleCase(2)", "RuleCase", False)]),
        ("'case', [], ids=lambda c: c.description", (2, "case", True, False, False, True, True), []),
        ("'case', [], ids=lambda case: case.name", (2, "case", True, False, False, True, True), []),
        ("'case', [], ids=lambda case: case.description()", (2, "case", True, False, False, True, True), []),
        ("'case', [], **extra", (2, "case", False, False, False, True, True), []),
        ("'case', [RuleCase(n) for n in names]", (2, "case", False, False, True, False, False),
         [("RuleCase(n)", "RuleCase", False)]),
        ("'case', {k: v for k in d}", (2, "case", False, False, True, False, False), [("k:", None, False)]),
        ("'case', (vorlen.RuleCase(n) for n in d)", (2, "case", False, False, True, False, False),
         [("vorlen.", None, False)]),
        ("'case', CASES, ids=names", (2, "case", True, False, False, False, False), []),
        ("'a' 'b', [{'x': 1}, (1, 2)]", (2, "ab", False, False, False, True, False),
         [("{", None, True), ("(1", None, False)]),
        ("('a', 'b')", (1, None, False, False, False, False, False), []),
    ],
)
def test_parametrize_summary(decorator, flags, cases):
    source, got_flags, got_cases = parametrize_of(decorator)
    locations = marks(source, [marker for marker, _, _ in cases], "@pytest")
    assert (got_flags, got_cases) == (flags, [(at, c, d) for at, (_, c, d) in zip(locations, cases)])


@pytest.mark.parametrize(
    "body, expected",
    [
        ("assert result == test_case.expected_value", True),
        ("test_case.expected_value = 1", True),
        ("x = test_case.data.expected_out", True),
        ("x = test_case.expected_x.y", True),
        ("x = test_case.expected", False),
        ("x = self.test_case.expected_x", False),
        ("x = test_case().expected_x", False),
        ("x = case.expected_x", False),
    ],
)
def test_reads_expected(body, expected):
    [fact] = pytest_rows(f"def test_x(test_case):\n    {body}\n")
    assert fact.args[5] is expected


def test_test_function_conversion_shapes():
    source = (
        "def helper():\n    if a: pass\n"
        "def test_plain(a, b=1):\n"
        "    if a:\n        pass\n"
        "    x = [y for y in b if y] if a else b\n"
        "    while a: pass\n"
    )
    path = object()
    [fact] = pytest_rows(source, path)
    assert fact == models.PytestFunctionFact(
        "test_plain", models.SourceLocation(path, 3, 0), frozenset({"a", "b"}), None, None, False,
        (models.SourceLocation(path, 4, 4), models.SourceLocation(path, 6, 8)), ())
    assert pytest_rows("x = 1\n") == ()
    program = handle(source)
    first, second = native.test_function_facts(program, "p"), native.test_function_facts(program, "p")
    assert first == second and first[0] is not second[0]


# ---- evaluate-rule calls

EVAL = "import pytest\nfrom vorlen import evaluate_rule, RuleCase\n"


def rule_calls(source, path="p.py"):
    rows = []
    for fact in native.evaluate_rule_call_facts(handle(source), path):
        a = fact.args
        plain = [x.args[1:] if isinstance(x, models.SourceLocation) else x for x in a[:8]]
        plain[5] = a[5] and a[5].args
        rows.append((*plain, a[8].value, [c.args[1:] for c in a[9]], a[10]))
    return rows


@pytest.mark.parametrize(
    "source, called",
    [
        ("def test_x():\n    from vorlen import evaluate_rule\n    evaluate_rule(rule=r)\n", False),
        ("from other import evaluate_rule\ndef test_x():\n    evaluate_rule(rule=r)\n", False),
        ("from vorlen import evaluate_rule\ndef test_x():\n    evaluate_rule(rule=r)\n", True),
        ("from vorlen import evaluate_rule as run\ndef test_x():\n    run(rule=r)\n", True),
        ("import vorlen\ndef test_x():\n    vorlen.evaluate_rule(rule=r)\n", True),
        ("import vorlen.testing\ndef test_x():\n    vorlen.evaluate_rule(rule=r)\n", True),
        ("import vorlen as v\ndef test_x():\n    v.evaluate_rule(rule=r)\n", True),
        ("import vorlen.testing as v\ndef test_x():\n    v.evaluate_rule(rule=r)\n", False),
        ("import vorlen\ndef test_x(vorlen):\n    vorlen.evaluate_rule(rule=r)\n", False),
        ("from vorlen import evaluate_rule\ndef test_x():\n    evaluate_rule = f\n    evaluate_rule(rule=r)\n", False),
        ("from vorlen import evaluate_rule\nevaluate_rule(rule=r)\n", True),
        # Only a test function's own bindings hide the imported name.
        ("from vorlen import evaluate_rule\ndef run(evaluate_rule):\n    evaluate_rule(rule=r)\n", True),
    ],
)
def test_evaluate_rule_call_import_forms(source, called):
    assert bool(rule_calls(source)) is called


def test_case_forms():
    source = EVAL + (
        "CASES = [RuleCase(1)]\n"
        "@pytest.mark.parametrize('case', [RuleCase(1), RuleCase(2)])\n"
        "@pytest.mark.parametrize('case, other', [])\n"
        "def test_forms(case, pair, other):\n"
        "    evaluate_rule(rule=rules.ALWAYS)\n"
        "    evaluate_rule(rule=r, test_case=RuleCase(3))\n"
        "    evaluate_rule(rule=r, test_case=case)\n"
        "    evaluate_rule(rule=r, test_case=other)\n"
        "    c = make()\n"
        "    evaluate_rule(rule=r, test_case=c)\n"
        "    evaluate_rule(rule=r, test_case=CASES[0])\n"
        "    evaluate_rule(rule=make_rule(), test_case=make_case())\n"
        "    evaluate_rule(rule=r, test_case=CASES)\n"
        "    evaluate_rule(rule=r, test_case=self.case)\n"
        "    def inner(case):\n"
        "        evaluate_rule(rule=r, test_case=case)\n"
        "def test_unparametrized(case):\n"
        "    evaluate_rule(rule=r, test_case=case)\n"
    )
    rows = rule_calls(source)
    forms = [(row[7], row[8], row[9], row[10]) for row in rows]
    case_line = source.count("\n", 0, source.index("@pytest")) + 1
    assert forms == [
        (None, "missing", [], True),
        (loc(source, "RuleCase(3)"), "literal", [loc(source, "RuleCase(3)")], False),
        (loc(source, "case)", after="test_case=case"), "parameter", [(case_line, 34), (case_line, 47)], False),
        (loc(source, "other)", after="test_case=other"), "parameter", [], True),
        (loc(source, "c)"), "local", [], True),
        (loc(source, "CASES[0]"), "dynamic", [], True),
        (loc(source, "make_case"), "dynamic", [], True),
        (loc(source, "CASES)", after="test_case=CASES)"), "dynamic", [], True),
        (loc(source, "self.case"), "dynamic", [], True),
        (loc(source, "case)", after="):\n    evaluate_rule(rule=r, test_case=c"),
         "parameter", [], True),
        (loc(source, "case)", after="        evaluate_rule"), "dynamic", [], True),
    ]
    assert [row[1] for row in rows] == ["test_forms"] * 9 + ["test_unparametrized", None]
    assert rows[0][3:6] == (("rules", "ALWAYS"), loc(source, "rules.ALWAYS"), None)
    assert rows[0][6] is None
    assert rows[6][3:5] == (None, loc(source, "make_rule"))
    assert rows[8][6] == ("self", "case")


def test_enclosing_test_function():
    source = "from vorlen import evaluate_rule\n" + (
        "def test_(): evaluate_rule()\n"
        "def test(): evaluate_rule()\n"
        "def testx(): evaluate_rule()\n"
        "class TestX:\n"
        "    evaluate_rule()\n"
        "    @staticmethod\n"
        "    def test_y(): evaluate_rule()\n"
        "async def test_z(): f(lambda: evaluate_rule())\n"
    )
    rows = rule_calls(source)
    assert [(row[0], row[1], row[2]) for row in rows] == [
        (loc(source, "evaluate_rule()", after="test_()"), "test_", (2, 0)),
        (loc(source, "evaluate_rule()", after="test()"), None, None),
        (loc(source, "evaluate_rule()", after="testx"), None, None),
        (loc(source, "evaluate_rule()", after="class"), None, None),
        (loc(source, "evaluate_rule()", after="test_y"), "test_y", loc(source, "def test_y")),
        (loc(source, "evaluate_rule()", after="lambda"), None, None),
    ]


@pytest.mark.parametrize(
    "header, rule, reference",
    [
        ("from rules import ALWAYS", "ALWAYS", ("rules", "ALWAYS")),
        ("import a.b.c", "a.b.c.X", ("a.b.c", "X")),
        ("import os\nimport os.path", "os.path.join", ("os.path", "join")),
        ("import vorlen as s", "s.x.RuleCase", ("vorlen.x", "RuleCase")),
        ("import a.b as c", "c.X", ("a.b", "X")),
        ("from a import b", "b.X", None),
        ("import a", "a", None),
        ("import x as a\nimport a", "a.X", None),
        ("X = 1", "X", None),
    ],
)
def test_rule_reference(header, rule, reference):
    source = f"{header}\nfrom vorlen import evaluate_rule\ndef test_x():\n    evaluate_rule(rule={rule})\n"
    [row] = rule_calls(source)
    assert row[3] == tuple(rule.split(".")) and row[5] == reference


def test_evaluate_rule_call_conversion(monkeypatch):
    path = pathlib.PurePath("t.py")
    program = handle("from vorlen import evaluate_rule, RuleCase\nevaluate_rule()\n"
                     "def test_x():\n    evaluate_rule(rule=r, test_case=RuleCase())\n")
    bare, literal = native.evaluate_rule_call_facts(program, path)
    assert bare == models.EvaluateRuleCallFact(models.SourceLocation(path, 2, 0), None, None, None, None, None, None,
                                               None, types.RuleCaseForm.MISSING, (), True)
    assert literal.args[9] == (literal.args[7],) and literal.args[10] is False
    again = native.evaluate_rule_call_facts(program, path)
    assert again == (bare, literal) and again[0] is not bare

    class Narrow(__import__("enum").Enum):
        LITERAL = "literal"

    monkeypatch.setattr(types, "RuleCaseForm", Narrow)
    with pytest.raises(ValueError):
        native.evaluate_rule_call_facts(program, path)
    monkeypatch.setitem(sys.modules, "vorlen.analysis.models", None)
    for function in (native.evaluate_rule_call_facts, native.test_function_facts, native.control_flow_facts):
        with pytest.raises(ImportError):
            function(handle("x = 1\n"), path)
