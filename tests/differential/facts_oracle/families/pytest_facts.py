"""The test-harness families written directly over CPython's ast: control flow, pytest test functions
and evaluate-rule calls, compared object for object with the native functions."""

import ast
import collections
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[3] / "python" / "support"))

from vorlen.analysis import models, types  # noqa: E402

NAME = "pytest_facts"

_LEAVES = (ast.expr_context, ast.operator, ast.boolop, ast.unaryop, ast.cmpop)
_FUNCTIONS = (ast.FunctionDef, ast.AsyncFunctionDef)
_COMPREHENSIONS = (ast.ListComp, ast.SetComp, ast.DictComp, ast.GeneratorExp)


def children(node):
    return [child for child in ast.iter_child_nodes(node) if not isinstance(child, _LEAVES)]


def breadth_first(node):
    nodes, queue = [], collections.deque([node])
    while queue:
        current = queue.popleft()
        nodes.append(current)
        queue.extend(children(current))
    return nodes


def breadth_first_with_parents(tree):
    nodes, parents, queue = [], [], collections.deque([(tree, None)])
    while queue:
        current, parent = queue.popleft()
        index = len(nodes)
        nodes.append(current)
        parents.append(parent)
        queue.extend((child, index) for child in children(current))
    return nodes, parents


def function_order(nodes):
    return ([n for n in nodes if type(n) is ast.FunctionDef]
            + [n for n in nodes if type(n) is ast.AsyncFunctionDef])


def start(node):
    if hasattr(node, "lineno"):
        return node.lineno, node.col_offset
    return 1, 0


class Offsets:
    """Byte offsets of (line, byte column) positions."""

    def __init__(self, source):
        data = source.encode("utf-8", "surrogatepass")
        self.starts = [0]
        for i, byte in enumerate(data):
            if byte == 0x0A:
                self.starts.append(i + 1)

    def offset(self, line, column):
        return self.starts[line - 1] + column


def decorator_name(expression):
    while isinstance(expression, ast.Call):
        expression = expression.func
    if isinstance(expression, ast.Name):
        return expression.id
    if isinstance(expression, ast.Attribute):
        base = decorator_name(expression.value)
        return f"{base}.{expression.attr}" if base else expression.attr
    return ""


# ---- control flow


def is_complex(node):
    if len(node.generators) > 1:
        return True
    return any(isinstance(below, _COMPREHENSIONS) for child in children(node) for below in breadth_first(child))


def source_range(path, node, offsets):
    if not hasattr(node, "lineno"):
        return models.SourceRange(path, models.SourcePosition(1, 0, 0), models.SourcePosition(1, 0, 0))
    first = models.SourcePosition(node.lineno, node.col_offset, offsets.offset(node.lineno, node.col_offset))
    last = models.SourcePosition(node.end_lineno, node.end_col_offset,
                                 offsets.offset(node.end_lineno, node.end_col_offset))
    return models.SourceRange(path, first, last)


def test_conditionals(statements):
    found = set()
    for statement in statements:
        if not isinstance(statement, (ast.FunctionDef, ast.AsyncFunctionDef, ast.ClassDef)):
            continue
        for inner in statement.body:
            for node in breadth_first(inner):
                if isinstance(node, (ast.If, ast.Match, ast.IfExp)):
                    found.add(start(node))
                elif isinstance(node, _COMPREHENSIONS):
                    if any(clause.ifs for clause in node.generators) and not is_complex(node):
                        found.add(start(node))
    return sorted(found)


def control_flow(tree, path, offsets):
    nodes = breadth_first(tree)
    conditionals = []
    for function in function_order(nodes):
        decorators = tuple(decorator_name(d) for d in function.decorator_list)
        for node in breadth_first(function):
            if isinstance(node, (ast.While, ast.If, ast.Match, ast.IfExp)):
                conditionals.append(models.FunctionConditionalFact(function.name, decorators,
                                                                   source_range(path, node, offsets)))
            elif isinstance(node, ast.comprehension):
                for condition in node.ifs:
                    conditionals.append(models.FunctionConditionalFact(function.name, decorators,
                                                                       source_range(path, condition, offsets)))
    comprehensions = [models.SourceLocation(path, *start(node))
                      for kind in _COMPREHENSIONS for node in nodes if type(node) is kind and is_complex(node)]
    top = [s for s in tree.body if isinstance(s, (ast.FunctionDef, ast.AsyncFunctionDef, ast.ClassDef))]
    tests = [models.SourceLocation(path, *location) for location in test_conditionals(top)]
    return tuple(conditionals), tuple(comprehensions), tuple(tests)


# ---- comparison


def _first_difference(label, got, expected):
    for i, (a, b) in enumerate(zip(got, expected)):
        if a != b:
            return f"{label} {i}: native {a!r} oracle {b!r}"
    return f"{label}: native {len(got)} items, oracle {len(expected)}"


def compare(case):
    native, handle, path, tree = case.native, case.handle, case.path, case.tree
    if "\r" in case.source.replace("\r\n", ""):
        return {"files skipped (lone carriage return)": 1}, []
    offsets = Offsets(case.source)
    differences = []
    got = native.control_flow_facts(handle, path)
    expected = control_flow(tree, path, offsets)
    for label, a, b in zip(("function conditionals", "complex comprehensions", "test conditionals"), got, expected):
        if a != b:
            differences.append(f"{path}: {_first_difference(label, a, b)}")
    counts = {"files": 1, "function conditionals": len(got[0]), "complex comprehensions": len(got[1]),
              "test conditionals": len(got[2])}
    return counts, differences
