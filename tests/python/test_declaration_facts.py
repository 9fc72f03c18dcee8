"""Module declarations, dataclasses and class declarations: edge cases, conversion shapes and the ast oracle."""

import ast
import importlib.util
import pathlib
import sys

import pytest

import vorlen._native as native
from vorlen.analysis import models


def _load_oracle():
    path = pathlib.Path(__file__).resolve().parents[1] / "differential" / "facts_oracle" / "families" / "declarations.py"
    spec = importlib.util.spec_from_file_location("declarations_oracle", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


oracle = _load_oracle()

V = (3, 12)


def handle(source):
    return native.parse_program(source, *V)


def declarations(source, path="p"):
    return native.module_declaration_facts(handle(source), path)


def statements(source):
    return declarations(source).args[0]


def plain(location):
    return location.args[1:]


def plains(locations):
    return [plain(location) for location in locations]


# Field positions of ModuleStatementFact.
IMPORT, ASSIGNMENT, TYPE_ALIAS, TYPE_CHECKING_BLOCK, MODEL, TYPE_CLASS, EXCEPTION, TARGETS, FUNCTION, CLASS, \
    DATACLASS, STRING, DUNDER_ALL, RULE, GUARD = range(1, 16)


# ---- statements, docstrings and flags


def test_empty_module_converts_to_empty_values():
    facts = declarations("")
    assert facts.args == ((), True, False, 0, (), (), frozenset(), (), (), (), ())
    assert type(facts.args[6]) is frozenset and type(facts.args[3]) is int


@pytest.mark.parametrize(
    "source, row_count, empty_or_docstring_only",
    [
        ('"""doc"""\n', 0, True),
        ('"doc" " joined"\n', 0, True),
        ('"""doc"""\nx = 1\n', 1, False),
        ("b'bytes'\n", 1, False),
        ("f'text'\n", 1, False),
        ("x = 1\n", 1, False),
        ("pass\n", 1, False),
    ],
)
def test_docstring_is_skipped_and_only_a_str_literal_is_one(source, row_count, empty_or_docstring_only):
    facts = declarations(source)
    assert len(facts.args[0]) == row_count
    assert facts.args[1] is empty_or_docstring_only


def test_string_statements():
    rows = statements('"""doc"""\nx = 1\n"later"\nb"bytes"\nf"{x}"\n')
    assert [row.args[STRING] for row in rows] == [False, True, False, False]
    first = statements("b'bytes'\n")[0]
    assert first.args[STRING] is False and plain(first.args[0]) == (1, 0)


@pytest.mark.parametrize(
    "source, type_checking_block, guard",
    [
        ("if TYPE_CHECKING:\n    import a\n    from b import c\n", True, True),
        ("if TYPE_CHECKING:\n    import a\nelse:\n    a = None\n", False, True),
        ("if TYPE_CHECKING:\n    import a\nelif x:\n    import b\n", False, True),
        ("if typing.TYPE_CHECKING:\n    import a\n", True, False),
        ("if TYPE_CHECKING:\n    import a\n    a = 1\n", False, True),
        ("if __name__ == '__main__':\n    import a\n", False, True),
        ("if __name__ == '__ma' 'in__':\n    main()\n", False, True),
        ("if '__main__' == __name__:\n    main()\n", False, False),
        ("if __name__ != '__main__':\n    main()\n", False, False),
        ("if __name__ == b'__main__':\n    main()\n", False, False),
        ("if __name__ == f'__main__':\n    main()\n", False, False),
    ],
)
def test_type_checking_block_and_guard_flags(source, type_checking_block, guard):
    (row,) = statements(source)
    assert (row.args[TYPE_CHECKING_BLOCK], row.args[GUARD]) == (type_checking_block, guard)


@pytest.mark.parametrize(
    "source, targets, assigns_all",
    [
        ("__all__ = ['a']\n", ("__all__",), True),
        ("__all__: list[str] = []\n", ("__all__",), True),
        ("__all__ = names = []\n", ("__all__", "names"), True),
        ("__all__ += ['b']\n", (), False),
        ("a, __all__ = 1, []\n", (), False),
        ("obj.__all__ = []\n", (), False),
    ],
)
def test_dunder_all_assignments(source, targets, assigns_all):
    facts = declarations("import os\n" + source)
    row = facts.args[0][1]
    assert row.args[TARGETS] == targets and row.args[DUNDER_ALL] is assigns_all
    assert plains(facts.args[4]) == ([(2, 0)] if assigns_all else [])


def test_statement_kinds_and_names():
    source = (
        "import a\n"                         # 1
        "from b import c\n"                  # 2
        "x: int = 1\n"                       # 3
        "y += 1\n"                           # 4
        "type Alias = int\n"                 # 5
        "async def job(): pass\n"            # 6
        "@registry.rule\n"                   # 7
        "def check(): pass\n"                # 8
        "@rule\n"                            # 9
        "class Rule: pass\n"                 # 10
        "@mydataclass\n"                     # 11
        "class Point: pass\n"                # 12
        "class Color(enum.Enum): pass\n"     # 13
        "class Failure(errors.BaseError): pass\n"
        "@rules\n"
        "def other(): pass\n"
    )
    rows = statements(source)
    assert [plain(row.args[0]) for row in rows] == [(1, 0), (2, 0), (3, 0), (4, 0), (5, 0), (6, 0), (8, 0), (10, 0),
                                                    (12, 0), (13, 0), (14, 0), (16, 0)]
    assert [row.args[IMPORT] for row in rows[:3]] == [True, True, False]
    assert [row.args[ASSIGNMENT] for row in rows[2:4]] == [True, False]
    assert rows[4].args[TYPE_ALIAS] is True and rows[4].args[ASSIGNMENT] is False
    assert [row.args[FUNCTION] for row in rows[5:7]] == ["job", "check"] and rows[5].args[CLASS] is None
    assert [row.args[RULE] for row in (rows[6], rows[7], rows[11])] == [True, False, False]
    assert rows[7].args[CLASS] == "Rule" and rows[7].args[FUNCTION] is None
    point, color, failure = rows[8], rows[9], rows[10]
    assert (point.args[DATACLASS], point.args[MODEL], point.args[TYPE_CLASS]) == (True, True, False)
    assert (color.args[TYPE_CLASS], color.args[MODEL], color.args[DATACLASS]) == (True, False, False)
    assert failure.args[EXCEPTION] is True and color.args[EXCEPTION] is False
    assert all(type(value) is bool for row in rows for i, value in enumerate(row.args) if i not in (0, TARGETS, FUNCTION, CLASS))


# ---- classes, type declarations and counts


def test_classes_at_any_depth_and_top_level_count():
    source = (
        "class Top(BaseModel): pass\n"
        "def make():\n"
        "    class Inner(BaseModel): pass\n"
        "    class Boom(Exception): pass\n"
        "if x:\n"
        "    class Guarded: pass\n"
        "class _Hidden(BaseModel): pass\n"
    )
    facts = declarations(source)
    assert [row.args[CLASS] for row in facts.args[0]] == ["Top", None, None, "_Hidden"]
    assert facts.args[3] == 2
    assert plains(facts.args[8]) == [(1, 0), (3, 4)]
    assert plains(facts.args[10]) == [(4, 4)]


def test_type_declarations_list_type_classes_then_aliases():
    source = (
        "X = NewType('X', int)\n"                    # 1: Assign pass
        "class _Color(Enum): pass\n"                 # 2: type class, private
        "def f():\n"
        "    Y = typing.NewType('Y', int)\n"         # 4
        "Z: TypeAlias = int\n"                       # 5: AnnAssign pass
        "_P: TypeAlias = int\n"                      # 6: private annotated alias, none
        "W: Final = NewType('W', str)\n"             # 7
        "type Public = int\n"                        # 8: TypeAlias pass
        "type _Private = int\n"                      # 9
        "class Shape(Protocol[T]): pass\n"           # 10
        "V = make().NewType('V', int)\n"             # 11: attribute base is NewType
        "U = NewType\n"                              # 12: not a call
        "class M(BaseModel, Enum): pass\n"           # 13: never a type class
    )
    facts = declarations(source)
    assert [(plain(d.args[0]), d.args[1]) for d in facts.args[9]] == [
        ((2, 0), True), ((10, 0), False),
        ((1, 0), False), ((11, 0), False), ((4, 4), False),
        ((5, 0), False), ((7, 0), False),
        ((8, 0), False),
    ]
    assert all(type(d) is models.TypeDeclarationFact and type(d.args[1]) is bool for d in facts.args[9])


# ---- import-time calls


@pytest.mark.parametrize(
    "source, lines",
    [
        ("f()\nx = g()\nh(g())\n", [1, 3]),
        ("class C:\n    register()\n    def m(self):\n        inside()\n", [2]),
        ("for x in y:\n    step()\nelse:\n    done()\nwhile c:\n    again()\n", [2, 4, 6]),
        ("with a:\n    f()\ntry:\n    g()\nexcept E:\n    h()\nfinally:\n    k()\n", [2, 4, 6, 8]),
        ("match x:\n    case 1:\n        f()\n", [3]),
        ("def f():\n    g()\nasync def h():\n    k()\n", []),
        ("@decorate(now())\ndef f(): pass\nx = lambda: g()\n", []),
        ("if TYPE_CHECKING:\n    f()\nelse:\n    g()\n", [4]),
        ("if __name__ == '__main__':\n    main()\nelse:\n    other()\n", [4]),
        ("if TYPE_CHECKING:\n    f()\nelif x:\n    g()\nelse:\n    h()\n", [4, 6]),
        ("if x:\n    f()\nelif TYPE_CHECKING:\n    g()\nelif __name__ == '__main__':\n    h()\nelse:\n    k()\n", [2, 8]),
        ("if typing.TYPE_CHECKING:\n    f()\n", [2]),
        ("if x:\n    f()\nelse:\n    if TYPE_CHECKING:\n        g()\n    h()\n", [2, 6]),
        ("await f()\n(f)()\nf().g()\n", [2, 3]),
    ],
)
def test_import_time_calls(source, lines):
    assert [line for line, _ in plains(declarations(source).args[5])] == lines


def test_import_time_calls_keep_depth_first_order():
    source = "with a:\n    f()\n    class C:\n        g()\n    k()\nh()\n"
    assert plains(declarations(source).args[5]) == [(2, 4), (4, 8), (5, 4), (6, 0)]


# ---- main calls and main entry names


def test_calls_of_the_first_top_level_main():
    source = (
        "def main(arg=default()):\n"
        "    run(build())\n"
        "    app.start()\n"
        "    def helper():\n"
        "        deep()\n"
        "def main():\n"
        "    ignored()\n"
    )
    calls = declarations(source).args[7]
    assert [(plain(c.args[0]), c.args[1]) for c in calls] == [
        ((1, 13), "default"), ((2, 4), "run"), ((3, 4), None), ((2, 8), "build"), ((5, 8), "deep")]
    assert all(type(c) is models.NamedCallFact and len(c.args) == 2 for c in calls)


@pytest.mark.parametrize(
    "source, names",
    [
        ("def helper():\n    run()\n", []),
        ("if __name__ == '__main__':\n    def main():\n        run()\n", []),
        ("try:\n    def main():\n        run()\nexcept E:\n    pass\n", []),
        ("async def main():\n    await run()\n", ["run"]),
        ("@command()\ndef main(): pass\n", ["command"]),
        ("x = 1\n", []),
    ],
)
def test_main_definitions(source, names):
    assert [c.args[1] for c in declarations(source).args[7]] == names


@pytest.mark.parametrize(
    "source, names",
    [
        ("from app.cli.main import run as r, go\n", {"r", "go"}),
        ("from main import *\n", {"*"}),
        ("from main.sub import x\n", {"x"}),
        ("from .main import x\nfrom ..main.tools import y\n", {"x", "y"}),
        ("from mainly import x\nfrom app.domain import y\n", set()),
        ("from . import main\n", set()),
        ("import main\n", set()),
        ("from main import a\nfrom main import a\n", {"a"}),
        ("if x:\n    from main import a\n", set()),
    ],
)
def test_main_entry_names(source, names):
    found = declarations(source).args[6]
    assert type(found) is frozenset and found == names


# ---- pure re-exports


@pytest.mark.parametrize(
    "source, expected",
    [
        ("", False),
        ("import a\nfrom b import c\n", False),
        ("__all__ = []\n", False),
        ("from .a import b\n__all__ = ['b']\n", True),
        ('"""doc"""\nfrom __future__ import annotations\nimport a\n"note"\n__all__: list = ["a"]\n', True),
        ("from __future__ import annotations\n__all__ = []\n", False),
        ("from .a import b\n__all__ = ['b']\n__all__ += ['c']\n", False),
        ("from .a import b\nif TYPE_CHECKING:\n    import c\n__all__ = ['b']\n", False),
        ("from .a import b\n__all__ = ['b']\nx = 1\n", False),
        ("from .__future__ import b\n__all__ = ['b']\n", True),
    ],
)
def test_pure_reexport(source, expected):
    assert declarations(source).args[2] is expected


# ---- dataclasses


def dataclasses(source, path="p"):
    return native.dataclass_facts(handle(source), path)


@pytest.mark.parametrize(
    "decorators, frozen, bare",
    [
        ("@dataclass\n", False, True),
        ("@dataclass()\n", False, True),
        ("@dataclass(frozen=True)\n", True, True),
        ("@dataclass(frozen=False)\n", False, True),
        ("@dataclasses.dataclass(frozen=flag)\n", False, False),
        ("@dataclasses.dataclass(frozen=True)\n", True, False),
        ("@dataclass(frozen=1)\n", False, True),
        ("@dataclass(**options, frozen=True)\n", True, True),
        ("@dataclass(frozen=x, frozen=True)\n", False, True),
        ("@mydataclass\n", False, False),
        ("@dataclass(frozen=True)()\n", False, True),
        ("@dataclass()(frozen=True)\n", True, True),
        ("@other(frozen=True)\n@dataclass\n", False, True),
        ("@pydantic.dataclasses.dataclass(frozen=True)\n", True, False),
    ],
)
def test_dataclass_decorator_forms(decorators, frozen, bare):
    (fact,) = dataclasses(decorators + "class Point:\n    x: int\n")
    assert fact.args[0] == "Point" and plain(fact.args[1]) == (decorators.count("\n") + 1, 0)
    assert fact.args[3] is frozen and fact.args[4] is bare


def test_dataclass_fields_and_scope():
    source = (
        "@dataclass\n"
        "class A:\n"
        "    a: int\n"
        "    a: str\n"
        "    b = 1\n"
        "    self.c: int\n"
        "    if x:\n"
        "        d: int\n"
        "    e: list[int] = field()\n"
        "    @dataclass\n"
        "    class Nested:\n"
        "        f: int\n"
        "class Plain:\n"
        "    g: int\n"
        "def make():\n"
        "    @dataclass\n"
        "    class Local: pass\n"
    )
    (fact,) = dataclasses(source)
    assert fact.args[2] == frozenset({"a", "e"}) and type(fact.args[2]) is frozenset
    assert dataclasses("class A: pass\n") == ()


def test_dataclass_facts_are_computed_on_every_call():
    program = handle("@dataclass\nclass A:\n    x: int\n")
    first, second = native.dataclass_facts(program, "p"), native.dataclass_facts(program, "p")
    assert first == second and first[0] is not second[0]
    assert native.extract_fact_rows([(program, ["dataclasses", "dataclass", "declarations"])]) == 1


# ---- class declarations


def classes(source, path="p"):
    return native.class_declaration_facts(handle(source), path)


def test_class_bases_and_decorators():
    source = (
        "@a.b.c(1)\n"
        "@registry[0]\n"
        "@x[0].setter\n"
        "@plain\n"
        "class C(A, mod.B, Generic[T], make(), *rest, metaclass=Meta, **kw):\n"
        "    @staticmethod\n"
        "    @cache()(size)\n"
        "    def m(): pass\n"
        "class D: pass\n"
        "class E(): pass\n"
    )
    c, d, e = classes(source)
    assert c.args[:3] == ("C", ("A", "B", "Generic"), ("a.b.c", "setter", "plain"))
    assert plain(c.args[3]) == (5, 0) and plain(c.args[5][0].args[2]) == (8, 4)
    assert c.args[5][0].args[:2] == ("m", ("staticmethod", "cache"))
    assert d.args[1:3] == ((), ()) and e.args[1] == ()
    assert c.args[4] is True and all(type(part) is tuple for part in (c.args[1], c.args[2], c.args[5], c.args[5][0].args[1]))


def test_methods_are_direct_function_definitions():
    source = (
        "class C:\n"
        "    def a(self): pass\n"
        "    async def b(self): pass\n"
        "    if x:\n"
        "        def c(self): pass\n"
        "    try:\n"
        "        def d(self): pass\n"
        "    except E:\n"
        "        pass\n"
        "    class Inner:\n"
        "        def e(self):\n"
        "            class InMethod: pass\n"
    )
    outer, inner, in_method = classes(source)
    assert [m.args[0] for m in outer.args[5]] == ["a", "b"]
    assert (inner.args[0], inner.args[4], [m.args[0] for m in inner.args[5]]) == ("Inner", False, ["e"])
    assert (in_method.args[0], in_method.args[4], in_method.args[5]) == ("InMethod", False, ())


def test_top_level_and_breadth_first_order():
    source = (
        "class A:\n"
        "    class Nested: pass\n"
        "if x:\n"
        "    class Guarded: pass\n"
        "def f():\n"
        "    class Local: pass\n"
        "class B: pass\n"
    )
    assert [(c.args[0], c.args[4]) for c in classes(source)] == [
        ("A", True), ("B", True), ("Nested", False), ("Guarded", False), ("Local", False)]
    assert classes("x = 1\n") == ()


def test_method_owner_is_one_identity_of_the_class():
    source = "x = 1\n\n@decorated\nclass C:\n    def a(self): pass\n    def b(self): pass\n"
    (fact,) = classes(source, path := pathlib.PurePath("pkg/m.py"))
    a, b = fact.args[5]
    assert a.args[3] == models.DefinitionIdentity("C", models.SourceLocation(path, 4, 0))
    assert a.args[3] is b.args[3]
    assert fact.args[3] == a.args[3].args[1] and fact.args[3] is not a.args[3].args[1]
    assert a.args[2].args[0] is path and fact.args[3].args[0] is path


# ---- conversion behaviour


def test_path_passes_through_and_repeated_calls_build_new_objects():
    source = "import os\n__all__ = []\nclass C(BaseModel):\n    def m(self): pass\nf()\n"
    program = handle(source)
    marker = object()
    facts = native.module_declaration_facts(program, marker)
    assert facts.args[0][0].args[0].args[0] is marker and facts.args[4][0].args[0] is marker
    again = native.module_declaration_facts(program, marker)
    assert facts == again and facts is not again and facts.args[0][0] is not again.args[0][0]
    first, second = native.class_declaration_facts(program, marker), native.class_declaration_facts(program, marker)
    assert first == second and first[0] is not second[0]


def test_extract_fact_rows_serves_both_families():
    program = handle("class C: pass\n")
    assert native.extract_fact_rows([(program, ["declarations", "class_declarations", "Declarations"])]) == 2
    assert classes("class C: pass\n") == native.class_declaration_facts(program, "p")


@pytest.mark.parametrize(
    "function, source, missing, raised_for",
    [
        # Looked up even when their lists are empty.
        (native.module_declaration_facts, "", ["NamedCallFact"], "NamedCallFact"),
        (native.module_declaration_facts, "", ["TypeDeclarationFact"], "TypeDeclarationFact"),
        (native.module_declaration_facts, "", ["ModuleStatementFact", "ModuleDeclarationFacts"], "ModuleStatementFact"),
        (native.module_declaration_facts, "x = 1\n", ["ModuleDeclarationFacts", "NamedCallFact"], "ModuleDeclarationFacts"),
        (native.module_declaration_facts, "x = 1\n", ["SourceLocation", "ModuleDeclarationFacts"], "SourceLocation"),
        (native.class_declaration_facts, "", ["ClassMethodFact"], "ClassMethodFact"),
        (native.class_declaration_facts, "class C: pass\n", ["DefinitionIdentity"], "DefinitionIdentity"),
        (native.dataclass_facts, "", ["DataclassFact"], "DataclassFact"),
    ],
)
def test_lookup_failures_in_order(monkeypatch, function, source, missing, raised_for):
    for name in missing:
        monkeypatch.delattr(models, name)
    with pytest.raises(AttributeError) as caught:
        function(handle(source), "p")
    assert raised_for in str(caught.value)


def test_source_location_is_looked_up_only_when_a_location_is_built(monkeypatch):
    monkeypatch.delattr(models, "SourceLocation")
    assert declarations("").args[0] == ()
    assert classes("") == () and dataclasses("") == ()


def test_failures_propagate_and_leave_rows_cached(monkeypatch):
    program = handle("x = 1\n")

    class Refusing(models.ModelObject):
        __slots__ = ()
        _arities = frozenset({16})

        def __init__(self, *args):
            if args[ASSIGNMENT]:
                raise KeyError("refused")
            super().__init__(*args)

    monkeypatch.setattr(models, "ModuleStatementFact", Refusing)
    with pytest.raises(KeyError) as caught:
        native.module_declaration_facts(program, "p")
    assert caught.value.args == ("refused",)
    assert len(declarations("import a\n").args[0]) == 1
    monkeypatch.undo()
    assert len(native.module_declaration_facts(program, "p").args[0]) == 1
    monkeypatch.setitem(sys.modules, "vorlen.analysis.models", None)
    for function in (native.module_declaration_facts, native.class_declaration_facts, native.dataclass_facts):
        with pytest.raises(ImportError):
            function(program, "p")


def test_handle_argument_is_checked():
    for function in (native.module_declaration_facts, native.class_declaration_facts, native.dataclass_facts):
        with pytest.raises(TypeError) as caught:
            function("source", "p")
        assert str(caught.value) == "argument 'handle': 'str' object is not an instance of 'ProgramHandle'"
        assert function(handle=handle(""), path=None) is not None


# ---- deep inputs on worker threads


def test_deep_inputs_on_worker_threads():
    chain = ".".join(["a"] * 50_000)
    sources = [
        "x = " + " + ".join(["a"] * 100_000) + "\nf(" + " + ".join(["a"] * 100_000) + ")\n",
        f"@{chain}\nclass C({chain}):\n    @{chain}\n    def m(self): pass\n@{chain}\ndef main():\n    {chain}()\n",
        "if TYPE_CHECKING:\n    f()\n" + "elif TYPE_CHECKING:\n    f()\n" * 20_000 + "else:\n    g()\n",
        "if a:\n    f()\n" + "elif a:\n    f()\n" * 20_000,
    ]
    programs = native.parse_programs(sources, *V)
    assert all(program is not None for program in programs)
    requests = [(program, ["declarations", "class_declarations"]) for program in programs]
    assert native.extract_fact_rows(requests) == 8
    sum_module, chained, guarded, branches = programs
    assert plains(native.module_declaration_facts(sum_module, "p").args[5]) == [(2, 0)]
    (declared,) = native.class_declaration_facts(chained, "p")
    assert declared.args[1] == ("a",) and declared.args[2] == (chain,)
    assert declared.args[5][0].args[1] == (chain,)
    assert [c.args[1] for c in native.module_declaration_facts(chained, "p").args[7]] == [None]
    assert plains(native.module_declaration_facts(guarded, "p").args[5]) == [(40_004, 4)]
    assert len(native.module_declaration_facts(branches, "p").args[5]) == 20_001
    assert len(native.dataclass_facts(chained, "p")) == 0


# ---- the ast oracle on the cases above


ORACLE_SOURCES = [
    "",
    '"""doc"""\n',
    "b'x'\nf'{y}'\n'later'\n",
    "if TYPE_CHECKING:\n    import a\nelif typing.TYPE_CHECKING:\n    import b\nelse:\n    c()\n",
    "from .main import a as b, c\nfrom . import main\nimport x\n__all__ = ['b']\n",
    "class A(BaseModel):\n    class B(Enum):\n        pass\n    def m(self): f()\n"
    "def main():\n    g(h())\n    a.b()\nX = NewType('X', int)\ntype Y = int\n",
    "@dataclasses.dataclass(frozen=True)\nclass P:\n    x: int\n    y: int = 0\n@dataclass()(frozen=True)\nclass Q: pass\n",
    "for i in x:\n    if __name__ == '__main__':\n        run()\n    else:\n        other()\n",
    "class _Err(ValueError):\n    @property\n    def x(self): pass\n    async def y(self): pass\n",
]


@pytest.mark.parametrize("source", ORACLE_SOURCES)
def test_native_equals_the_ast_oracle(source):
    tree = ast.parse(source)
    program = handle(source)
    path = pathlib.PurePath("m.py")
    assert native.module_declaration_facts(program, path) == oracle.module_declaration_facts(tree, path)
    assert native.dataclass_facts(program, path) == oracle.dataclass_facts(tree, path)
    assert native.class_declaration_facts(program, path) == oracle.class_declaration_facts(tree, path)
