"""The module-level families (references, test-module layout, comments) written over CPython's ast and tokenize.

Each reference builds the same stand-in model objects as the native functions, so
the two sides compare object for object.
"""

import ast
import collections
import io
import tokenize

from vorlen.analysis import models

NAME = "module_shape"

_LEAVES = (ast.expr_context, ast.operator, ast.boolop, ast.unaryop, ast.cmpop)


def breadth_first(tree):
    nodes, parents = [], []
    queue = collections.deque([(tree, None)])
    while queue:
        node, parent = queue.popleft()
        index = len(nodes)
        nodes.append(node)
        parents.append(parent)
        for child in ast.iter_child_nodes(node):
            if not isinstance(child, _LEAVES):
                queue.append((child, index))
    return nodes, parents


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


# ---- comments


def comment_facts(path, source):
    tokens = tokenize.generate_tokens(io.StringIO(source).readline)
    return tuple(models.CommentFact(path, token.start[0], token.start[1], token.string.strip())
                 for token in tokens if token.type == tokenize.COMMENT)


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

    try:
        expected = comment_facts(path, case.source)
    except (tokenize.TokenError, SyntaxError):
        counts["files whose comments tokenize cannot list"] += 1
    else:
        got = native.comment_facts(handle, path)
        counts["comments"] += len(expected)
        if got != expected:
            differences.append(f"{path}: comments differ: {_first_difference(got, expected)}")
    return dict(counts), differences


def _first_difference(got, expected):
    for index, (a, b) in enumerate(zip(got, expected)):
        if a != b:
            return f"at {index}: native {a!r} oracle {b!r}"
    return f"native has {len(got)}, oracle {len(expected)}"
