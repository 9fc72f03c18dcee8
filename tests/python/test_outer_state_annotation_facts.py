"""Outer-state mutations and missing annotations: edge cases, conversions, deep inputs and the ast oracle."""

import ast
import importlib.util
import pathlib
import sys

import pytest

import vorlen._native as native
from vorlen.analysis import models

V = (3, 12)
_ORACLE_PATH = pathlib.Path(__file__).resolve().parents[1] / "differential/facts_oracle/families/outer_state_annotations.py"
_spec = importlib.util.spec_from_file_location("outer_state_annotations_oracle", _ORACLE_PATH)
oracle = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(oracle)


def handle(source):
    return native.parse_program(source, *V)


def mutated_texts(source):
    """The source text of every reported range, in row order; checks the oracle agrees."""
    facts = native.outer_state_mutation_facts(handle(source), "p")
    assert facts == oracle.outer_state_mutations(ast.parse(source), source, "p")
    data = source.encode()
    return [data[f.args[0].args[1].args[2]:f.args[0].args[2].args[2]].decode() for f in facts]


def annotation_rows(source):
    """The five lists as plain tuples; checks the oracle agrees."""
    facts = native.annotation_facts(handle(source), "p")
    assert facts == oracle.annotation_facts(ast.parse(source), "p")
    lists = [[(f.args[0], *f.args[1].args[1:], *f.args[2:]) for f in group] for group in facts.args]
    return dict(zip(["parameters", "returns", "locals", "module", "class"], lists))


# ---- outer-state mutations

OUTER_CASES = [
    # statements at module level or directly in a class body are never reported
    ("CACHE = {}\nCACHE['k'] = 1\nclass C:\n    CACHE['x'] = 1\n    CACHE.update(x)\n", []),
    ("def f():\n    class C:\n        CACHE['x'] = 1\nCACHE = {}\n", []),
    ("counter = 0\ndef bump():\n    global counter\n    counter += 1\n", ["counter"]),
    ("counter = 0\ndef bump():\n    counter += 1\n", []),
    ("def f():\n    global CACHE\n    CACHE.x = 1\n", ["CACHE.x"]),  # declared global, bound nowhere
    ("items = []\ndef add(x):\n    items.append(x)\n", ["items.append(x)"]),
    ("items = []\ndef add(items):\n    items.append(1)\n", []),
    ("items = []\ndef add(*, items):\n    items.append(1)\n", []),
    ("items = []\nadd = lambda items: items.append(1)\n", []),
    # module-level imports are no module names; imports in an enclosing function bind
    ("import os\ndef f():\n    os.environ['A'] = '1'\n", []),
    ("def outer():\n    import os\n    def f():\n        os.environ['A'] = '1'\n", ["os.environ['A']"]),
    ("def outer():\n    from os import environ as env\n    def f():\n        env.pop('A')\n", ["env.pop('A')"]),
    ("CACHE = {}\ndef f():\n    CACHE['k'] = 1\n", ["CACHE['k']"]),
    ("CACHE = {}\ndef f():\n    CACHE = {}\n    CACHE['k'] = 1\n", []),
    ("CACHE = {}\ndef f():\n    a = CACHE['k'] = 1\n", ["CACHE['k']"]),
    ("CACHE = {}\ndef f():\n    CACHE['k'], x = 1, 2\n", []),
    ("CACHE = {}\ndef f():\n    make().x = 1\n    CACHE.get('k').x = 1\n", []),
    ("def outer():\n    count = 0\n    def inner():\n        nonlocal count\n        count += 1\n", ["count"]),
    ("def outer():\n    items = []\n    def inner():\n        items.append(1)\n", ["items.append(1)"]),
    ("def outer():\n    items = []\n    class C:\n        def m(self):\n            items.append(1)\n", ["items.append(1)"]),
    ("class C:\n    items = []\n    def m(self):\n        items.append(1)\n", []),
    ("items = []\nclass C:\n    items = []\n    def m(self):\n        items.append(1)\n", ["items.append(1)"]),
    ("items = []\nf = lambda: items.append(1)\n", ["items.append(1)"]),
    ("items = []\nf = lambda x=items.append(1): x\n", []),
    # comprehension targets, also of a bare generator argument
    ("x = []\ndef f():\n    [x.append(1) for x in groups]\n", []),
    ("x = []\ndef f():\n    any(x.append(1) for x in groups)\n", []),
    ("x = []\ndef f():\n    any((x.append(1) for x in groups))\n", []),
    ("x = []\ndef f():\n    {k: x.append(1) for k, (x, y) in pairs}\n", []),
    ("x = []\ndef f():\n    [x.append(1) for y in groups]\n", ["x.append(1)"]),
    # an annotation without a value stores nothing
    ("CACHE = {}\ndef f():\n    CACHE['k']: int\n", []),
    ("CACHE = {}\ndef f():\n    CACHE['k']: int = 1\n", ["CACHE['k']"]),
    # decorators, defaults and annotations of a nested function are not handed on to the outer one
    ("items = []\ndef outer():\n    @register(items.append(1))\n    def inner():\n        pass\n", []),
    ("items = []\ndef outer():\n    def inner(x=items.append(1)) -> items.pop():\n        pass\n", []),
    ("def f():\n    global n\n    (n := 1)\n", ["n"]),
    ("def f():\n    global n\n    del n\n", ["n"]),
    ("CACHE = {}\ndef f():\n    del CACHE['k']\n", ["CACHE['k']"]),
    ("def f():\n    nonlocal_ = 1\n    del nonlocal_\n", []),
    # grouped by candidate kind, each group breadth-first; duplicates kept
    ("CACHE = {}\ndef f():\n    CACHE.update(x)\n    CACHE['a'] = 1\n", ["CACHE['a']", "CACHE.update(x)"]),
    ("S = {}\ndef f():\n    global g\n    S.add(1)\n    del S['d']\n    (g := 1)\n    S['a'] += 1\n    S['b']: int = 1\n    S['c'] = 1\n",
     ["S['c']", "S['b']", "S['a']", "g", "S['d']", "S.add(1)"]),
    ("S = {}\ndef f():\n    if x:\n        S['deep'] = 1\n    S['shallow'] = 1\n", ["S['shallow']", "S['deep']"]),
    ("CACHE = {}\ndef f():\n    CACHE['k'] = 1\n    CACHE['k'] = 1\n", ["CACHE['k']", "CACHE['k']"]),
    ("class C:\n    def m(self, k, v):\n        self.items[k] = v\n", []),
    ("self = None\ndef f():\n    self.items[k] = v\n", ["self.items[k]"]),
    ("items = []\ndef f():\n    try:\n        pass\n    except E as items:\n        items.append(1)\n", []),
    ("items = []\ndef f():\n    for items in x:\n        items.append(1)\n", []),
    ("items = []\ndef f():\n    match v:\n        case [*items]:\n            items.append(1)\n", ["items.append(1)"]),
    ("type Alias = int\ndef f():\n    Alias.x = 1\n", ["Alias.x"]),
]


@pytest.mark.parametrize("source, expected", OUTER_CASES)
def test_outer_state_mutation_cases(source, expected):
    assert mutated_texts(source) == expected


@pytest.mark.parametrize("source", [s for s, _ in OUTER_CASES if "global" not in s and "nonlocal " not in s])
def test_modules_without_declarations_give_the_rows_of_the_full_resolution(source):
    # A global statement anywhere turns off the shortcut for bare-name candidates.
    declared = source + "def _declares():\n    global _unused\n"
    assert native.outer_state_mutation_facts(handle(source), "p") == \
        native.outer_state_mutation_facts(handle(declared), "p")


def test_outer_state_mutation_objects():
    source = "s = 'é'\nitems = []\ndef f():\n    items.append(\n        'é')\n"
    (fact,) = native.outer_state_mutation_facts(handle(source), "p")
    start = len("s = 'é'\nitems = []\ndef f():\n    ".encode())
    end = len(source.encode()) - 1
    assert fact == models.OuterStateMutationFact(
        models.SourceRange("p", models.SourcePosition(4, 4, start), models.SourcePosition(5, 13, end)))
    assert native.outer_state_mutation_facts(handle("x = 1\n"), "p") == ()


# ---- missing annotations

ANNOTATION_CASES = [
    ("def f(a, b: int) -> None: ...\n", {"parameters": [("a", 1, 6)]}),
    ("def f(): ...\n", {"returns": [("f", 1, 0)]}),
    ("@dec\n@other(1)\ndef f(): ...\n", {"returns": [("f", 3, 0)]}),
    ("@dec\nasync def f() -> int: ...\n", {}),
    ("class C:\n    def m(self, x) -> None: ...\n", {"parameters": [("x", 2, 16)]}),
    ("def m(self) -> None: ...\n", {"parameters": [("self", 1, 6)]}),
    ("class C:\n    def m(x, self) -> None: ...\n", {"parameters": [("x", 2, 10), ("self", 2, 13)]}),
    ("class C:\n    def m(cls, /, a) -> None: ...\n", {"parameters": [("a", 2, 18)]}),
    ("class C:\n    def m(self) -> None:\n        def inner(self) -> None: ...\n", {}),
    ("class C:\n    def m(cls, *args, key, **kw) -> None: ...\n",
     {"parameters": [("key", 2, 22), ("args", 2, 16), ("kw", 2, 29)]}),
    # the first unannotated assignment wins; an annotation suppresses only what follows it
    ("def f() -> None:\n    x = 1\n    x = 2\n", {"locals": [("x", 2, 4, True)]}),
    ("def f() -> None:\n    x: int = 0\n    x = 1\n", {}),
    ("def f() -> None:\n    x = 1\n    x: int = 2\n", {"locals": [("x", 2, 4, True)]}),
    ("def f() -> None:\n    x += 1\n    x = 1\n", {"locals": [("x", 2, 4, False)]}),
    ("def f(x) -> None:\n    x = 1\n", {"parameters": [("x", 1, 6)], "locals": [("x", 2, 4, True)]}),
    ("def f(x: int) -> None:\n    x = 1\n", {}),
    ("def f(self) -> None:\n    self = 1\n", {"parameters": [("self", 1, 6)]}),
    ("def f(cls) -> None:\n    cls = 1\n", {"parameters": [("cls", 1, 6)]}),
    ("def f() -> None:\n    a = b = 3\n", {"locals": [("a", 2, 4, False), ("b", 2, 8, False)]}),
    ("def f() -> None:\n    _ = g()\n    x, y = g()\n    [z] = g()\n    o.a = 1\n    for i in x: pass\n    with a as b: pass\n", {}),
    ("def f() -> None:\n    k = lambda: 0\n", {"locals": [("k", 2, 4, False)]}),
    # every block that holds statements is walked, depth-first
    ("def f() -> None:\n    try:\n        a = 1\n    except E as e:\n        b = 1\n    else:\n        c = 1\n"
     "    finally:\n        d = 1\n    match v:\n        case 1:\n            m = 1\n    if x:\n        pass\n"
     "    elif y:\n        g = 1\n    else:\n        h = 1\n    while w:\n        i = 1\n",
     {"locals": [(n, line, column, True) for n, line, column in
                 [("a", 3, 8), ("b", 5, 8), ("c", 7, 8), ("d", 9, 8), ("m", 12, 12), ("g", 16, 8), ("h", 18, 8), ("i", 20, 8)]]}),
    ("def a():\n    def b(): ...\ndef c(): ...\n", {"returns": [("a", 1, 0), ("b", 2, 4), ("c", 3, 0)]}),
    ("def f() -> None:\n    x = 1\n    def g() -> None:\n        x = 2\n    x = 3\n",
     {"locals": [("x", 2, 4, True), ("x", 4, 8, True)]}),
    # module variables: top-level assignments only
    ("X = 1\nX = 2\nY += 1\na = b = 1\nx: int = 1\n_ = f()\n(p, q) = 1, 2\n",
     {"module": [("X", 1, 0), ("X", 2, 0), ("Y", 3, 0), ("a", 4, 0), ("b", 4, 4), ("_", 6, 0)]}),
    ("__all__ = []\n__version__ = '1'\n__slots__ = ()\n__match_args__ = ()\n__test__ = False\n", {"module": [("__test__", 5, 0)]}),
    ("if DEBUG:\n    LEVEL = 1\ntry:\n    import x\nexcept ImportError:\n    x = None\n", {}),
    # class variables: direct assignments of every class, breadth-first
    ("class C:\n    x = 1\n    __slots__ = ()\n    __test__ = False\n    __all__ = []\n    y: int = 1\n    if a:\n        z = 1\n",
     {"class": [("x", 2, 4), ("__all__", 5, 4)]}),
    ("class A:\n    class B:\n        b = 1\n    a = 1\nclass C:\n    c = 1\n", {"class": [("a", 4, 4), ("c", 6, 4), ("b", 3, 8)]}),
    # classes inside functions
    ("def f() -> None:\n    class C:\n        x: int = 1\n    x = 2\n", {}),
    ("def f() -> None:\n    class E(Enum):\n        x: int = 1\n    x = 2\n", {"locals": [("x", 4, 4, True)]}),
    ("def f() -> None:\n    class C:\n        y = 1\n    y = 2\n", {"locals": [("y", 4, 4, True)], "class": [("y", 3, 8)]}),
    ("def f() -> None:\n    class C:\n        if a:\n            z = 1\n            w: int = 0\n    w = 1\n",
     {"locals": [("z", 4, 12, True)]}),
    ("def f() -> None:\n    class C:\n        self.x: int = 1\n    x = 1\n", {"locals": [("x", 4, 4, True)]}),
]


@pytest.mark.parametrize("source, expected", ANNOTATION_CASES)
def test_annotation_cases(source, expected):
    rows = annotation_rows(source)
    assert rows == {key: expected.get(key, []) for key in rows}


@pytest.mark.parametrize(
    "value, literal",
    [("-3", True), ("+-1.5j", True), ("f'{y}'", True), ("f'a' 'b'", True), ("'x' 'y'", True), ("b'x'", True),
     ("True", True), ("1" + "0" * 30, True), ("0x10", True),
     ("None", False), ("...", False), ("not True", False), ("~1", False), ("-(None)", False), ("(1,)", False),
     ("[1]", False), ("10 ** 2", False), ("name", False), ("g()", False)],
)
def test_assigned_literal_forms(value, literal):
    assert annotation_rows(f"def f() -> None:\n    a = {value}\n")["locals"] == [("a", 2, 4, literal)]


@pytest.mark.parametrize(
    "base, rows",
    [("Enum", 0), ("enum.Enum", 0), ("StrEnum", 0), ("x.StrEnum", 0), ("IntEnum", 1), ("enum.IntEnum", 1),
     ("Flag", 1), ("Enum[int]", 1), ("metaclass=Enum", 1), ("Base, Enum", 0)],
)
def test_enumeration_classes_have_no_class_variable_rows(base, rows):
    source = f"class E({base}):\n    RED = 1\n"
    assert len(annotation_rows(source)["class"]) == rows


def test_annotation_objects():
    source = "def f(a,\n  b: int,\n      x) -> None:\n    a = 1\n"
    facts = native.annotation_facts(handle(source), "p")
    assert facts.args[0] == (models.MissingParameterAnnotationFact("a", models.SourceLocation("p", 1, 6)),
                             models.MissingParameterAnnotationFact("x", models.SourceLocation("p", 3, 6)))
    assert facts.args[2][0].args[2] is True
    for empty in ["", "pass\n", "x: int = 1\n"]:
        assert native.annotation_facts(handle(empty), "p") == models.AnnotationFacts((), (), (), (), ())


def test_family_functions_frame_and_path_pass_through():
    program = handle("CACHE = {}\ndef f(a):\n    CACHE['k'] = a\n")
    for function in (native.annotation_facts, native.outer_state_mutation_facts):
        with pytest.raises(TypeError) as caught:
            function("x", "p")
        assert str(caught.value) == "argument 'handle': 'str' object is not an instance of 'ProgramHandle'"
        first = function(program, path="p")
        assert first == function(program, "p") and first is not function(program, "p")
    path = object()
    assert native.outer_state_mutation_facts(program, path)[0].args[0].args[0] is path
    facts = native.annotation_facts(program, path)
    assert all(fact.args[1].args[0] is path for group in facts.args for fact in group)


def test_a_missing_model_class_raises_after_earlier_objects(monkeypatch):
    program = handle("def f(a): ...\n")
    built = []

    class Counting(models.ModelObject):
        __slots__ = ()
        _arities = frozenset({2})

        def __init__(self, *args):
            built.append(args[0])
            super().__init__(*args)

    monkeypatch.setattr(models, "MissingParameterAnnotationFact", Counting)
    monkeypatch.delattr(models, "MissingReturnAnnotationFact")
    with pytest.raises(AttributeError):
        native.annotation_facts(program, "p")
    assert built == ["a"]
    monkeypatch.undo()
    monkeypatch.delattr(models, "MissingVariableAnnotationFact")
    with pytest.raises(AttributeError):
        native.annotation_facts(handle(""), "p")  # looked up even without rows
    monkeypatch.undo()
    monkeypatch.delattr(models, "OuterStateMutationFact")
    with pytest.raises(AttributeError):
        native.outer_state_mutation_facts(handle(""), "p")
    monkeypatch.undo()
    assert native.annotation_facts(program, "p").args[0][0].args[0] == "a"  # the rows stayed in the handle


# ---- deep inputs on worker threads


def test_deep_inputs_on_worker_threads():
    sources = [
        "items = []\ndef g(a):\n    if a:\n        pass\n" + "    elif a:\n        items.append(1)\n        v = 1\n" * 20_000,
        "items = []\ndef f():\n    x = " + " + ".join(["items.append(1)"] * 100_000) + "\n",
        "CACHE = {}\ndef f():\n    CACHE" + ".a" * 50_000 + " = 1\n",
    ]
    programs = native.parse_programs(sources, *V)
    assert all(program is not None for program in programs)
    families = ["annotations", "outer_state_mutations"]
    assert native.extract_fact_rows([(program, families) for program in programs]) == 6
    elifs, terms, chain = programs
    assert len(native.outer_state_mutation_facts(elifs, "p")) == 20_000
    assert native.annotation_facts(elifs, "p").args[2] == (models.MissingLocalAnnotationFact("v", models.SourceLocation("p", 7, 8), True),)
    assert len(native.outer_state_mutation_facts(terms, "p")) == 100_000
    assert [f.args[0] for f in native.annotation_facts(terms, "p").args[2]] == ["x"]
    (fact,) = native.outer_state_mutation_facts(chain, "p")
    assert fact.args[0].args[2].args[1] == 4 + len("CACHE") + 2 * 50_000
