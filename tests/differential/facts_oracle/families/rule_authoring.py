"""Named calls, local call edges, assignment references and comparisons, written over CPython's ast.

Every call, assignment and comparison of the module in breadth-first order
(the child order of ast.iter_child_nodes, without contexts and operators),
built as the same stand-in model objects as the native functions and compared
object for object. String arguments take their value from ast.literal_eval of
their source text, so the native side's decoded values are checked against
CPython's reading of the text.
"""

import ast
import pathlib
import sys
import warnings

from vorlen.analysis import models

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1]))  # the oracles' shared helpers
from families._common import ancestors, first_difference, walk_with_parents  # noqa: E402

NAME = "rule_authoring"

_FUNCTIONS = (ast.FunctionDef, ast.AsyncFunctionDef)
_LOOPS = (ast.For, ast.AsyncFor, ast.While)


def location(path, node):
    return models.SourceLocation(path, node.lineno, node.col_offset)


def identity(path, definition):
    return models.DefinitionIdentity(definition.name, location(path, definition))


# ---- references


def base_name(expression):
    while isinstance(expression, ast.Subscript):
        expression = expression.value
    if isinstance(expression, ast.Name):
        return expression.id
    if isinstance(expression, ast.Attribute):
        return expression.attr
    return None


def lenient_name(expression):
    if isinstance(expression, ast.Name):
        return expression.id
    if isinstance(expression, ast.Attribute):
        value = lenient_name(expression.value)
        return f"{value}.{expression.attr}" if value is not None else expression.attr
    return None


def strict_parts(expression):
    while isinstance(expression, ast.Subscript):
        expression = expression.value
    if isinstance(expression, ast.Attribute):
        parts = strict_parts(expression.value)
        return parts + [expression.attr] if parts else []
    if isinstance(expression, ast.Name):
        return [expression.id]
    return []


def reference(expression):
    kinds = {ast.Name: "name", ast.Attribute: "attribute", ast.Subscript: "subscript"}
    receiver = base_name(expression.value) if isinstance(expression, ast.Attribute) else None
    return models.QualifiedReferenceFact(kinds.get(type(expression), "other"), lenient_name(expression),
                                         base_name(expression), receiver, tuple(strict_parts(expression)))


def stored_names(target, names):
    while isinstance(target, ast.Starred):
        target = target.value
    if isinstance(target, ast.Name):
        if isinstance(target.ctx, ast.Store):
            names.append(target.id)
    elif isinstance(target, (ast.List, ast.Tuple)):
        for element in target.elts:
            stored_names(element, names)


# ---- literals


def literal(source, index, argument):
    if not isinstance(argument, ast.Constant):
        return None
    value = argument.value
    if isinstance(value, str):
        text = ast.get_source_segment(source, argument)
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            value = ast.literal_eval("(" + text + ")")
        kind = "string"
    elif isinstance(value, bytes):
        kind = "bytes"
    elif isinstance(value, bool):
        kind = "boolean"
    elif isinstance(value, int):
        kind = "integer"
    elif isinstance(value, float):
        kind = "float"
    elif isinstance(value, complex):
        kind, value = "complex", complex(0.0, value.imag)
    elif value is None:
        kind = "none"
    elif value is Ellipsis:
        kind, value = "ellipsis", None
    else:
        return None
    return models.LiteralArgumentFact(index, kind, value)


# ---- the four families


def rule_calls(path, source, nodes, parents):
    named, edges = [], []
    for index, node in enumerate(nodes):
        if not isinstance(node, ast.Call):
            continue
        around = [nodes[i] for i in ancestors(parents, index)]
        classes = [identity(path, n) for n in around if isinstance(n, ast.ClassDef)]
        functions = [identity(path, n) for n in around if isinstance(n, _FUNCTIONS)]
        in_loop = any(isinstance(n, _LOOPS) for n in around)
        literals = [literal(source, i, argument) for i, argument in enumerate(node.args)]
        named.append(models.NamedCallFact(
            location(path, node), lenient_name(node.func), reference(node.func),
            classes[0] if classes else None, functions[0] if functions else None,
            tuple(classes), tuple(functions), in_loop, tuple(fact for fact in literals if fact is not None),
            isinstance(nodes[parents[index]], ast.Expr),
            isinstance(node.func, ast.Name) and node.func.id == "super"))
        for at in ancestors(parents, index):
            if not isinstance(nodes[at], _FUNCTIONS):
                continue
            owner = next((nodes[i] for i in ancestors(parents, at) if isinstance(nodes[i], ast.ClassDef)), None)
            edges.append(models.LocalCallEdgeFact(
                location(path, node), identity(path, nodes[at]), identity(path, owner) if owner else None,
                reference(node.func), in_loop))
    return named, edges


def rule_references(path, nodes, parents):
    assignments, comparisons = [], []
    for index, node in enumerate(nodes):
        if isinstance(node, (ast.Assign, ast.AnnAssign)):
            targets = node.targets if isinstance(node, ast.Assign) else [node.target]
            names = []
            for target in targets:
                stored_names(target, names)
            value = node.value
            value = (reference(value) if isinstance(value, (ast.Name, ast.Attribute)) and strict_parts(value)
                     else None)
            around = [nodes[i] for i in ancestors(parents, index)]
            owner = next((identity(path, n) for n in around if isinstance(n, ast.ClassDef)), None)
            function = next((identity(path, n) for n in around if isinstance(n, _FUNCTIONS)), None)
            assignments.append(models.AssignmentReferenceFact(location(path, node), owner, function,
                                                              tuple(names), value))
        elif isinstance(node, ast.Compare):
            operands = [reference(operand) if isinstance(operand, (ast.Name, ast.Attribute, ast.Subscript))
                        else None for operand in [node.left, *node.comparators]]
            comparisons.append(models.ComparisonFact(location(path, node), tuple(operands)))
    return assignments, comparisons


def compare(case):
    if "\r" in case.source.replace("\r\n", ""):
        return {"files skipped (lone carriage return)": 1}, []
    native, handle, path = case.native, case.handle, case.path
    nodes, parents = walk_with_parents(case.tree)
    named, edges = rule_calls(path, case.source, nodes, parents)
    assignments, comparisons = rule_references(path, nodes, parents)
    differences = []
    for label, got, expected in (
        ("named calls", native.named_call_facts(handle, path), named),
        ("local call edges", native.local_call_edge_facts(handle, path), edges),
        ("assignment references", native.assignment_reference_facts(handle, path), assignments),
        ("comparisons", native.comparison_facts(handle, path), comparisons),
    ):
        if list(got) != expected:
            differences.append(f"{path}: {label} {first_difference(list(got), expected)}")
    counts = {"files": 1, "named calls": len(named), "local call edges": len(edges),
              "assignment references": len(assignments), "comparisons": len(comparisons),
              "literal arguments": sum(len(fact.args[8]) for fact in named)}
    return counts, differences
