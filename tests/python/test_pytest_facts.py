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
    "@" + ".".join(["pytest"] + ["m"] * 50_000) + "('case', [])\ndef test_long(case):\n    pass\n",
]


def test_deep_inputs_through_worker_threads():
    programs = native.parse_programs(DEEP, *V)
    assert all(program is not None for program in programs)
    assert native.extract_fact_rows([(p, ["control_flow", "test_functions"]) for p in programs]) == 6
    chain, wide, long = (native.control_flow_facts(p, "p")[0] for p in programs)
    assert len(chain) == 20_001 and len(wide) == 1 and long == ()
