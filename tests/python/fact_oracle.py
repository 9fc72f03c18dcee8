"""The function-level fact families written directly over CPython's ast: the tests' oracle.

Rows are plain tuples in the field order of the native rows:
  functions:                      (name, line, column, statements, callees, assigned, parameters, positional, dunder)
  parameter_mutations:            (function, parameter, line, column, returned, dunder, setter)
  parameter_mutation_occurrences: (function, parameter, kind, line, column, returned, dunder, setter)
"""

import ast
import collections

_LEAVES = (ast.expr_context, ast.operator, ast.boolop, ast.unaryop, ast.cmpop)
_MUTATORS = {"add", "pop", "clear", "append", "extend", "insert", "remove", "update", "setdefault"}
_FUNCTIONS = (ast.FunctionDef, ast.AsyncFunctionDef)


def walk_with_parents(tree):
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


def function_positions(nodes):
    plain = [i for i, node in enumerate(nodes) if type(node) is ast.FunctionDef]
    asynchronous = [i for i, node in enumerate(nodes) if type(node) is ast.AsyncFunctionDef]
    return plain + asynchronous


def ancestors(parents, index):
    at = parents[index]
    while at is not None:
        yield at
        at = parents[at]


def location(node):
    if hasattr(node, "lineno"):
        return node.lineno, node.col_offset
    return 1, 0


def dotted_call_name(expression):
    if isinstance(expression, ast.Name):
        return expression.id
    if isinstance(expression, ast.Attribute):
        base = dotted_call_name(expression.value)
        return f"{base}.{expression.attr}" if base else expression.attr
    return None


def assigned_target_names(node):
    if isinstance(node, ast.Assign):
        return [target.id for target in node.targets if isinstance(target, ast.Name)]
    if isinstance(node, ast.AnnAssign) and isinstance(node.target, ast.Name):
        return [node.target.id]
    return []


def nonreceiver_parameter_names(definition):
    args = definition.args
    names = {arg.arg for arg in args.posonlyargs + args.args + args.kwonlyargs}
    for arg in (args.vararg, args.kwarg):
        if arg is not None:
            names.add(arg.arg)
    return names - {"self", "cls"}


def nonreceiver_parameter_kinds(definition):
    args = definition.args
    kinds = {}
    for arg in args.posonlyargs:
        kinds[arg.arg] = "positional_only"
    for arg in args.args:
        kinds[arg.arg] = "positional_or_keyword"
    for arg in args.kwonlyargs:
        kinds[arg.arg] = "keyword_only"
    if args.vararg is not None:
        kinds[args.vararg.arg] = "vararg"
    if args.kwarg is not None:
        kinds[args.kwarg.arg] = "kwarg"
    kinds.pop("self", None)
    kinds.pop("cls", None)
    return kinds


def is_dunder(name):
    return len(name) >= 2 and name.startswith("__") and name.endswith("__")


def decorator_name(expression):
    while isinstance(expression, ast.Call):
        expression = expression.func
    if isinstance(expression, ast.Name):
        return expression.id
    if isinstance(expression, ast.Attribute):
        base = decorator_name(expression.value)
        return f"{base}.{expression.attr}" if base else expression.attr
    return ""


def is_setter(definition):
    return any(len(name) >= 7 and name.endswith(".setter") for name in map(decorator_name, definition.decorator_list))


def attribute_root_name(expression):
    while isinstance(expression, (ast.Attribute, ast.Subscript)):
        expression = expression.value
    return expression.id if isinstance(expression, ast.Name) else None


def mutation_roots(node):
    roots = []
    if isinstance(node, ast.Call):
        if isinstance(node.func, ast.Attribute) and node.func.attr in _MUTATORS:
            root = attribute_root_name(node.func.value)
            if root is not None:
                roots.append(root)
        return roots
    if isinstance(node, ast.Assign):
        targets = node.targets
    elif isinstance(node, (ast.AugAssign, ast.AnnAssign)):
        targets = [node.target]
    else:
        return roots
    for target in targets:
        if isinstance(target, ast.Name):
            continue
        root = attribute_root_name(target)
        if root is not None:
            roots.append(root)
    return roots


def returned_names(nodes, parents, wanted):
    sets = {index: set() for index in wanted}
    for index, node in enumerate(nodes):
        if isinstance(node, ast.Return) and node.value is not None:
            names = {inner.id for inner in ast.walk(node.value) if isinstance(inner, ast.Name)}
            for ancestor in ancestors(parents, index):
                if ancestor in sets:
                    sets[ancestor] |= names
    return sets


def function_metric_rows(tree):
    nodes, parents = walk_with_parents(tree)
    positions = function_positions(nodes)
    ordinal = {position: i for i, position in enumerate(positions)}
    tallies = [[0, set(), set()] for _ in positions]
    for index, node in enumerate(nodes):
        callee = dotted_call_name(node.func) if isinstance(node, ast.Call) else None
        assigned = assigned_target_names(node)
        statement = isinstance(node, ast.stmt)
        if not statement and callee is None and not assigned:
            continue
        for ancestor in ancestors(parents, index):
            if ancestor in ordinal:
                tally = tallies[ordinal[ancestor]]
                tally[0] += statement
                if callee is not None:
                    tally[1].add(callee)
                tally[2].update(assigned)
    rows = []
    for i, position in enumerate(positions):
        definition = nodes[position]
        positional = sum(1 for arg in definition.args.posonlyargs + definition.args.args if arg.arg not in ("self", "cls"))
        line, column = location(definition)
        statements, callees, assigned = tallies[i]
        rows.append((definition.name, line, column, statements, len(callees), len(assigned),
                     len(nonreceiver_parameter_names(definition)), positional, is_dunder(definition.name)))
    top_level = [ordinal[index] for index, node in enumerate(nodes) if parents[index] == 0 and isinstance(node, _FUNCTIONS)]
    return rows, top_level


def parameter_mutation_rows(tree):
    nodes, parents = walk_with_parents(tree)
    positions = function_positions(nodes)
    parameters = {position: nonreceiver_parameter_names(nodes[position]) for position in positions}
    sites = {}
    for index, node in enumerate(nodes):
        roots = mutation_roots(node)
        if not roots:
            continue
        for ancestor in ancestors(parents, index):
            names = parameters.get(ancestor)
            if not names:
                continue
            root = next((root for root in roots if root in names), None)
            if root is None:
                continue
            entries = sites.setdefault(ancestor, [])
            if all(name != root for name, _ in entries):
                entries.append((root, index))
    returned = returned_names(nodes, parents, sites)
    rows = []
    for position in positions:
        if position not in sites:
            continue
        definition = nodes[position]
        for name, site in sites[position]:
            line, column = location(nodes[site])
            rows.append((definition.name, name, line, column, name in returned[position],
                         is_dunder(definition.name), is_setter(definition)))
    return rows


def parameter_mutation_occurrence_rows(tree):
    nodes, parents = walk_with_parents(tree)
    positions = function_positions(nodes)
    kinds = {position: nonreceiver_parameter_kinds(nodes[position]) for position in positions}
    kinds = {position: value for position, value in kinds.items() if value}
    occurrences = {}
    for index, node in enumerate(nodes):
        roots = mutation_roots(node)
        if not roots:
            continue
        for ancestor in ancestors(parents, index):
            if ancestor not in kinds:
                continue
            root = next((root for root in roots if root in kinds[ancestor]), None)
            if root is not None:
                occurrences.setdefault(ancestor, []).append((root, index))
    returned = returned_names(nodes, parents, occurrences)
    rows = []
    for position in positions:
        if position not in occurrences:
            continue
        definition = nodes[position]
        for name, site in occurrences[position]:
            line, column = location(nodes[site])
            rows.append((definition.name, name, kinds[position][name], line, column, name in returned[position],
                         is_dunder(definition.name), is_setter(definition)))
    return rows
