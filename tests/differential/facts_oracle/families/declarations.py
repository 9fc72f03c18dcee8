"""Module declarations, dataclasses and class declarations written directly over CPython's ast.

Builds the same stand-in model objects as module_declaration_facts,
dataclass_facts and class_declaration_facts and compares them object for
object. Also imported by tests/python/test_declaration_facts.py.
"""

import ast
import collections
import pathlib
import sys

from vorlen.analysis import models

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1]))  # the oracles' shared helpers
from families._common import decorator_name, first_difference  # noqa: E402

NAME = "declarations"

_LEAVES = (ast.expr_context, ast.operator, ast.boolop, ast.unaryop, ast.cmpop)
_FUNCTIONS = (ast.FunctionDef, ast.AsyncFunctionDef)
_TYPE_BASES = {"Enum", "Flag", "IntEnum", "StrEnum", "IntFlag", "Protocol", "TypedDict", "NamedTuple"}


# ---- walks and positions


def breadth_first(start):
    """(node, parent index) pairs, the start first, children in field order."""
    order = []
    queue = collections.deque([(start, None)])
    while queue:
        node, parent = queue.popleft()
        index = len(order)
        order.append((node, parent))
        for child in ast.iter_child_nodes(node):
            if not isinstance(child, _LEAVES):
                queue.append((child, index))
    return order


def position(node):
    if hasattr(node, "lineno"):
        return node.lineno, node.col_offset
    return 1, 0


# ---- naming predicates




def subscript_base_name(expression):
    if isinstance(expression, ast.Name):
        return expression.id
    if isinstance(expression, ast.Attribute):
        return expression.attr
    if isinstance(expression, ast.Subscript):
        return subscript_base_name(expression.value)
    return None


def assignment_target_names(statement):
    if isinstance(statement, ast.Assign):
        return [target.id for target in statement.targets if isinstance(target, ast.Name)]
    if isinstance(statement, ast.AnnAssign) and isinstance(statement.target, ast.Name):
        return [statement.target.id]
    return []


def _dataclass_decorated(definition):
    return any(decorator_name(d).endswith("dataclass") for d in definition.decorator_list)


def _base_names(definition):
    return [subscript_base_name(base) for base in definition.bases]


def is_type_class(definition):
    if _dataclass_decorated(definition) or "BaseModel" in _base_names(definition):
        return False
    return any(name in _TYPE_BASES for name in _base_names(definition))


def is_model_class(definition):
    if definition.name.startswith("_"):
        return False
    return _dataclass_decorated(definition) or "BaseModel" in _base_names(definition)


def is_exception_class(definition):
    names = [definition.name] + [n for n in _base_names(definition) if n is not None]
    return any(name.endswith(("Error", "Exception")) for name in names)


def is_public_type_alias(statement):
    if isinstance(statement, ast.AnnAssign) and isinstance(statement.target, ast.Name):
        return not statement.target.id.startswith("_") and subscript_base_name(statement.annotation) == "TypeAlias"
    type_alias = getattr(ast, "TypeAlias", None)
    if type_alias is not None and isinstance(statement, type_alias) and isinstance(statement.name, ast.Name):
        return not statement.name.id.startswith("_")
    return False


def is_nonexecuting_guard(test):
    if isinstance(test, ast.Name):
        return test.id == "TYPE_CHECKING"
    return (isinstance(test, ast.Compare) and len(test.ops) == 1 and isinstance(test.ops[0], ast.Eq)
            and isinstance(test.left, ast.Name) and test.left.id == "__name__"
            and isinstance(test.comparators[0], ast.Constant) and test.comparators[0].value == "__main__"
            and type(test.comparators[0].value) is str)


def is_rule_decorated_function(statement):
    return isinstance(statement, _FUNCTIONS) and any(
        decorator_name(d).rsplit(".", 1)[-1] == "rule" for d in statement.decorator_list)


def is_string_statement(statement):
    return (isinstance(statement, ast.Expr) and isinstance(statement.value, ast.Constant)
            and type(statement.value.value) is str)


# ---- module declarations


def _statement_row(statement):
    is_class = isinstance(statement, ast.ClassDef)
    targets = assignment_target_names(statement)
    type_checking_block = (
        isinstance(statement, ast.If) and not statement.orelse
        and subscript_base_name(statement.test) == "TYPE_CHECKING"
        and all(isinstance(s, (ast.Import, ast.ImportFrom)) for s in statement.body))
    type_alias = getattr(ast, "TypeAlias", ())
    return [
        position(statement),
        isinstance(statement, (ast.Import, ast.ImportFrom)),
        isinstance(statement, (ast.Assign, ast.AnnAssign)),
        bool(type_alias) and isinstance(statement, type_alias),
        type_checking_block,
        is_class and is_model_class(statement),
        is_class and is_type_class(statement),
        is_class and is_exception_class(statement),
        tuple(targets),
        statement.name if isinstance(statement, _FUNCTIONS) else None,
        statement.name if is_class else None,
        is_class and _dataclass_decorated(statement),
        is_string_statement(statement),
        "__all__" in targets,
        is_rule_decorated_function(statement),
        isinstance(statement, ast.If) and is_nonexecuting_guard(statement.test),
    ]


def _is_new_type_call(value):
    return (isinstance(value, ast.Call) and isinstance(value.func, (ast.Name, ast.Attribute))
            and subscript_base_name(value.func) == "NewType")


def import_time_calls(tree):
    """Call statements in depth-first pre-order, definitions, lambdas and guarded bodies left out."""
    found = []
    stack = list(reversed(list(ast.iter_child_nodes(tree))))
    while stack:
        node = stack.pop()
        if isinstance(node, (*_FUNCTIONS, ast.Lambda)):
            continue
        if isinstance(node, ast.Expr) and isinstance(node.value, ast.Call):
            found.append(position(node))
            continue
        if isinstance(node, ast.If) and is_nonexecuting_guard(node.test):
            # An elif is an If in orelse and takes this same rule.
            stack.extend(reversed(node.orelse))
            continue
        stack.extend(reversed([c for c in ast.iter_child_nodes(node) if not isinstance(c, _LEAVES)]))
    return found


def main_entry_names(tree):
    names = []
    for statement in tree.body:
        if isinstance(statement, ast.ImportFrom) and statement.module and "main" in statement.module.split("."):
            names.extend(alias.asname or alias.name for alias in statement.names)
    return names


def main_calls(tree):
    main = next((s for s in tree.body if isinstance(s, _FUNCTIONS) and s.name == "main"), None)
    if main is None:
        return []
    return [(position(node), node.func.id if isinstance(node.func, ast.Name) else None)
            for node, _ in breadth_first(main) if isinstance(node, ast.Call)]


def is_pure_reexport(tree):
    imports = exports = False
    for statement in tree.body:
        if isinstance(statement, ast.ImportFrom) and statement.level == 0 and statement.module == "__future__":
            continue
        if is_string_statement(statement):
            continue
        if isinstance(statement, (ast.Import, ast.ImportFrom)):
            imports = True
        elif "__all__" in assignment_target_names(statement):
            exports = True
        else:
            return False
    return imports and exports


def module_declaration_facts(tree, path):
    def location(pair):
        return models.SourceLocation(path, *pair)

    nodes = [node for node, _ in breadth_first(tree)]
    classes = [node for node in nodes if isinstance(node, ast.ClassDef)]
    type_declarations = [(position(c), c.name.startswith("_")) for c in classes if is_type_class(c)]
    type_alias = getattr(ast, "TypeAlias", None)
    for kind in (ast.Assign, ast.AnnAssign, type_alias):
        for node in nodes:
            if kind is None or type(node) is not kind:
                continue
            value = getattr(node, "value", None) if kind is not type_alias else None
            if is_public_type_alias(node) or _is_new_type_call(value):
                type_declarations.append((position(node), False))

    body = tree.body[1:] if tree.body and is_string_statement(tree.body[0]) else tree.body
    rows = [_statement_row(statement) for statement in body]
    statements = tuple(models.ModuleStatementFact(location(row[0]), *row[1:]) for row in rows)
    return models.ModuleDeclarationFacts(
        statements,
        not tree.body or (len(tree.body) == 1 and is_string_statement(tree.body[0])),
        is_pure_reexport(tree),
        sum(1 for s in tree.body if isinstance(s, ast.ClassDef)),
        tuple(location(row[0]) for row in rows if row[13]),
        tuple(location(pair) for pair in import_time_calls(tree)),
        frozenset(main_entry_names(tree)),
        tuple(models.NamedCallFact(location(pair), name) for pair, name in main_calls(tree)),
        tuple(location(position(c)) for c in classes if is_model_class(c)),
        tuple(models.TypeDeclarationFact(location(pair), private) for pair, private in type_declarations),
        tuple(location(position(c)) for c in classes if is_exception_class(c)),
    )


# ---- dataclasses


def dataclass_facts(tree, path):
    facts = []
    for statement in tree.body:
        if not isinstance(statement, ast.ClassDef):
            continue
        decorator = next((d for d in statement.decorator_list if decorator_name(d).endswith("dataclass")), None)
        if decorator is None:
            continue
        callee = decorator.func if isinstance(decorator, ast.Call) else decorator
        fields = frozenset(s.target.id for s in statement.body
                           if isinstance(s, ast.AnnAssign) and isinstance(s.target, ast.Name))
        frozen = False
        if isinstance(decorator, ast.Call):
            keyword = next((k for k in decorator.keywords if k.arg == "frozen"), None)
            if keyword is not None and isinstance(keyword.value, ast.Constant) and type(keyword.value.value) is bool:
                frozen = keyword.value.value
        facts.append(models.DataclassFact(statement.name, models.SourceLocation(path, *position(statement)), fields,
                                          frozen, decorator_name(callee) == "dataclass"))
    return tuple(facts)


# ---- class declarations


def class_declaration_facts(tree, path):
    order = breadth_first(tree)
    facts = []
    for node, parent in order:
        if not isinstance(node, ast.ClassDef):
            continue
        where = models.SourceLocation(path, *position(node))
        owner = models.DefinitionIdentity(node.name, where)
        methods = tuple(
            models.ClassMethodFact(s.name, tuple(n for n in map(decorator_name, s.decorator_list) if n),
                                   models.SourceLocation(path, *position(s)), owner)
            for s in node.body if isinstance(s, _FUNCTIONS))
        facts.append(models.ClassDeclarationFact(
            node.name,
            tuple(n for n in _base_names(node) if n is not None),
            tuple(n for n in map(decorator_name, node.decorator_list) if n),
            where,
            parent is not None and isinstance(order[parent][0], ast.Module),
            methods,
        ))
    return tuple(facts)


# ---- comparison




def compare(case):
    native, handle, path, tree = case.native, case.handle, case.path, case.tree
    if "\r" in case.source.replace("\r\n", ""):
        return {"files skipped (lone carriage return)": 1}, []
    differences = []
    got = native.module_declaration_facts(handle, path)
    expected = module_declaration_facts(tree, path)
    labels = ("statements", "is_empty_or_docstring_only", "is_pure_reexport", "top_level_class_count",
              "dunder_all_locations", "import_time_call_locations", "main_entry_names", "main_calls",
              "model_class_locations", "type_declarations", "exception_class_locations")
    for label, mine, theirs in zip(labels, got.args, expected.args):
        if mine != theirs:
            detail = first_difference(mine, theirs) if isinstance(mine, tuple) else f"native {mine!r} oracle {theirs!r}"
            differences.append(f"{path}: {label}: {detail}")
    if type(got).__name__ != "ModuleDeclarationFacts":
        differences.append(f"{path}: module declarations: wrong class {type(got).__name__}")
    dataclasses = native.dataclass_facts(handle, path)
    expected_dataclasses = dataclass_facts(tree, path)
    if dataclasses != expected_dataclasses:
        differences.append(f"{path}: dataclasses: {first_difference(dataclasses, expected_dataclasses)}")
    classes = native.class_declaration_facts(handle, path)
    expected_classes = class_declaration_facts(tree, path)
    if classes != expected_classes:
        differences.append(f"{path}: classes: {first_difference(classes, expected_classes)}")
    s = got.args
    counts = {
        "files": 1,
        "statement objects": len(s[0]),
        "location objects": sum(len(s[i]) for i in (4, 5, 8, 10)),
        "main entry names": len(s[6]),
        "main call objects": len(s[7]),
        "type declaration objects": len(s[9]),
        "dataclass objects": len(dataclasses),
        "class objects": len(classes),
        "method objects": sum(len(c.args[5]) for c in classes),
    }
    return counts, differences
