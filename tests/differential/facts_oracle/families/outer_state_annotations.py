"""Outer-state mutations and missing annotations written directly over CPython's ast.

`outer_state_mutations(tree, source, path)` and `annotation_facts(tree, path)`
build the same stand-in model objects as the native functions, so the results
compare object for object.
"""

import ast
import collections
import pathlib
import sys

from vorlen.analysis import models

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1]))  # the oracles' shared helpers
from families._common import first_difference  # noqa: E402

NAME = "outer_state_annotations"

_LEAVES = (ast.expr_context, ast.operator, ast.boolop, ast.unaryop, ast.cmpop)
_FUNCTIONS = (ast.FunctionDef, ast.AsyncFunctionDef)
_COMPREHENSIONS = (ast.ListComp, ast.SetComp, ast.DictComp, ast.GeneratorExp)
_MUTATORS = {"add", "pop", "clear", "append", "extend", "insert", "remove", "update", "setdefault"}
_MODULE_EXEMPT = ("__all__", "__match_args__", "__slots__", "__version__")
_CLASS_EXEMPT = ("__match_args__", "__slots__", "__test__")


def _children(node):
    return [child for child in ast.iter_child_nodes(node) if not isinstance(child, _LEAVES)]


def _breadth_first(root):
    nodes, parents = [], []
    queue = collections.deque([(root, None)])
    while queue:
        node, parent = queue.popleft()
        nodes.append(node)
        parents.append(parent)
        index = len(nodes) - 1
        queue.extend((child, index) for child in _children(node))
    return nodes, parents


# ---- scopes


def argument_names(args):
    if args is None:
        return set()
    names = {arg.arg for arg in args.posonlyargs + args.args + args.kwonlyargs}
    for arg in (args.vararg, args.kwarg):
        if arg is not None:
            names.add(arg.arg)
    return names


def scope_metadata(statements, count_imports):
    bindings, global_names, nonlocal_names = set(), set(), set()
    queue = collections.deque(statements)
    while queue:
        node = queue.popleft()
        if isinstance(node, _FUNCTIONS + (ast.ClassDef,)):
            bindings.add(node.name)
            continue
        if isinstance(node, (ast.Lambda,) + _COMPREHENSIONS):
            continue
        if isinstance(node, ast.Import):
            if count_imports:
                bindings.update(alias.asname or alias.name.split(".")[0] for alias in node.names)
        elif isinstance(node, ast.ImportFrom):
            if count_imports:
                bindings.update(alias.asname or alias.name for alias in node.names if alias.name != "*")
        elif isinstance(node, ast.Global):
            global_names.update(node.names)
        elif isinstance(node, ast.Nonlocal):
            nonlocal_names.update(node.names)
        elif isinstance(node, ast.Name) and isinstance(node.ctx, (ast.Store, ast.Del)):
            bindings.add(node.id)
        elif isinstance(node, ast.ExceptHandler) and node.name:
            bindings.add(node.name)
        queue.extend(_children(node))
    return bindings, global_names, nonlocal_names


def local_scope(node):
    """(local names, global names, nonlocal names) of a function or lambda; empty for anything else."""
    if isinstance(node, _FUNCTIONS):
        bindings, global_names, nonlocal_names = scope_metadata(node.body, True)
        return (argument_names(node.args) | bindings) - global_names - nonlocal_names, global_names, nonlocal_names
    if isinstance(node, ast.Lambda):
        return argument_names(node.args), set(), set()
    return set(), set(), set()


def _targets(node):
    if isinstance(node, (ast.Assign, ast.Delete)):
        return list(node.targets)
    if isinstance(node, (ast.AugAssign, ast.AnnAssign, ast.NamedExpr)):
        return [node.target]
    return []


def _root(expression):
    while isinstance(expression, (ast.Attribute, ast.Subscript)):
        expression = expression.value
    return expression.id if isinstance(expression, ast.Name) else None


_CANDIDATE_TESTS = (
    lambda node: isinstance(node, ast.Assign),
    lambda node: isinstance(node, ast.AnnAssign) and node.value is not None,  # a bare annotation stores nothing
    lambda node: isinstance(node, ast.AugAssign),
    lambda node: isinstance(node, ast.NamedExpr),
    lambda node: isinstance(node, ast.Delete),
    lambda node: isinstance(node, ast.Call) and isinstance(node.func, ast.Attribute) and node.func.attr in _MUTATORS,
)


def outer_mutation_nodes(tree):
    """The reported expressions (targets or calls), in candidate order."""
    nodes, parents = _breadth_first(tree)
    module_names = scope_metadata(tree.body, False)[0]
    scopes, outer = {}, {}

    def scope_of(index):
        if index not in scopes:
            scopes[index] = local_scope(nodes[index])
        return scopes[index]

    reported = []
    for test in _CANDIDATE_TESTS:
        for candidate, node in enumerate(nodes):
            if not test(node):
                continue
            owner, at, path = None, parents[candidate], [candidate]
            while at is not None:
                if isinstance(nodes[at], _FUNCTIONS + (ast.Lambda,)):
                    owner = at
                    break
                if isinstance(nodes[at], ast.ClassDef):
                    break
                path.append(at)
                at = parents[at]
            if owner is None:
                continue
            entry = nodes[path[-1]]
            owner_node = nodes[owner]
            if isinstance(owner_node, ast.Lambda):
                if entry is not owner_node.body:
                    continue
            elif not any(entry is statement for statement in owner_node.body):
                continue
            local_names, global_names, nonlocal_names = scope_of(owner)
            if owner not in outer:
                names, at = set(), parents[owner]
                while at is not None:
                    if isinstance(nodes[at], _FUNCTIONS + (ast.Lambda,)):
                        names |= scope_of(at)[0]
                    at = parents[at]
                outer[owner] = names
            outer_names = module_names | outer[owner]
            comprehension_names = set()
            for between in path[1:]:
                if isinstance(nodes[between], _COMPREHENSIONS):
                    for generator in nodes[between].generators:
                        found, _ = _breadth_first(generator.target)
                        comprehension_names.update(n.id for n in found if isinstance(n, ast.Name))
            if isinstance(node, ast.Call):
                root = _root(node.func.value)
                if root is None or root in comprehension_names:
                    continue
                if root in global_names or root in nonlocal_names:
                    reported.append(node)
                elif root not in local_names and root in outer_names:
                    reported.append(node)
                continue
            for target in _targets(node):
                root = _root(target)
                if root is None or root in comprehension_names:
                    continue
                if root in global_names or root in nonlocal_names:
                    reported.append(target)
                    break
                if isinstance(target, ast.Name) or root in local_names:
                    continue
                if root in outer_names:
                    reported.append(target)
                    break
    return reported


def line_starts(source):
    data = source.encode("utf-8", "surrogatepass")
    return [0] + [i + 1 for i, byte in enumerate(data) if byte == 0x0A]


def outer_state_mutations(tree, source, path):
    starts = line_starts(source)
    facts = []
    for node in outer_mutation_nodes(tree):
        start = starts[node.lineno - 1] + node.col_offset
        end = starts[node.end_lineno - 1] + node.end_col_offset
        facts.append(models.OuterStateMutationFact(models.SourceRange(
            path,
            models.SourcePosition(node.lineno, node.col_offset, start),
            models.SourcePosition(node.end_lineno, node.end_col_offset, end))))
    return tuple(facts)


# ---- annotations


def is_enumeration(definition):
    for base in definition.bases:
        name = base.id if isinstance(base, ast.Name) else base.attr if isinstance(base, ast.Attribute) else None
        if name in ("Enum", "StrEnum"):
            return True
    return False


def ordered_parameters(args):
    ordered = args.posonlyargs + args.args + args.kwonlyargs
    return ordered + [arg for arg in (args.vararg, args.kwarg) if arg is not None]


def _is_literal(value):
    while isinstance(value, ast.UnaryOp) and isinstance(value.op, (ast.UAdd, ast.USub)):
        value = value.operand
    if isinstance(value, ast.JoinedStr):
        return True
    return isinstance(value, ast.Constant) and value.value is not None and value.value is not Ellipsis


class AnnotationVisitor:
    def __init__(self):
        self.scopes, self.class_depth = [], 0
        self.parameters, self.returns, self.locals = [], [], []

    def visit(self, node):
        if not isinstance(node, ast.stmt):
            self.visit_children(node)
        elif isinstance(node, _FUNCTIONS):
            self.visit_function(node)
        elif isinstance(node, ast.ClassDef):
            self.visit_class(node)
        elif isinstance(node, ast.AnnAssign):
            if self.scopes and isinstance(node.target, ast.Name):
                self.scopes[-1].add(node.target.id)
        elif isinstance(node, (ast.Assign, ast.AugAssign)):
            self.visit_assignment(node)
        else:
            self.visit_children(node)

    def visit_children(self, node):
        for child in _children(node):
            if isinstance(child, (ast.stmt, ast.ExceptHandler, ast.match_case)):
                self.visit(child)

    def visit_function(self, node):
        args = node.args
        first = (args.posonlyargs + args.args)[:1]
        receiver = first[0].arg if self.class_depth and first and first[0].arg in ("self", "cls") else None
        for arg in ordered_parameters(args):
            if arg.annotation is None and arg.arg != receiver:
                self.parameters.append((arg.arg, arg.lineno, arg.col_offset))
        if node.returns is None:
            self.returns.append((node.name, node.lineno, node.col_offset))
        scope = {arg.arg for arg in ordered_parameters(args) if arg.annotation is not None or arg.arg in ("self", "cls")}
        self.scopes.append(scope)
        for statement in node.body:
            self.visit(statement)
        self.scopes.pop()

    def visit_class(self, node):
        enumeration = is_enumeration(node)
        self.class_depth += 1
        for statement in node.body:
            if isinstance(statement, _FUNCTIONS + (ast.ClassDef,)):
                self.visit(statement)
            elif isinstance(statement, (ast.Assign, ast.AugAssign)):
                pass
            elif isinstance(statement, ast.AnnAssign):
                if not enumeration and isinstance(statement.target, ast.Name) and self.scopes:
                    self.scopes[-1].add(statement.target.id)
            else:
                self.visit(statement)
        self.class_depth -= 1

    def visit_assignment(self, node):
        if not self.scopes:
            return
        targets = node.targets if isinstance(node, ast.Assign) else [node.target]
        literal = (isinstance(node, ast.Assign) and len(node.targets) == 1 and isinstance(node.targets[0], ast.Name)
                   and _is_literal(node.value))
        for target in targets:
            if not isinstance(target, ast.Name) or target.id == "_" or target.id in self.scopes[-1]:
                continue
            self.locals.append((target.id, target.lineno, target.col_offset, literal))
            self.scopes[-1].add(target.id)


def variable_rows(statement, exempt):
    if isinstance(statement, ast.Assign):
        targets = statement.targets
    elif isinstance(statement, ast.AugAssign):
        targets = [statement.target]
    else:
        return []
    return [(t.id, t.lineno, t.col_offset) for t in targets if isinstance(t, ast.Name) and t.id not in exempt]


def annotation_rows(tree):
    visitor = AnnotationVisitor()
    for statement in tree.body:
        visitor.visit(statement)
    module_variables = [row for statement in tree.body for row in variable_rows(statement, _MODULE_EXEMPT)]
    class_variables = []
    for node in _breadth_first(tree)[0]:
        if isinstance(node, ast.ClassDef) and not is_enumeration(node):
            for statement in node.body:
                class_variables.extend(variable_rows(statement, _CLASS_EXEMPT))
    return visitor.parameters, visitor.returns, visitor.locals, module_variables, class_variables


def annotation_facts(tree, path):
    parameters, returns, locals_, module_variables, class_variables = annotation_rows(tree)

    def named(cls, rows):
        return tuple(cls(name, models.SourceLocation(path, line, column)) for name, line, column in rows)

    return models.AnnotationFacts(
        named(models.MissingParameterAnnotationFact, parameters),
        named(models.MissingReturnAnnotationFact, returns),
        tuple(models.MissingLocalAnnotationFact(name, models.SourceLocation(path, line, column), literal)
              for name, line, column, literal in locals_),
        named(models.MissingVariableAnnotationFact, module_variables),
        named(models.MissingVariableAnnotationFact, class_variables),
    )


# ---- the harness entry


def compare(case):
    if "\r" in case.source.replace("\r\n", ""):
        return {"files skipped (lone carriage return)": 1}, []
    native, handle, path = case.native, case.handle, case.path
    differences = []
    mutations = native.outer_state_mutation_facts(handle, path)
    expected_mutations = outer_state_mutations(case.tree, case.source, path)
    if mutations != expected_mutations:
        differences.append(f"{path}: outer-state mutations differ {first_difference(mutations, expected_mutations)}")
    annotations = native.annotation_facts(handle, path)
    expected_annotations = annotation_facts(case.tree, path)
    labels = ("parameters", "returns", "locals", "module variables", "class variables")
    for label, got, expected in zip(labels, annotations.args, expected_annotations.args):
        if got != expected:
            differences.append(f"{path}: missing {label} differ {first_difference(got, expected)}")
    counts = {"files": 1, "outer-state mutation facts": len(mutations)}
    counts.update({f"missing {label} facts": len(got) for label, got in zip(labels, annotations.args)})
    return counts, differences
