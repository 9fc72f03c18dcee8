"""Stand-in enumerations of the tool, looked up by value."""

import enum


class RuleCaseForm(enum.Enum):
    MISSING = "missing"
    LITERAL = "literal"
    DYNAMIC = "dynamic"
    PARAMETER = "parameter"
    LOCAL = "local"


class ReturnAnnotationCategory(enum.Enum):
    MISSING = "missing"
    NONE = "none"
    BOOL = "bool"
    TYPE_GUARD = "type-guard"
    TYPE_IS = "type-is"
    ITERATOR = "iterator"
    GENERATOR = "generator"
    ASYNC_ITERATOR = "async-iterator"
    ASYNC_GENERATOR = "async-generator"
    OTHER = "other"
