"""The module-level families (references, test-module layout, hygiene,
comments, project functions and discarded calls) written over CPython's ast and tokenize.

Each reference builds the same stand-in model objects as the native functions, so
the two sides compare object for object.
"""

import ast
import collections
import io
import pathlib
import sys
import tokenize

from vorlen.analysis import models

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1]))  # the oracles' shared helpers
from families._common import first_difference  # noqa: E402
from families._common import walk_with_parents as breadth_first  # noqa: E402

NAME = "module_shape"


def location(path, node):
    return models.SourceLocation(path, node.lineno, node.col_offset)


def is_string_literal(node):
    return isinstance(node, ast.Constant) and type(node.value) is str


# ---- references


def import_fact(path, node, module_level):
    aliases = tuple(
        models.ImportAliasFact(alias.name, tuple(alias.name.split(".")),
                               alias.asname if alias.asname is not None else alias.name.rsplit(".", 1)[-1])
        for alias in node.names)
    if isinstance(node, ast.ImportFrom):
        parts = tuple(node.module.split(".")) if node.module else ()
        return models.ImportFact(location(path, node), parts, aliases, node.level, True, module_level)
    return models.ImportFact(location(path, node), (), aliases, 0, False, module_level)


def private_capitalised(name):
    return len(name) >= 2 and name[0] == "_" and name[1].isupper()


def base_name(node):
    while isinstance(node, ast.Attribute):
        node = node.value
    return node.id if isinstance(node, ast.Name) else None


def reference_facts(path, tree):
    nodes, parents = breadth_first(tree)
    made = {}
    imports = []
    for kind in (ast.ImportFrom, ast.Import):
        for index, node in enumerate(nodes):
            if isinstance(node, kind):
                made[index] = import_fact(path, node, parents[index] == 0)
                imports.append(made[index])
    references = []
    for index, node in enumerate(nodes):
        if index in made:
            references.append(made[index])
        elif isinstance(node, ast.Attribute) and private_capitalised(node.attr):
            references.append(models.AttributeReferenceFact(location(path, node), base_name(node.value), node.attr))
    return models.ReferenceFacts(tuple(imports), tuple(references))


# ---- test-module layout


def is_dataclass(node):
    return isinstance(node, ast.ClassDef) and any(decorator_name(d).endswith("dataclass") for d in node.decorator_list)


def decorator_name(node):
    while isinstance(node, ast.Call):
        node = node.func
    parts = []
    while isinstance(node, ast.Attribute):
        parts.append(node.attr)
        node = node.value
        while isinstance(node, ast.Call):
            node = node.func
    if isinstance(node, ast.Name):
        parts.append(node.id)
    return ".".join(reversed(parts))


def target_names(node):
    if isinstance(node, ast.Assign):
        return [t.id for t in node.targets if isinstance(t, ast.Name)]
    if isinstance(node, ast.AnnAssign) and isinstance(node.target, ast.Name):
        return [node.target.id]
    return []


def test_module_facts(path, tree):
    body = tree.body
    only_docstring = not body or (len(body) == 1 and isinstance(body[0], ast.Expr) and is_string_literal(body[0].value))
    code, non_test, test_cases, late_private = [], [], [], []
    seen_test = False
    for statement in body:
        here = location(path, statement)
        if not (isinstance(statement, (ast.Import, ast.ImportFrom)) or is_dataclass(statement)
                or (isinstance(statement, ast.Expr) and is_string_literal(statement.value))):
            code.append(here)
        if isinstance(statement, (ast.FunctionDef, ast.AsyncFunctionDef)):
            if statement.name.startswith("test_"):
                seen_test = True
            else:
                non_test.append(here)
        names = target_names(statement)
        if any(n == "TEST_CASES" or n.endswith("_TEST_CASES") for n in names):
            test_cases.append(here)
        if seen_test and any(n.startswith("_") for n in names):
            late_private.append(here)
    return models.PytestModuleFacts(only_docstring, tuple(code), tuple(non_test), tuple(test_cases),
                                    tuple(late_private))


# ---- hygiene

GENERIC_EXCEPTIONS = {"KeyError", "Exception", "TypeError", "ValueError", "RuntimeError", "NotImplementedError",
                      "AssertionError"}


def leftmost_base_name(node):
    while True:
        if isinstance(node, ast.Name):
            return node.id
        if isinstance(node, ast.Attribute):
            node = node.value
        elif isinstance(node, ast.Call):
            node = node.func
        else:
            return None


def decision_literal_nodes(node):
    while (isinstance(node, ast.Call) and isinstance(node.func, ast.Name) and node.func.id == "frozenset"
           and len(node.args) == 1 and not node.keywords):
        node = node.args[0]
    if isinstance(node, (ast.UnaryOp, ast.Constant)):
        return [node]
    if isinstance(node, (ast.Set, ast.List, ast.Tuple)):
        return [found for element in node.elts for found in decision_literal_nodes(element)]
    return []


def is_number(node):
    return isinstance(node, ast.Constant) and type(node.value) in (int, float, complex)


def exempt(value):
    if isinstance(value, complex):
        return value.imag == 0.0 and value.real in (0.0, 1.0, -1.0)
    return value in (0, 1, -1)


def swallowed(handler):
    if handler.name is not None or not (isinstance(handler.type, ast.Name) and handler.type.id == "Exception"):
        return False
    if len(handler.body) != 1:
        return False
    statement = handler.body[0]
    if isinstance(statement, ast.Continue):
        return True
    if not isinstance(statement, ast.Return) or statement.value is None:
        return False
    value = statement.value
    if isinstance(value, ast.Constant):
        return value.value is None or value.value is False
    return (isinstance(value, ast.Dict) and not value.keys) or (isinstance(value, ast.Tuple) and not value.elts)


def hygiene_facts(path, tree):
    nodes, _ = breadth_first(tree)
    docstrings = []
    bodies = [tree.body]
    for kind in (ast.FunctionDef, ast.AsyncFunctionDef, ast.ClassDef):
        bodies.extend(node.body for node in nodes if type(node) is kind)
    for body in bodies:
        if body and isinstance(body[0], ast.Expr) and is_string_literal(body[0].value):
            statement = body[0]
            if statement.lineno < statement.end_lineno or "\n" in statement.value.value:
                docstrings.append(location(path, statement))
    raises = [location(path, n) for n in nodes
              if isinstance(n, ast.Raise) and n.exc is not None and leftmost_base_name(n.exc) in GENERIC_EXCEPTIONS]
    asserts = [location(path, n) for n in nodes if isinstance(n, ast.Assert)]
    excepts = [location(path, n) for n in nodes if isinstance(n, ast.ExceptHandler) and swallowed(n)]
    strings, numbers = [], []
    comparisons = [n for n in nodes if isinstance(n, ast.Compare)]
    for comparison in comparisons:
        main_guard = (len(comparison.ops) == 1 and isinstance(comparison.ops[0], ast.Eq)
                      and isinstance(comparison.left, ast.Name) and comparison.left.id == "__name__"
                      and is_string_literal(comparison.comparators[0])
                      and comparison.comparators[0].value == "__main__")
        if main_guard:
            continue
        for operand in [comparison.left, *comparison.comparators]:
            strings.extend(location(path, n) for n in decision_literal_nodes(operand) if is_string_literal(n))
    for comparison in comparisons:
        for operand in [comparison.left, *comparison.comparators]:
            for node in decision_literal_nodes(operand):
                if is_number(node) and not exempt(node.value):
                    numbers.append(location(path, node))
                elif (isinstance(node, ast.UnaryOp) and isinstance(node.op, ast.USub) and is_number(node.operand)
                      and not exempt(-node.operand.value)):
                    numbers.append(location(path, node))
    return models.HygieneFacts(tuple(docstrings), tuple(raises), tuple(asserts), tuple(excepts), tuple(strings),
                               tuple(numbers))


# ---- comments


def comment_facts(path, source):
    tokens = tokenize.generate_tokens(io.StringIO(source).readline)
    return tuple(models.CommentFact(path, token.start[0], token.start[1], token.string.strip())
                 for token in tokens if token.type == tokenize.COMMENT)


# ---- project functions and discarded calls

NO_RESULT = {"None", "NoReturn", "Never"}
FUNCTIONS = (ast.FunctionDef, ast.AsyncFunctionDef)


def meaningful_result(definition):
    annotation = definition.returns
    if annotation is None:
        return False
    if isinstance(annotation, ast.Name):
        return annotation.id not in NO_RESULT
    if isinstance(annotation, ast.Attribute):
        return annotation.attr not in NO_RESULT
    if isinstance(annotation, ast.Constant):
        if annotation.value is None:
            return False
        if type(annotation.value) is str:
            return annotation.value.split(".")[-1] not in NO_RESULT
    return True


def project_facts(path, tree):
    functions = tuple(models.ProjectFunctionFact(s.name, meaningful_result(s)) for s in tree.body
                      if isinstance(s, FUNCTIONS))
    defined = {s.name for s in tree.body if isinstance(s, FUNCTIONS)}
    from_imports = [s for s in tree.body if isinstance(s, ast.ImportFrom) and s.level == 0 and s.module]
    imports = [s for s in tree.body if isinstance(s, ast.Import)]
    rows = []

    def callee_row(func, local):
        if isinstance(func, ast.Name):
            if func.id in local:
                return None
            if func.id in defined:
                return None, func.id
            for statement in from_imports:
                for alias in statement.names:
                    if (alias.asname or alias.name) == func.id:
                        return statement.module, alias.name
            return None
        if isinstance(func, ast.Attribute) and isinstance(func.value, ast.Name):
            for statement in imports:
                for alias in statement.names:
                    if alias.asname == func.value.id or (alias.asname is None and alias.name == func.value.id
                                                         and "." not in alias.name):
                        return alias.name, func.attr
        return None

    def collect(node, local):
        if isinstance(node, (ast.FunctionDef, ast.AsyncFunctionDef, ast.ClassDef, ast.Lambda)):
            return
        if isinstance(node, ast.Expr):
            value = node.value.value if isinstance(node.value, ast.Await) else node.value
            if isinstance(value, ast.Call):
                found = callee_row(value.func, local)
                if found is not None:
                    rows.append(models.DiscardedProjectCallFact(location(path, node), *found))
                return
        for child in ast.iter_child_nodes(node):
            collect(child, local)

    for statement in tree.body:
        if isinstance(statement, FUNCTIONS):
            args = statement.args
            local = {a.arg for a in args.posonlyargs + args.args + args.kwonlyargs}
            local.update(a.arg for a in (args.vararg, args.kwarg) if a is not None)
            local.update(n.id for n in ast.walk(statement) if isinstance(n, ast.Name) and isinstance(n.ctx, ast.Store))
            for inner in statement.body:
                collect(inner, local)
    return functions, models.ProjectCallFacts(tuple(rows))


# ---- comparison


def _shared_imports(facts):
    imports = {id(fact) for fact in facts.args[0]}
    in_stream = [fact for fact in facts.args[1] if type(fact).__name__ == "ImportFact"]
    return len(in_stream) == len(imports) and all(id(fact) in imports for fact in in_stream)


def compare(case):
    native, handle, path, tree = case.native, case.handle, case.path, case.tree
    if "\r" in case.source.replace("\r\n", ""):
        return {"files skipped (lone carriage return)": 1}, []
    differences = []
    counts = collections.Counter(files=1)

    got, expected = native.reference_facts(handle, path), reference_facts(path, tree)
    counts["imports"] += len(expected.args[0])
    counts["reference events"] += len(expected.args[1])
    if got != expected:
        differences.append(f"{path}: references differ: native {got!r:.300} oracle {expected!r:.300}")
    elif not _shared_imports(got):
        differences.append(f"{path}: import events are not the objects of the import tuple")

    got, expected = native.test_module_facts(handle, path), test_module_facts(path, tree)
    counts["test-module locations"] += sum(len(a) for a in expected.args[1:])
    if got != expected:
        differences.append(f"{path}: test module differs: native {got!r:.300} oracle {expected!r:.300}")

    got, expected = native.hygiene_facts(handle, path), hygiene_facts(path, tree)
    counts["hygiene locations"] += sum(len(a) for a in expected.args)
    if got != expected:
        differences.append(f"{path}: hygiene differs: native {got!r:.300} oracle {expected!r:.300}")

    got, expected = native.project_facts(handle, path), project_facts(path, tree)
    counts["project functions"] += len(expected[0])
    counts["discarded calls"] += len(expected[1].args[0])
    if got != expected:
        differences.append(f"{path}: project facts differ: native {got!r:.300} oracle {expected!r:.300}")

    try:
        expected = comment_facts(path, case.source)
    except (tokenize.TokenError, SyntaxError):
        counts["files whose comments tokenize cannot list"] += 1
    else:
        got = native.comment_facts(handle, path)
        counts["comments"] += len(expected)
        if got != expected:
            differences.append(f"{path}: comments differ: {first_difference(got, expected)}")
    return dict(counts), differences
