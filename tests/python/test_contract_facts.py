"""Function contracts: return annotation categories and displays, yields, first returns, the module-wide None."""

import ast
import enum
import sys

import pytest

import vorlen._native as native
from vorlen.analysis import models, types

V = (3, 12)


def facts(source, path="p.py", version=V):
    return native.function_contract_facts(native.parse_program(source, *version), path)


def rows(source, version=V):
    """(name, line, column, category, display, yields, return location) per fact."""
    found = facts(source, version=version)
    if found is None:
        return None
    return [(f.args[0], *f.args[1].args[1:], f.args[2].value, f.args[3], f.args[4],
             None if f.args[5] is None else f.args[5].args[1:]) for f in found]


def contract(annotation):
    """(category, display) of one function annotated `-> annotation`, or None for the module's None."""
    found = rows(f"def f() -> {annotation}: pass\n")
    return None if found is None else found[0][3:5]


def same_tree(display, annotation):
    """The display reads back as the annotation's tree; a string's `u` prefix is not kept."""
    def shape(text):
        tree = ast.parse(text, mode="eval")
        for node in ast.walk(tree):
            if isinstance(node, ast.Constant):
                node.kind = None
        return ast.dump(tree)
    return shape(display) == shape(annotation)


# ---- categories


@pytest.mark.parametrize(
    "annotation, category",
    [
        ("None", "none"), ("NoReturn", "none"), ("typing.Never", "none"), ("bool", "bool"),
        ("TypeGuard[int]", "type-guard"), ("typing_extensions.TypeIs[int]", "type-is"),
        ("Iterator[int]", "iterator"), ("collections.abc.Generator[int, None, None]", "generator"),
        ("AsyncIterator[str]", "async-iterator"), ("typing.AsyncGenerator[int, None]", "async-generator"),
        ("Optional[None]", "other"), ("int | None", "other"), ("Iterator[int][0]", "other"),  # one subscript only
        ("f(Iterator)", "other"), ("list[bool]", "other"), ("Bool", "other"), ("...", "other"),
    ],
)
def test_category_of_the_leading_name(annotation, category):
    assert contract(annotation)[0] == category


def test_missing_annotation_and_the_parts_own_examples():
    assert rows("def f(): ...\n") == [("f", 1, 0, "missing", "missing", False, None)]
    assert rows("def f() -> None: return None\n") == [("f", 1, 0, "none", "None", False, None)]
    assert rows("def f() -> bool: return x > 0\n") == [("f", 1, 0, "bool", "bool", False, (1, 17))]
    assert rows("def f() -> Iterator[int]: yield 1\n") == [("f", 1, 0, "iterator", "Iterator[int]", True, None)]


# ---- string annotations: the value is the display, its parse gives the category


@pytest.mark.parametrize(
    "annotation, category, display",
    [
        ("'list[int]'", "other", "list[int]"),
        ("'Iterator[str]'", "iterator", "Iterator[str]"),
        ("'not valid('", "other", "not valid("),
        ("' Iterator'", "other", " Iterator"),  # an unexpected indent, as for ast.parse(mode="eval")
        ("'\\tIterator'", "other", "\tIterator"),
        ("'a\\tb'", "other", "a\tb"),  # decoded: a real tab, which does not parse between two names
        ("'Iter' 'ator[int]'", "iterator", "Iterator[int]"),
        ("'''typing.Generator[\n  int, None, None]'''", "generator", "typing.Generator[\n  int, None, None]"),
        ("r'Iterator\\x'", "other", "Iterator\\x"),
        ("'None'", "none", "None"),
        ("'Literal[\"é\"]'", "other", 'Literal["é"]'),  # never re-rendered, so other text is kept
        ("'\\ud800'", "other", "\ud800"),
    ],
)
def test_string_annotations(annotation, category, display):
    assert contract(annotation) == (category, display)


@pytest.mark.parametrize(
    "value",
    ["\nIterator[int]", "Iterator[int] ", "Iterator[int]\n", "Iterator[int]  # note", "Iterator[\nint]",
     "(Iterator)", "Iterator[int]; x", "yield Iterator", "lambda: Iterator", "\\\nIterator", "\x0cIterator",
     "#c\nIterator", "Iterator\0", "Iterator\r\n", "x = Iterator", "*Iterator", "Iterator if a else b", ""],
)
def test_string_annotation_parses_as_cpython_does(value):
    version = sys.version_info[:2]
    try:
        body = ast.parse(value, mode="eval").body
        head = body.value if isinstance(body, ast.Subscript) else body
        expected = "iterator" if isinstance(head, ast.Name) and head.id == "Iterator" else "other"
    except (SyntaxError, ValueError):
        expected = "other"
    found = rows(f"def f() -> {value!r}: pass\n", version=version)
    assert found[0][3:5] == (expected, value)


def test_string_annotations_parse_for_the_handles_target():
    source = "def f() -> 'Iterator[*Ts]': pass\n"
    assert rows(source, version=(3, 10))[0][3] == "other"
    assert rows(source, version=(3, 11))[0][3] == "iterator"


# ---- displays


@pytest.mark.parametrize(
    "annotation, display",
    [
        ("int | None", "int | None"),
        ("(a | b) & c", "(a | b) & c"),
        ("a | b & c", "a | b & c"),
        ("(a ** b) ** c", "(a ** b) ** c"),
        ("a ** b ** c", "a ** (b ** c)"),
        ("a - b - c", "a - b - c"),
        ("a - (b - c)", "a - (b - c)"),
        ("(a + b) * c @ d // e % f / g", "(a + b) * c @ d // e % f / g"),
        ("a << b >> (c ^ d) | e", "a << b >> (c ^ d) | e"),
        ("((a))", "a"),
        ("Literal['a']", "Literal['a']"),
        ("Tuple[()]", "Tuple[()]"),
        ("tuple[int, ...]", "tuple[int, ...]"),
        ("Callable[[int], str]", "Callable[[int], str]"),
        ("Callable[[], None]", "Callable[[], None]"),
        ("tuple[*Ts]", "tuple[*Ts,]"),
        ("Dict[str, int]", "Dict[str, int]"),
        ("Tuple[int,]", "Tuple[int,]"),
        ("x[(a, b)]", "x[a, b]"),
        ("x[(a,)]", "x[a,]"),
        ("(a, (b,), ())", "(a, (b,), ())"),
        ("f(a, *b, k=1, **m)", "f(a, *b, k=1, **m)"),
        ("f(k=1, *b)", "f(*b, k=1)"),
        ("f()().x[0].y", "f()().x[0].y"),
        ("Annotated[float, 0.5]", "Annotated[float, 0.5]"),
        ("Annotated[float, 1e3, 1e15, 0.0001, 0.0, 1_0.25]", "Annotated[float, 1000.0, 1000000000000000.0, 0.0001, 0.0, 10.25]"),
        ("Annotated[complex, 2j, 2.5j, 1e3j, 0j]", "Annotated[complex, 2j, 2.5j, 1000j, 0j]"),
        ("Literal[0x10, 0o17, 0b11, 1_000, 18446744073709551615]", "Literal[16, 15, 3, 1000, 18446744073709551615]"),
        ("Literal[18446744073709551616, 0xFFFF_FFFF_FFFF_FFFF_F]", "Literal[18446744073709551616, 0xFFFF_FFFF_FFFF_FFFF_F]"),
        ("Literal[True, False, None, ...]", "Literal[True, False, None, ...]"),
        ("Literal[u'x', 'a' 'b']", "Literal['x', 'ab']"),
    ],
)
def test_displays(annotation, display):
    assert contract(annotation)[1] == display
    assert same_tree(display, annotation)


@pytest.mark.parametrize(
    "value",
    ["a", "it's", 'say "hi"', "both ' and \"", "", "tab\tnew\nreturn\rback\\slash",
     "\x00\x01\x1f\x7f", "~ !#$%&()*+,-./09:;<=>?@AZ[]^_`az{|}"],
)
def test_string_literals_are_written_as_repr_writes_them(value):
    assert contract(f"Literal[{value!r}]")[1] == f"Literal[{value!r}]"


@pytest.mark.parametrize(
    "annotation",
    [
        "Literal[-1]", "Literal['é']", "Annotated[float, 1e-5]", "Annotated[float, 1e16]", "Annotated[float, 1e999]",
        "Annotated[complex, 1e-5j]", "Literal[b'x']", "Callable[..., lambda: 0]", "f'{x}'", "x[1:2]",
        "{'a': int}", "{int}", "a and b", "a < b", "x if c else y", "[x for x in y]", "f(x for x in y)",
        "(a + b).c", "(1).real", "'a'[0]", "[a][0]", "(a, b)[0]", "f()[0](1)(x := 1)", "not a", "~a", "+a",
    ],
)
def test_unrenderable_annotation_makes_the_whole_module_none(annotation, monkeypatch):
    source = f"def fine() -> int: return 1\nclass C:\n    def m(self):\n        def inner() -> {annotation}: pass\n"
    program = native.parse_program(source, *V)
    monkeypatch.setitem(sys.modules, "vorlen.analysis.models", None)  # nothing is looked up
    assert native.function_contract_facts(program, "p") is None
    assert native.function_contract_facts(program, "p") is None


def test_displays_of_a_string_annotation_and_a_missing_one_never_give_none():
    assert rows("def f() -> 'Literal[-1]': pass\ndef g(): pass\n")[0][4] == "Literal[-1]"


# ---- order and return shape


def test_source_order_methods_nested_and_async_definitions():
    source = (
        "def a():\n"
        "    def nested() -> bool:\n"
        "        return 1\n"
        "    return None\n"
        "async def b(): yield\n"
        "class C:\n"
        "    @property\n"
        "    def m(self): return self.x\n"
        "    async def n(self): pass\n"
        "def c(): lambda: (yield)\n"
    )
    assert [(r[0], r[1], r[2], r[5], r[6]) for r in rows(source)] == [
        ("a", 1, 0, False, None),
        ("nested", 2, 4, False, (3, 8)),
        ("b", 5, 0, True, None),
        ("m", 8, 4, False, (8, 17)),
        ("n", 9, 4, False, None),
        ("c", 10, 0, False, None),
    ]


@pytest.mark.parametrize(
    "body, yields, location",
    [
        ("return (yield)", False, (2, 4)),  # a returned expression is not looked into
        ("return", False, None),
        ("return None", False, None),
        ("return (None)", False, None),
        ("return None, 1", False, (2, 4)),
        ("x = yield from g()", True, None),
        ("await (yield)", True, None),
        ("def inner():\n        return 1\n        yield", False, None),
        ("lambda: 1\n    f(lambda: (yield))", False, None),
        ("class K:\n        yield 1\n        return 2", False, None),
        ("if a:\n        return None\n    elif b:\n        yield\n    else:\n        return 0", True, (7, 8)),
        ("try:\n        pass\n    except E:\n        return 2\n    finally:\n        return 3", False, (5, 8)),
        ("with c as d:\n        x = [(yield) for y in z] if 0 else 0", True, None),
        ("for x in y:\n        return x\n    return 1", False, (3, 8)),
        ("match x:\n        case 1:\n            return 1", False, (4, 12)),
    ],
)
def test_return_shape(body, yields, location):
    found = rows(f"def g():\n    {body}\n")
    assert found[0][5:] == (yields, location)


def test_decorated_definition_starts_at_its_keyword():
    assert rows("@a\n@b(\n  1)\nasync def f() -> int:\n    return 1\n")[0][1:3] == (4, 0)


# ---- the objects


def test_objects_path_and_enumeration_members():
    path = object()
    (fact,) = facts("def f() -> bool: return x\n", path=path)
    assert fact == models.FunctionContractFact(
        "f", models.SourceLocation(path, 1, 0), types.ReturnAnnotationCategory.BOOL, "bool", False,
        models.SourceLocation(path, 1, 17))
    assert fact.args[1].args[0] is path and fact.args[5].args[0] is path
    assert fact.args[2] is types.ReturnAnnotationCategory.BOOL and fact.args[4] is False
    (fact,) = facts("def g() -> Iterator[int]: yield 1\n", path=None)
    assert fact.args[4] is True and fact.args[5] is None and fact.args[1].args[0] is None
    assert facts("x = 1\n") == ()


def test_repeated_calls_give_equal_new_objects_and_use_current_classes(monkeypatch):
    program = native.parse_program("def f(): return 1\n", *V)
    first = native.function_contract_facts(program, "p")
    second = native.function_contract_facts(program, "p")
    assert first == second and first is not second and first[0] is not second[0]

    class Location(models.ModelObject):
        __slots__ = ()
        _arities = frozenset({3})

    monkeypatch.setattr(models, "SourceLocation", Location)
    fact = native.function_contract_facts(program, "p")[0]
    assert type(fact.args[1]) is Location and type(fact.args[5]) is Location


def test_lookup_failures_propagate(monkeypatch):
    program = native.parse_program("def f(): pass\n", *V)
    monkeypatch.setitem(sys.modules, "vorlen.analysis.models", None)
    with pytest.raises(ImportError):
        native.function_contract_facts(program, "p")
    monkeypatch.undo()
    monkeypatch.setattr(types, "ReturnAnnotationCategory", enum.Enum("ReturnAnnotationCategory", {"NONE": "none"}))
    with pytest.raises(ValueError):
        native.function_contract_facts(program, "p")
    with pytest.raises(TypeError) as caught:
        native.function_contract_facts("not a handle", "p")
    assert "'handle'" in str(caught.value)


# ---- large inputs on worker threads


def test_large_inputs_through_extract_fact_rows():
    terms = 100_000
    wide = "def wide() -> " + " | ".join(f"t{i % 7}" for i in range(terms)) + ":\n    return 1\n"
    long_chain = "def chain() -> a" + ".b" * 50_000 + ": pass\n"
    branches = "def branches(a):\n    if a:\n        return None\n" + "    elif a:\n        return None\n" * 20_000
    branches += "    elif a:\n        yield 2\n    else:\n        return a\n"
    programs = native.parse_programs([wide, long_chain, branches], *V)
    assert native.extract_fact_rows([(program, ["contracts"]) for program in programs]) == 3
    (wide_fact,), (chain_fact,), (branch_fact,) = (native.function_contract_facts(p, "p") for p in programs)
    assert wide_fact.args[3] == " | ".join(f"t{i % 7}" for i in range(terms))
    assert chain_fact.args[3] == "a" + ".b" * 50_000
    assert branch_fact.args[4] is True
    assert branch_fact.args[5].args[1:] == (3 + 2 * 20_000 + 4, 8)
