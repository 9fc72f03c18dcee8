"""Function contracts over CPython's ast, and the displays read back by CPython.

Two comparisons per file:
  * the rows of function_contract_facts against a direct reading of the
    contracts over CPython's tree (None for the module when some annotation
    has no display);
  * every display of an annotation that is not a string literal, parsed with
    ast.parse(display, mode="eval"), against the annotation's own tree. Node
    positions are not compared, nor the `kind` of a string constant (the
    display drops a `u` prefix); everything else must be equal.
"""

import ast
import math
import warnings

NAME = "contracts"

_CATEGORIES = {
    "None": "none", "NoReturn": "none", "Never": "none", "bool": "bool", "TypeGuard": "type-guard",
    "TypeIs": "type-is", "Iterator": "iterator", "Generator": "generator", "AsyncIterator": "async-iterator",
    "AsyncGenerator": "async-generator",
}
_PRECEDENCE = {
    ast.Add: ("+", 5), ast.Sub: ("-", 5), ast.Mult: ("*", 6), ast.MatMult: ("@", 6), ast.Div: ("/", 6),
    ast.Mod: ("%", 6), ast.FloorDiv: ("//", 6), ast.Pow: ("**", 7), ast.LShift: ("<<", 4), ast.RShift: (">>", 4),
    ast.BitOr: ("|", 1), ast.BitXor: ("^", 2), ast.BitAnd: ("&", 3),
}
_PRIMARY = (ast.Name, ast.Attribute, ast.Subscript, ast.Call)
_SKIPPED_CHILDREN = (ast.expr_context, ast.operator, ast.boolop, ast.unaryop, ast.cmpop)


class Absent(Exception):
    """The annotation has no display."""


def is_none(node):
    return isinstance(node, ast.Constant) and node.value is None and not isinstance(node.value, bool)


def expression_category(node):
    if is_none(node):
        return "none"
    if isinstance(node, ast.Subscript):
        node = node.value
    if isinstance(node, ast.Attribute):
        return _CATEGORIES.get(node.attr, "other")
    if isinstance(node, ast.Name):
        return _CATEGORIES.get(node.id, "other")
    return "other"


def string_text(value):
    quote = '"' if "'" in value and '"' not in value else "'"
    out = [quote]
    for ch in value:
        code = ord(ch)
        if code > 0x7F:
            raise Absent
        if ch == "\t":
            out.append("\\t")
        elif ch == "\n":
            out.append("\\n")
        elif ch == "\r":
            out.append("\\r")
        elif ch == "\\":
            out.append("\\\\")
        elif ch == quote:
            out.append("\\" + ch)
        elif code < 0x20 or code == 0x7F:
            out.append("\\x%02x" % code)
        else:
            out.append(ch)
    out.append(quote)
    return "".join(out)


def decimal_text(value):
    if not math.isfinite(value) or (value != 0 and not 0.0001 <= abs(value) < 1e16):
        raise Absent
    text = repr(value)  # shortest round trip; no exponent within these limits
    assert "e" not in text, text
    return text


def constant_text(node, source):
    value = node.value
    if value is None or value is True or value is False or value is Ellipsis:
        return {None: "None", True: "True", False: "False", Ellipsis: "..."}[value]
    if isinstance(value, int):
        return str(value) if value < 2**64 else ast.get_source_segment(source, node)
    if isinstance(value, float):
        return decimal_text(value)
    if isinstance(value, complex):
        if value.real != 0:
            raise Absent
        text = decimal_text(value.imag)
        return (text[:-2] if text.endswith(".0") else text) + "j"
    if isinstance(value, str):
        return string_text(value)
    raise Absent  # bytes


def elements_view(elements, source):
    texts = [render(element, 0, source) for element in elements]
    return texts[0] + "," if len(texts) == 1 else ", ".join(texts)


def render(node, minimum, source):
    if isinstance(node, ast.Name):
        return node.id
    if isinstance(node, ast.Attribute):
        if not isinstance(node.value, _PRIMARY):
            raise Absent
        return render(node.value, 0, source) + "." + node.attr
    if isinstance(node, ast.Subscript):
        if not isinstance(node.value, _PRIMARY):
            raise Absent
        piece = node.slice
        inner = (elements_view(piece.elts, source) if isinstance(piece, ast.Tuple) and piece.elts
                 else render(piece, 0, source))
        return render(node.value, 0, source) + "[" + inner + "]"
    if isinstance(node, ast.Call):
        if not isinstance(node.func, _PRIMARY):
            raise Absent
        arguments = [render(argument, 0, source) for argument in node.args]
        for keyword in node.keywords:
            value = render(keyword.value, 0, source)
            arguments.append(f"{keyword.arg}={value}" if keyword.arg is not None else "**" + value)
        return render(node.func, 0, source) + "(" + ", ".join(arguments) + ")"
    if isinstance(node, ast.Starred):
        return "*" + render(node.value, 0, source)
    if isinstance(node, ast.List):
        return "[" + ", ".join(render(element, 0, source) for element in node.elts) + "]"
    if isinstance(node, ast.Tuple):
        return "(" + elements_view(node.elts, source) + ")" if node.elts else "()"
    if isinstance(node, ast.BinOp):
        text, precedence = _PRECEDENCE[type(node.op)]
        left_minimum = precedence + 1 if isinstance(node.op, ast.Pow) else precedence
        whole = f"{render(node.left, left_minimum, source)} {text} {render(node.right, precedence + 1, source)}"
        return "(" + whole + ")" if precedence < minimum else whole
    if isinstance(node, ast.Constant):
        return constant_text(node, source)
    raise Absent


def annotation_category(annotation, source, target):
    if annotation is None:
        return "missing", "missing"
    if isinstance(annotation, ast.Constant) and isinstance(annotation.value, str):
        try:
            with warnings.catch_warnings():
                warnings.simplefilter("ignore")
                parsed = ast.parse(annotation.value, mode="eval", feature_version=target)
        except (SyntaxError, ValueError, MemoryError, RecursionError):
            return "other", annotation.value
        return expression_category(parsed.body), annotation.value
    try:
        display = render(annotation, 0, source)
    except Absent:
        display = None
    return expression_category(annotation), display


def return_shape(node):
    """(first qualifying return statement or None, yields), depth first in child order."""
    found, yields = None, False
    stack = [node]
    while stack:
        node = stack.pop()
        if isinstance(node, (ast.FunctionDef, ast.AsyncFunctionDef, ast.ClassDef, ast.Lambda)):
            continue
        if isinstance(node, ast.Return):
            if found is None and node.value is not None and not is_none(node.value):
                found = node
            continue
        if isinstance(node, (ast.Yield, ast.YieldFrom)):
            yields = True
            continue
        children = [c for c in ast.iter_child_nodes(node) if not isinstance(c, _SKIPPED_CHILDREN)]
        stack.extend(reversed(children))
    return found, yields


def contract_rows(tree, source, target):
    functions = [node for node in ast.walk(tree) if isinstance(node, (ast.FunctionDef, ast.AsyncFunctionDef))]
    functions.sort(key=lambda node: (node.lineno, node.col_offset))
    rows = []
    for function in functions:
        found, yields = None, False
        for statement in function.body:
            statement_found, statement_yields = return_shape(statement)
            found = found or statement_found
            yields = yields or statement_yields
        category, display = annotation_category(function.returns, source, target)
        where = (found.lineno, found.col_offset) if found is not None else None
        rows.append((function.name, function.lineno, function.col_offset, category, display, yields, where))
    return rows


def tree_shape(node):
    """The tree as nested tuples, without positions and without a string constant's kind."""
    if isinstance(node, ast.AST):
        fields = tuple((name, tree_shape(getattr(node, name, None))) for name in node._fields
                       if not (isinstance(node, ast.Constant) and name == "kind"))
        return (type(node).__name__, fields)
    if isinstance(node, list):
        return tuple(tree_shape(item) for item in node)
    return (type(node).__name__, node)


def round_trip_difference(display, annotation):
    try:
        parsed = ast.parse(display, mode="eval").body
    except SyntaxError as error:
        return f"display {display!r} does not parse: {error}"
    if tree_shape(parsed) != tree_shape(annotation):
        return f"display {display!r} reads back as {ast.dump(parsed)}, not {ast.dump(annotation)}"
    return None


def _plain_row(fact):
    location, where = fact.args[1], fact.args[5]
    return (fact.args[0], location.args[1], location.args[2], fact.args[2].value, fact.args[3], fact.args[4],
            None if where is None else (where.args[1], where.args[2]))


def compare(case):
    if "\r" in case.source.replace("\r\n", ""):
        return {"files skipped (lone carriage return)": 1}, []
    target = (3, 13)
    path = case.path
    facts = case.native.function_contract_facts(case.handle, path)
    expected = contract_rows(case.tree, case.source, target)
    complete = all(row[4] is not None for row in expected)
    counts, differences = {"files": 1}, []
    if not complete:
        counts["files answered None"] = 1
        if facts is not None:
            differences.append(f"{path}: expected None, native gave {len(facts)} rows")
        displays = [row[4] for row in expected]
    else:
        got = None if facts is None else [_plain_row(fact) for fact in facts]
        counts["contract rows"] = len(expected)
        if got != expected:
            if got is None:
                differences.append(f"{path}: native answered None, oracle has {len(expected)} rows")
            else:
                mismatched = [(g, e) for g, e in zip(got, expected) if g != e][:2]
                differences.append(f"{path}: rows differ ({len(got)} native, {len(expected)} oracle): {mismatched}")
        displays = [row[4] for row in (got or expected)] if got is not None and len(got) == len(expected) else []
    functions = sorted((node for node in ast.walk(case.tree) if isinstance(node, (ast.FunctionDef, ast.AsyncFunctionDef))),
                       key=lambda node: (node.lineno, node.col_offset))
    for function, display in zip(functions, displays):
        annotation = function.returns
        if annotation is None or display is None:
            continue
        if isinstance(annotation, ast.Constant) and isinstance(annotation.value, str):
            continue
        key = "displays read back" if complete else "displays read back (oracle's, module answered None)"
        counts[key] = counts.get(key, 0) + 1
        problem = round_trip_difference(display, annotation)
        if problem:
            differences.append(f"{path}:{function.lineno}: {problem}")
    return counts, differences
