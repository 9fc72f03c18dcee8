"""The test-harness families written directly over CPython's ast: control flow, pytest test functions
and evaluate-rule calls, compared object for object with the native functions."""

import ast
import collections
import pathlib
import re
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[3] / "python" / "support"))

from vorlen.analysis import models, types  # noqa: E402

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1]))  # the oracles' shared helpers
from families._common import decorator_name, first_difference  # noqa: E402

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


# ---- module bindings

def expression_parts(expression):
    parts = []
    while isinstance(expression, ast.Attribute):
        parts.append(expression.attr)
        expression = expression.value
    if not isinstance(expression, ast.Name):
        return None
    parts.append(expression.id)
    return parts[::-1]


def import_bound_name(alias):
    return alias.asname if alias.asname else alias.name.split(".")[0]


def _module_bindings(tree):
    """How often each name is bound outside function and class bodies."""
    counts = collections.Counter()
    stack = list(tree.body)
    while stack:
        node = stack.pop()
        below = children(node)
        if isinstance(node, (ast.FunctionDef, ast.AsyncFunctionDef, ast.ClassDef)):
            counts[node.name] += 1
            below = [child for child in below if not isinstance(child, ast.stmt)]
        elif isinstance(node, (ast.Import, ast.ImportFrom)):
            counts.update(import_bound_name(a) for a in node.names if a.name != "*")
        elif isinstance(node, ast.AnnAssign) and node.value is None:
            below = below[1:]
        elif isinstance(node, ast.Name) and isinstance(node.ctx, ast.Store):
            counts[node.id] += 1
        elif isinstance(node, ast.Lambda):
            below = [node.args]
        elif isinstance(node, ast.comprehension):
            below = below[1:]
        elif isinstance(node, ast.ExceptHandler) and node.name:
            counts[node.name] += 1
        elif isinstance(node, (ast.MatchAs, ast.MatchStar)) and node.name:
            counts[node.name] += 1
        elif isinstance(node, ast.MatchMapping) and node.rest:
            counts[node.rest] += 1
        stack.extend(below)
    return counts


class Bindings:
    def __init__(self, tree):
        self.from_imports = collections.defaultdict(set)
        self.module_imports = collections.defaultdict(set)
        self.local_names = set()
        self.sequences = collections.defaultdict(list)
        for statement in tree.body:
            if isinstance(statement, ast.Import):
                for alias in statement.names:
                    path = alias.name if alias.asname else alias.name.split(".")[0]
                    self.module_imports[import_bound_name(alias)].add(path)
            elif isinstance(statement, ast.ImportFrom):
                if statement.level or not statement.module:
                    continue
                for alias in statement.names:
                    if alias.name != "*":
                        self.from_imports[import_bound_name(alias)].add((statement.module, alias.name))
            elif isinstance(statement, (ast.FunctionDef, ast.AsyncFunctionDef, ast.ClassDef)):
                self.local_names.add(statement.name)
            elif isinstance(statement, ast.Assign):
                for target in statement.targets:
                    if isinstance(target, ast.Name):
                        self.local_names.add(target.id)
                        if isinstance(statement.value, (ast.List, ast.Tuple)):
                            self.sequences[target.id].append(statement.value)
            elif isinstance(statement, ast.AnnAssign) and isinstance(statement.target, ast.Name):
                self.local_names.add(statement.target.id)
                if isinstance(statement.value, (ast.List, ast.Tuple)):
                    self.sequences[statement.target.id].append(statement.value)
        self.counts = _module_bindings(tree)

    def resolve(self, expression, shadowed):
        parts = expression_parts(expression)
        if not parts:
            return None
        first = parts[0]
        if first in shadowed or first in self.local_names:
            return None
        if first in self.module_imports and first in self.from_imports:
            return None
        if len(parts) >= 2:
            paths = self.module_imports.get(first, ())
            if len(paths) != 1:
                return None
            return (".".join([next(iter(paths))] + parts[1:-1]), parts[-1])
        rows = self.from_imports.get(first, ())
        return next(iter(rows)) if len(rows) == 1 else None

    def is_rule_case_call(self, expression, shadowed):
        return isinstance(expression, ast.Call) and self.resolve(expression.func, shadowed) == ("vorlen", "RuleCase")


def all_parameter_names(function):
    args = function.args
    names = [a.arg for a in args.posonlyargs + args.args + args.kwonlyargs]
    return names + [a.arg for a in (args.vararg, args.kwarg) if a is not None]


def shadowed_names(statement, function):
    names = set(all_parameter_names(function))
    for node in breadth_first(statement):
        if isinstance(node, _FUNCTIONS):
            if node is not function:
                names.add(node.name)
        elif isinstance(node, ast.ClassDef):
            names.add(node.name)
        elif isinstance(node, (ast.Import, ast.ImportFrom)):
            names.update(import_bound_name(alias) for alias in node.names)
        elif isinstance(node, ast.Name) and isinstance(node.ctx, ast.Store):
            names.add(node.id)
    return names


def is_plain_string(node):
    return isinstance(node, ast.Constant) and type(node.value) is str


def dimensions(function, bindings):
    rows = []
    for decorator in function.decorator_list:
        if not isinstance(decorator, ast.Call) or expression_parts(decorator.func) != ["pytest", "mark", "parametrize"]:
            continue
        args = decorator.args
        names = ()
        if args and is_plain_string(args[0]):
            names = tuple(p.strip() for p in args[0].value.split(",") if p.strip())
        values_location, cases, dynamic = None, [], False
        if len(args) >= 2:
            values = args[1]
            values_location = start(values)
            elements = values.elts if isinstance(values, (ast.List, ast.Tuple)) else None
            if elements is None and isinstance(values, ast.Name):
                assigned = bindings.sequences.get(values.id, [])
                if (values.id not in bindings.from_imports and len(assigned) == 1
                        and bindings.counts[values.id] == 1 and assigned[0].lineno < decorator.lineno):
                    elements = assigned[0].elts
            if elements is None or not all(bindings.is_rule_case_call(e, set()) for e in elements):
                dynamic = True
            else:
                cases = [start(e) for e in elements]
        rows.append((start(decorator), names, values_location, cases, dynamic))
    return rows


def dimension_fact(path, row):
    decorator, names, values, cases, dynamic = row
    return models.ParametrizeDimensionFact(
        models.SourceLocation(path, *decorator), names,
        None if values is None else models.SourceLocation(path, *values),
        tuple(models.SourceLocation(path, *c) for c in cases), dynamic)


# ---- pytest test functions


def attribute_chain(expression):
    return expression_parts(expression)


def parametrize_fact(path, call):
    ids = next((k.value for k in call.keywords if k.arg == "ids"), None)
    has_ids = any(k.arg == "ids" for k in call.keywords)
    description = (isinstance(ids, ast.Lambda) and len(ids.args.args) == 1 and ids.args.args[0].arg == "case"
                   and attribute_chain(ids.body) == ["case", "description"])
    args = call.args
    argnames = args[0].value if args and is_plain_string(args[0]) else None
    cases, comprehension, literal, empty = [], False, False, False
    if len(args) >= 2:
        values = args[1]
        if isinstance(values, (ast.List, ast.Tuple)):
            cases, literal, empty = list(values.elts), True, not values.elts
        elif isinstance(values, (ast.ListComp, ast.SetComp, ast.GeneratorExp)):
            cases = [values.elt]
        elif isinstance(values, ast.DictComp):
            cases = [values.key]
        comprehension = isinstance(values, _COMPREHENSIONS)
    case_facts = tuple(
        models.ParametrizeCaseFact(models.SourceLocation(path, *start(c)),
                                   c.func.id if isinstance(c, ast.Call) and isinstance(c.func, ast.Name) else None,
                                   isinstance(c, ast.Dict))
        for c in cases)
    return models.ParametrizeFact(len(args), argnames, has_ids, description, comprehension, literal, empty,
                                  case_facts)


def reads_expected(function):
    for statement in function.body:
        for node in breadth_first(statement):
            if isinstance(node, ast.Attribute):
                chain = attribute_chain(node)
                if chain and len(chain) >= 2 and chain[0] == "test_case" and chain[-1].startswith("expected_"):
                    return True
    return False


def test_functions(tree, path, bindings):
    facts = []
    for function in function_order(breadth_first(tree)):
        if not function.name.startswith("test_"):
            continue
        annotation = None
        for arg in function.args.args:
            if arg.arg == "test_case":
                if isinstance(arg.annotation, ast.Name):
                    annotation = arg.annotation.id
                break
        parametrize = next((parametrize_fact(path, d) for d in function.decorator_list
                            if isinstance(d, ast.Call) and decorator_name(d.func) == "pytest.mark.parametrize"), None)
        facts.append(models.PytestFunctionFact(
            function.name, models.SourceLocation(path, *start(function)),
            frozenset(a.arg for a in function.args.args), annotation, parametrize, reads_expected(function),
            tuple(models.SourceLocation(path, *c) for c in test_conditionals([function])),
            tuple(dimension_fact(path, row) for row in dimensions(function, bindings))))
    return tuple(facts)


# ---- evaluate-rule calls


def keyword_value(keywords, name):
    values = [k.value for k in keywords if k.arg == name]
    return values[0] if len(values) == 1 else None


def evaluate_rule_calls(tree, path, bindings):
    nodes, parents = breadth_first_with_parents(tree)
    shadowed_of, dimensions_of, facts = {}, {}, []
    for index, node in enumerate(nodes):
        if not isinstance(node, ast.Call):
            continue
        function, at = None, parents[index]
        while at is not None:
            scope = nodes[at]
            if isinstance(scope, _FUNCTIONS):
                function = at if len(scope.name) >= 5 and scope.name.startswith("test_") else None
                break
            if isinstance(scope, (ast.ClassDef, ast.Lambda)):
                break
            at = parents[at]
        shadowed = set()
        if function is not None:
            if function not in shadowed_of:
                shadowed_of[function] = shadowed_names(nodes[function], nodes[function])
            shadowed = shadowed_of[function]
        if bindings.resolve(node.func, shadowed) != ("vorlen", "evaluate_rule"):
            continue
        rule, test_case = keyword_value(node.keywords, "rule"), keyword_value(node.keywords, "test_case")
        cases, unknown = (), True
        if test_case is None:
            form = "missing"
        elif bindings.is_rule_case_call(test_case, shadowed):
            form, cases, unknown = "literal", (start(test_case),), False
        elif not isinstance(test_case, ast.Name):
            form = "dynamic"
        elif function is not None and test_case.id in all_parameter_names(nodes[function]):
            form = "parameter"
            if function not in dimensions_of:
                dimensions_of[function] = dimensions(nodes[function], bindings)
            selected = [d for d in dimensions_of[function] if d[1] == (test_case.id,)]
            if len(selected) == 1:
                cases, unknown = tuple(selected[0][3]), selected[0][4]
        elif test_case.id in shadowed:
            form = "local"
        else:
            form = "dynamic"
        reference = bindings.resolve(rule, shadowed) if rule is not None else None
        rule_parts = expression_parts(rule) if rule is not None else None
        case_parts = expression_parts(test_case) if test_case is not None else None
        facts.append(models.EvaluateRuleCallFact(
            models.SourceLocation(path, *start(node)),
            None if function is None else nodes[function].name,
            None if function is None else models.SourceLocation(path, *start(nodes[function])),
            None if rule_parts is None else tuple(rule_parts),
            None if rule is None else models.SourceLocation(path, *start(rule)),
            None if reference is None else models.StaticReferenceFact(*reference),
            None if case_parts is None else tuple(case_parts),
            None if test_case is None else models.SourceLocation(path, *start(test_case)),
            types.RuleCaseForm(form), tuple(models.SourceLocation(path, *c) for c in cases), unknown))
    return tuple(facts)


# ---- comparison


# A variant of each test module: appended bindings turn common calls into
# evaluate-rule calls and case constructors, and two common keywords are
# renamed to the rule and test-case keywords (a variant that no longer parses
# is skipped).
_VARIANT_TAIL = ("\nfrom vorlen import evaluate_rule as print, evaluate_rule as len, evaluate_rule as sorted\n"
                 "from vorlen import RuleCase as dict, RuleCase as str, RuleCase as tuple\n")
_VARIANT_KEYWORDS = ((re.compile(r"\bfile="), "test_case="), (re.compile(r"\b(end|key)="), "rule="))


def _compare_variant(case):
    source = case.source
    for pattern, replacement in _VARIANT_KEYWORDS:
        source = pattern.sub(replacement, source)
    source += _VARIANT_TAIL
    try:
        tree = ast.parse(source, feature_version=(3, 13))
        handle = case.native.parse_program(source, 3, 13)
    except (SyntaxError, ValueError, MemoryError, RecursionError):
        return {"variants skipped": 1}, []
    path, bindings, differences = case.path, Bindings(tree), []
    got = case.native.evaluate_rule_call_facts(handle, path)
    expected = evaluate_rule_calls(tree, path, bindings)
    if got != expected:
        differences.append(f"{path} (variant): evaluate-rule calls {first_difference(got, expected)}")
    tests = case.native.test_function_facts(handle, path)
    if tests != test_functions(tree, path, bindings):
        differences.append(f"{path} (variant): test functions differ")
    forms = collections.Counter(f"variant evaluate-rule calls, {fact.args[8].value}" for fact in got)
    forms["variant evaluate-rule calls"] = len(got)
    forms["variant dimensions with case locations"] = sum(1 for f in tests for d in f.args[7] if d.args[3])
    return forms, differences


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
            differences.append(f"{path}: {label} {first_difference(a, b)}")
    counts = {"files": 1, "function conditionals": len(got[0]), "complex comprehensions": len(got[1]),
              "test conditionals": len(got[2])}
    bindings = Bindings(tree)
    got = native.test_function_facts(handle, path)
    expected = test_functions(tree, path, bindings)
    if got != expected:
        differences.append(f"{path}: test functions {first_difference(got, expected)}")
    counts["test functions"] = len(got)
    counts["parametrize summaries"] = sum(1 for f in got if f.args[4] is not None)
    counts["parametrize dimensions"] = sum(len(f.args[7]) for f in got)
    counts["dimensions with case locations"] = sum(1 for f in got for d in f.args[7] if d.args[3])
    counts["dynamic dimensions"] = sum(1 for f in got for d in f.args[7] if d.args[4])
    got = native.evaluate_rule_call_facts(handle, path)
    expected = evaluate_rule_calls(tree, path, bindings)
    if got != expected:
        differences.append(f"{path}: evaluate-rule calls {first_difference(got, expected)}")
    counts["evaluate-rule calls"] = len(got)
    if "def test_" in case.source:
        variant_counts, variant_differences = _compare_variant(case)
        counts.update(variant_counts)
        differences.extend(variant_differences)
    return counts, differences
