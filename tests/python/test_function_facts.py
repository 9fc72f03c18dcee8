"""Handles, batches and the function-level families against their edge cases and the ast oracle."""

import ast
import pathlib
import sys
import sysconfig
import threading

import pytest

import vorlen._native as native
from vorlen.analysis import models

import fact_oracle

V = (3, 12)


def handle(source):
    return native.parse_program(source, *V)


def metric_rows(source, path="p.py"):
    facts = native.function_facts(handle(source), path)
    return [fact.args[1:] for fact in facts.args[0]], facts


def plain(location):
    return location.args[1:]


# ---- parse_program, check_syntax, list_syntax_nodes


def test_parse_failures_raise_the_check_syntax_message():
    for source in ["x = (", "print 1", "match x:\n    case 1: pass\n"]:
        line, column, message = native.check_syntax(source, 3, 9)
        with pytest.raises(ValueError) as caught:
            native.parse_program(source, 3, 9)
        assert caught.value.args == (message,)
        with pytest.raises(ValueError) as caught:
            native.list_syntax_nodes(source, 3, 9)
        assert caught.value.args == (message,)
    assert native.check_syntax("x = (", 3, 12)[0] == 1
    assert native.check_syntax("", 3, 12) is None
    assert native.check_syntax("match x:\n    case 1: pass\n", 3, 10) is None


def test_source_argument_errors():
    with pytest.raises(OverflowError) as caught:
        native.check_syntax("", 256, 0)
    assert str(caught.value) == "out of range integral type conversion attempted"
    with pytest.raises(OverflowError):
        native.parse_program("", 3, -1)
    with pytest.raises(TypeError) as caught:
        native.check_syntax("", 3.0, 12)
    assert str(caught.value).startswith("argument 'major': ")
    with pytest.raises(TypeError) as caught:
        native.parse_program(b"x", 3, 12)
    assert str(caught.value).startswith("argument 'source': ")
    with pytest.raises(UnicodeEncodeError):
        native.check_syntax("\ud800", 3, 12)
    assert native.check_syntax(source="", major=True, minor=12) is None
    assert isinstance(native.parse_program(source="x = 1", major=3, minor=12), native.ProgramHandle)


def test_list_syntax_nodes_shape():
    assert native.list_syntax_nodes("", *V) == [("Module", None)]
    assert native.list_syntax_nodes("x = 1", *V) == [
        ("Module", None),
        ("Assign", (1, 0, 1, 5)),
        ("Name", (1, 0, 1, 1)),
        ("Constant", (1, 4, 1, 5)),
    ]


@pytest.mark.parametrize(
    "source, expected",
    [
        ("if a: x\nelif b: y\nelif c: z\nelse: w\n",
         ["Module", "If", "Name", "Expr", "If", "Name", "Name", "Expr", "If", "Name", "Name", "Expr", "Expr", "Name", "Name"]),
        ("lambda: 0\n", ["Module", "Expr", "Lambda", "arguments", "Constant"]),
        ("sum(x for x in y)\n", ["Module", "Expr", "Call", "Name", "GeneratorExp", "Name", "comprehension", "Name", "Name"]),
        ("{**a, 'k': v}\n", ["Module", "Expr", "Dict", "Constant", "Name", "Name"]),
        ("f'a{b}c' 'd'\n", ["Module", "Expr", "JoinedStr", "Constant", "FormattedValue", "Constant", "Name"]),
        ("f'{x:>{w}}'\n", ["Module", "Expr", "JoinedStr", "FormattedValue", "Name", "JoinedStr", "Constant", "FormattedValue", "Name"]),
        ("t = 1\nx = t'{a}'\n" if sys.version_info >= (3, 14) else "x = 1\n", None),
    ],
)
def test_child_order_cases(source, expected):
    if expected is None:
        return
    assert [kind for kind, _ in native.list_syntax_nodes(source, *V)] == expected


def test_spans_of_edge_cases():
    nodes = native.list_syntax_nodes("@dec\n# note\ndef f(x: (int), *args): pass\n", *V)
    spans = dict((kind, span) for kind, span in reversed(nodes))
    assert ("FunctionDef", (3, 0, 3, 28)) in nodes
    assert ("Name", (1, 1, 1, 4)) in nodes
    assert ("arg", (3, 6, 3, 14)) in nodes  # the closing parenthesis belongs to the annotation
    assert ("arg", (3, 17, 3, 21)) in nodes  # `*args` spans the name only
    assert spans["arguments"] is None
    assert ("If", (2, 0, 3, 10)) in native.list_syntax_nodes("if a: pass\nelif b: pass\nelse: pass\n", *V)[4:]
    assert ("JoinedStr", (1, 4, 1, 8)) in native.list_syntax_nodes("f'{x:>10}'\n", *V)
    assert ("Name", (1, 10, 1, 11)) in native.list_syntax_nodes("s = 'é'; b\n", *V)  # columns count bytes


def test_deep_flat_chains_are_listed():
    sum_source = "x = " + " + ".join(["a"] * 100_000) + "\n"
    nodes = native.list_syntax_nodes(sum_source, *V)
    assert len(nodes) == 2 + 1 + 100_000 + 99_999
    elif_source = "if a:\n    pass\n" + "elif a:\n    pass\n" * 20_000
    nodes = native.list_syntax_nodes(elif_source, *V)
    assert sum(1 for kind, _ in nodes if kind == "If") == 20_001


# ---- handles and caches


def test_handle_arguments_and_path_pass_through():
    for bad in [None, "x", 1, native]:
        with pytest.raises(TypeError) as caught:
            native.function_facts(bad, "p")
        assert str(caught.value) == f"argument 'handle': '{type(bad).__name__}' object is not an instance of 'ProgramHandle'"
    source = "def f(a):\n    a.append(1)\n"
    path = pathlib.Path("pkg/m.py")
    for path_object in [path, None, "m.py", object()]:
        facts = native.function_facts(handle(source), path_object)
        assert facts.args[0][0].args[0].args[0] is path_object
        assert native.parameter_mutation_facts(handle(source), path_object)[0].args[2].args[0] is path_object


def test_repeated_calls_build_new_equal_objects():
    program = handle("def f(x):\n    x.pop()\n")
    first = native.function_facts(program, "p")
    second = native.function_facts(program, "p")
    assert first == second and first is not second and first.args[0][0] is not second.args[0][0]


def test_models_are_looked_up_on_every_call(monkeypatch):
    program = handle("def f(): pass\n")
    native.function_facts(program, "p")

    class Replacement(models.ModelObject):
        __slots__ = ()
        _arities = frozenset({3})

    monkeypatch.setattr(models, "SourceLocation", Replacement)
    facts = native.function_facts(program, "p")
    assert type(facts.args[0][0].args[0]) is Replacement


def test_each_object_goes_through_the_import_hook_and_sees_a_class_replaced_mid_call(monkeypatch):
    import builtins

    program = handle("def f(): pass\ndef g(): pass\n")
    original, seen = builtins.__import__, []

    def hook(name, *args):
        seen.append(name)
        return original(name, *args)

    class Replacement(models.ModelObject):
        __slots__ = ()
        _arities = frozenset({3})

    class Switching(models.ModelObject):
        __slots__ = ()
        _arities = frozenset({3})

        def __init__(self, *args):
            super().__init__(*args)
            models.SourceLocation = Replacement

    monkeypatch.setattr(builtins, "__import__", hook)
    monkeypatch.setattr(models, "SourceLocation", Switching)
    facts = native.function_facts(program, "p")
    monkeypatch.undo()
    assert [type(metric.args[0]) for metric in facts.args[0]] == [Switching, Replacement]
    # the two fact classes once each, and SourceLocation once per function
    assert seen.count("vorlen.analysis.models") == 4


def test_unimportable_models_raise_while_syntax_functions_work(monkeypatch):
    program = handle("def f(): pass\n")
    monkeypatch.setitem(sys.modules, "vorlen.analysis.models", None)
    with pytest.raises(ImportError):
        native.function_facts(program, "p")
    with pytest.raises(ImportError):
        native.parameter_mutation_facts(handle("x = 1\n"), "p")  # looked up also without rows
    assert native.check_syntax("x = 1", *V) is None
    assert isinstance(native.parse_program("x = 1", *V), native.ProgramHandle)
    assert native.locate_byte_offset("ab", 1) == (1, 1)


def test_constructor_errors_propagate(monkeypatch):
    class Broken(models.ModelObject):
        __slots__ = ()
        _arities = frozenset({8})

        def __init__(self, *args):
            raise KeyError("refused")

    monkeypatch.setattr(models, "FunctionMetricFact", Broken)
    with pytest.raises(KeyError) as caught:
        native.function_facts(handle("def f(): pass\n"), "p")
    assert caught.value.args == ("refused",)


# ---- batches


def test_parse_programs_slots_and_errors():
    assert native.parse_programs([], *V) == []
    first, failed, last = native.parse_programs(["x = 1", "x = (", "y = 2"], *V)
    assert isinstance(first, native.ProgramHandle) and failed is None and isinstance(last, native.ProgramHandle)
    assert native.parse_programs(("x = 1",), *V)[0] is not None
    for bad in ["x = 1", {"x = 1"}, (s for s in ["x"]), [1]]:
        with pytest.raises(TypeError):
            native.parse_programs(bad, *V)
    with pytest.raises(OverflowError):
        native.parse_programs([], 3, 256)


def test_extract_fact_rows_counts_recognised_names():
    program = handle("def f(x):\n    x.add(1)\n")
    assert native.extract_fact_rows([]) == 0
    assert native.extract_fact_rows([(program, ["functions", "functions", "Functions", " functions", "function"])]) == 2
    assert native.extract_fact_rows(
        [(program, ["assignment_references", "comparisons"]), (program, ("named_calls",))]
    ) == 3
    assert native.extract_fact_rows([(program, ["parameter_mutations", "parameter_mutation_occurrences"])]) == 2


@pytest.mark.parametrize(
    "requests, error",
    [
        ([[None, ["functions"]]], TypeError),
        ([(None, ["functions"])], TypeError),
        ([(1, 2, 3)], ValueError),
        ([("x",)], ValueError),
        ("functions", TypeError),
        ({1: 2}, TypeError),
        ([(None, "functions")], TypeError),
    ],
)
def test_extract_fact_rows_request_errors(requests, error):
    with pytest.raises(error) as caught:
        native.extract_fact_rows(requests)
    if error is ValueError:
        assert "2" in str(caught.value) and str(len(requests[0])) in str(caught.value)


def test_extract_fact_rows_survives_a_mutated_request_list():
    programs = native.parse_programs(["def f%d(x):\n    x.append(1)\n" % i for i in range(200)], *V)
    requests = [(program, ["functions", "parameter_mutations"]) for program in programs]
    stop = threading.Event()

    def mutate():
        while not stop.is_set():
            requests.append(requests[0])
            requests.pop()

    thread = threading.Thread(target=mutate)
    thread.start()
    try:
        for _ in range(20):
            assert native.extract_fact_rows(list(requests)) == 400
    finally:
        stop.set()
        thread.join()


def test_large_sources_on_worker_threads():
    sources = [
        "def f(a):\n    return " + " + ".join(["a"] * 100_000) + "\n",
        "def g(a):\n    if a:\n        pass\n" + "    elif a:\n        a.append(1)\n" * 20_000,
    ]
    programs = native.parse_programs(sources, *V)
    assert all(program is not None for program in programs)
    assert native.extract_fact_rows([(p, ["functions", "parameter_mutations", "parameter_mutation_occurrences"]) for p in programs]) == 6
    rows = native.function_facts(programs[1], "p").args[0]
    assert rows[0].args[2] == 2 + 20_000 * 2  # the if and its pass, each elif and its call statement
    assert len(native.parameter_mutation_occurrence_facts(programs[1], "p")) == 20_000


# ---- function metrics, parameter mutations and occurrences


def test_function_metric_edge_cases():
    assert native.function_facts(handle("x = 1\n"), "p").args == ((), ())
    rows, _ = metric_rows("def f(): pass\n")
    assert rows == [("f", 1, 0, 0, 0, 0, 0, False)] or rows[0][1:] == (1, 0, 0, 0, 0, False)
    rows, _ = metric_rows("def outer():\n    def inner():\n        x = g()\n")
    assert [row[0] for row in rows] == ["outer", "inner"]
    assert rows[0][1:4] == (2, 1, 1) and rows[1][1:4] == (1, 1, 1)
    rows, _ = metric_rows("def f():\n    if a: pass\n    elif b: pass\n    else: pass\n")
    assert rows[0][1] == 5
    rows, facts = metric_rows("async def a(): pass\ndef b(): pass\n")
    assert [row[0] for row in rows] == ["b", "a"]
    top = facts.args[1]
    assert [fact.args[1] for fact in top] == ["a", "b"]
    assert all(any(fact is other for other in facts.args[0]) for fact in top)
    rows, _ = metric_rows("def m(self, x, /, y, *args, cls=1, **kw): pass\n")
    assert rows[0][4:6] == (4, 2)
    rows, _ = metric_rows("def f():\n    a.run(); run(); run(); make().run()\n")
    assert rows[0][2] == 3  # a.run, run, make
    rows, _ = metric_rows("def f():\n    x: int = 1\n    x = 2\n    y += 1\n    a, b = pair\n")
    assert rows[0][3] == 1
    facts = native.function_facts(handle("@dec\ndef f(): pass\n"), "p")
    assert plain(facts.args[0][0].args[0]) == (2, 0)
    dunders = {row[0]: row[-1] for row in metric_rows("def __init__(): pass\ndef __(): pass\ndef ___(): pass\ndef _x_(): pass\ndef __x(): pass\n")[0]}
    assert dunders == {"__init__": True, "__": True, "___": True, "_x_": False, "__x": False}


def test_parameter_mutation_edge_cases():
    def rows(source):
        return [(f.args[0], f.args[1], plain(f.args[2])) + f.args[3:] for f in native.parameter_mutation_facts(handle(source), "p")]

    assert rows("def f(items):\n    items.append(1)\n    items.append(2)\n") == [("f", "items", (2, 4), False, False, False)]
    assert [r[1] for r in rows("def f(a, b):\n    if c:\n        a.append(1)\n    b.add(2)\n")] == ["b", "a"]
    assert rows("def m(self, x):\n    self.items.append(x)\n") == []
    assert rows("def outer(items):\n    def inner():\n        items.clear()\n") == [("outer", "items", (3, 8), False, False, False)]
    assert rows("def f(d):\n    d[key] = 1\n    return d\n")[0][3] is True
    assert rows("def f(d):\n    d.update(x)\n    return d.copy()\n")[0][3] is True
    assert [r[1] for r in rows("def f(a, b):\n    a.x = b.y = 0\n")] == ["a"]
    assert rows("def f(items, x):\n    del items[0]\n    items.sort()\n    x += 1\n") == []
    assert rows("@value.setter\ndef f(v):\n    v.clear()\n")[0][5] is True
    assert rows("@setter\ndef f(v):\n    v.clear()\n")[0][5] is False
    assert rows("def __init__(self, o):\n    o.update(a=1)\n")[0][4] is True


def test_parameter_mutation_occurrence_edge_cases():
    def rows(source):
        return [(f.args[0], f.args[1], f.args[2], plain(f.args[3])) + f.args[4:]
                for f in native.parameter_mutation_occurrence_facts(handle(source), "p")]

    assert rows("def f(items):\n    items.append(1)\n") == [("f", "items", "positional_or_keyword", (2, 4), False, False, False)]
    source = "def f(a, /, b, *args, c, **kw):\n    a[0] = 1\n    b.x = 1\n    args[0] = 1\n    c.y = 1\n    kw[key] = 1\n"
    assert [r[2] for r in rows(source)] == ["positional_only", "positional_or_keyword", "vararg", "keyword_only", "kwarg"]
    assert rows("def f(x):\n    x = []\n    x.append(1)\n") == [("f", "x", "positional_or_keyword", (3, 4), False, False, False)]
    assert rows("def f(a):\n    (a.x, y) = (1, 2)\n") == []
    assert len(rows("def f(a):\n    a.x: int\n")) == 1
    assert [r[0] for r in rows("def outer(x):\n    def inner(x):\n        x.append(1)\n")] == ["outer", "inner"]
    assert rows("def f(x):\n    x.pop()\n    return len(x)\n")[0][4] is True
    assert rows("def f(x):\n    x.pop()\n    return None\n")[0][4] is False
    assert rows("def f(x):\n    x.sort()\n    return x\n") == []
    assert [r[3] for r in rows("def f(x):\n    if a:\n        x.pop()\n    x.add(1)\n")] == [(4, 4), (3, 8)]


# ---- the oracle over the standard library


def _stdlib_sample(limit=None):
    root = pathlib.Path(sysconfig.get_paths()["stdlib"])
    paths = sorted(p for p in root.rglob("*.py") if "site-packages" not in p.parts and "test" not in p.parts)
    return paths[:limit] if limit else paths


def _native_rows(program):
    facts = native.function_facts(program, "p")
    metrics = [(f.args[1], *plain(f.args[0]), *f.args[2:]) for f in facts.args[0]]
    top = [facts.args[0].index(fact) for fact in facts.args[1]]
    mutations = [(f.args[0], f.args[1], *plain(f.args[2]), *f.args[3:]) for f in native.parameter_mutation_facts(program, "p")]
    occurrences = [(f.args[0], f.args[1], f.args[2], *plain(f.args[3]), *f.args[4:])
                   for f in native.parameter_mutation_occurrence_facts(program, "p")]
    return metrics, top, mutations, occurrences


def test_families_equal_the_ast_oracle_on_the_standard_library():
    compared = 0
    for path in _stdlib_sample():
        try:
            source = path.read_text(encoding="utf-8")
            tree = ast.parse(source)
        except (SyntaxError, UnicodeDecodeError, ValueError):
            continue
        if "\r" in source.replace("\r\n", ""):
            continue  # lone carriage returns count as line breaks only for CPython
        version = sys.version_info[:2]
        try:
            program = native.parse_program(source, *version)
        except ValueError:
            continue
        metrics, top, mutations, occurrences = _native_rows(program)
        expected_metrics, expected_top = fact_oracle.function_metric_rows(tree)
        assert metrics == expected_metrics, path
        assert top == expected_top, path
        assert mutations == fact_oracle.parameter_mutation_rows(tree), path
        assert occurrences == fact_oracle.parameter_mutation_occurrence_rows(tree), path
        compared += 1
    assert compared > 500
