// CPython class names of node kinds and operators.
#include "python_parser/tree.hpp"

namespace vorlen::python_parser {

// Maps the parser's node-kind and operator enumerations to the class names of Python's ast module,
// for printing trees. Each overload except this first one indexes a static array by the
// enumerator's integer value, with no bounds check. Each array must therefore list its names in
// the order the enum declares its values, and every argument must be a declared enumerator. This
// first overload compares with And instead, so any other value prints as "Or".
const char* operator_name(BoolOperator op) { return op == BoolOperator::And ? "And" : "Or"; }

const char* operator_name(Operator op) {
  static constexpr const char* kNames[] = {"Add",    "Sub",    "Mult",  "MatMult", "Div",
                                           "Mod",    "Pow",    "LShift", "RShift", "BitOr",
                                           "BitXor", "BitAnd", "FloorDiv"};
  return kNames[static_cast<int>(op)];
}

const char* operator_name(UnaryOperator op) {
  static constexpr const char* kNames[] = {"Invert", "Not", "UAdd", "USub"};
  return kNames[static_cast<int>(op)];
}

const char* operator_name(CompareOperator op) {
  // Each negated comparison follows its positive form, as IsNot follows Is and NotIn follows In;
  // CompareOperator must order its values the same way.
  static constexpr const char* kNames[] = {"Eq", "NotEq", "Lt", "LtE", "Gt", "GtE", "Is", "IsNot", "In", "NotIn"};
  return kNames[static_cast<int>(op)];
}

const char* context_name(ExprContext ctx) {
  static constexpr const char* kNames[] = {"Load", "Store", "Del"};
  return kNames[static_cast<int>(ctx)];
}

const char* kind_name(ExprKind kind) {
  // These 29 names must line up one-for-one with ExprKind's enumerators, so a new kind needs its
  // name inserted at the matching position.
  static constexpr const char* kNames[] = {
      "BoolOp",   "NamedExpr",    "BinOp",     "UnaryOp",     "Lambda",   "IfExp",   "Dict",
      "Set",      "ListComp",     "SetComp",   "DictComp",    "GeneratorExp", "Await", "Yield",
      "YieldFrom", "Compare",     "Call",      "FormattedValue", "Interpolation", "JoinedStr",
      "TemplateStr", "Constant",  "Attribute", "Subscript",   "Starred",  "Name",    "List",
      "Tuple",    "Slice"};
  return kNames[static_cast<int>(kind)];
}

const char* kind_name(PatternKind kind) {
  static constexpr const char* kNames[] = {"MatchValue", "MatchSingleton", "MatchSequence", "MatchMapping",
                                           "MatchClass", "MatchStar",      "MatchAs",       "MatchOr"};
  // MatchValue is at index 0, so PatternKind's first enumerator must be the value pattern.
  return kNames[static_cast<int>(kind)];
}

const char* kind_name(TypeParamKind kind) {
  static constexpr const char* kNames[] = {"TypeVar", "ParamSpec", "TypeVarTuple"};
  return kNames[static_cast<int>(kind)];
}

const char* kind_name(StmtKind kind) {
  static constexpr const char* kNames[] = {
      "FunctionDef", "AsyncFunctionDef", "ClassDef", "Return", "Delete", "Assign", "TypeAlias",
      "AugAssign",   "AnnAssign",        "For",      "AsyncFor", "While", "If",    "With",
      "AsyncWith",   "Match",            "Raise",    "Try",    "TryStar", "Assert", "Import",
      "ImportFrom",  "Global",           "Nonlocal", "Expr",   "Pass",   "Break",  "Continue"};
  // Async variants sit directly after their plain forms, and TryStar after Try; StmtKind must
  // declare its values in this same order.
  return kNames[static_cast<int>(kind)];
}

}  // namespace vorlen::python_parser
