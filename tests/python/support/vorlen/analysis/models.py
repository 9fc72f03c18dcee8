"""Stand-in model classes: each accepts only its allowed positional argument counts."""

# Class name -> allowed numbers of positional arguments. Grows as conversions land.
ARITIES = {
    "SourceLocation": {3},
    "SourcePosition": {3},
    "SourceRange": {3},
    "NamedCallFact": {2, 11},
    "DefinitionIdentity": {2},
    "FunctionMetricFact": {8},
    "FunctionFacts": {2},
    "ParameterMutationFact": {6},
    "ParameterMutationOccurrenceFact": {7},
    "MissingParameterAnnotationFact": {2},
    "MissingReturnAnnotationFact": {2},
    "MissingLocalAnnotationFact": {3},
    "MissingVariableAnnotationFact": {2},
    "AnnotationFacts": {5},
    "OuterStateMutationFact": {1},
    "ModuleDeclarationFacts": {11},
    "ModuleStatementFact": {16},
    "TypeDeclarationFact": {2},
    "DataclassFact": {5},
    "ClassDeclarationFact": {6},
    "ClassMethodFact": {4},
    "QualifiedReferenceFact": {5},
    "LiteralArgumentFact": {3},
    "LocalCallEdgeFact": {5},
    "AssignmentReferenceFact": {5},
    "ComparisonFact": {2},
    "ReferenceFacts": {2},
    "ImportFact": {6},
    "ImportAliasFact": {3},
    "AttributeReferenceFact": {3},
    "PytestModuleFacts": {5},
    "HygieneFacts": {6},
    "CommentFact": {4},
    "ProjectFunctionFact": {2},
    "DiscardedProjectCallFact": {3},
    "ProjectCallFacts": {1},
    "FunctionContractFact": {6},
    "FunctionConditionalFact": {3},
    "PytestFunctionFact": {8},
    "ParametrizeFact": {8},
    "ParametrizeCaseFact": {3},
    "ParametrizeDimensionFact": {5},
    "EvaluateRuleCallFact": {11},
    "StaticReferenceFact": {2},
}


class ModelObject:
    """Base of every stand-in: keeps its arguments, compares by class name and arguments."""

    __slots__ = ("args",)
    _arities: frozenset = frozenset()

    def __init__(self, *args):  # a keyword argument is refused by the signature itself
        if len(args) not in self._arities:
            expected = " or ".join(str(n) for n in sorted(self._arities))
            raise TypeError(f"{type(self).__name__}() takes {expected} positional arguments but {len(args)} were given")
        self.args = args

    def __eq__(self, other):
        return type(other).__name__ == type(self).__name__ and getattr(other, "args", None) == self.args

    def __hash__(self):
        return hash((type(self).__name__, self.args))

    def __repr__(self):
        return f"{type(self).__name__}{self.args!r}"


def _make(name, arities):
    return type(name, (ModelObject,), {"__slots__": (), "_arities": frozenset(arities)})


for _name, _arities in ARITIES.items():
    globals()[_name] = _make(_name, _arities)

__all__ = sorted(ARITIES)
