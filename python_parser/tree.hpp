// The syntax tree of a parsed Python module: CPython `ast` node kinds and fields with byte ranges.
//
// Reading the tree
// ----------------
// Every node lives in the arena of its `ParseResult` (parse.hpp) and is valid as long as that
// result lives. Nodes are plain structs; a node's kind field tells which derived struct it is,
// and `as<T>()` casts to it (checked in debug builds). Child lists are `List<T*>`; an absent
// optional child is nullptr. Texts (`std::string_view`) point into the result's own copy of
// the source or into its arena.
//
// Kinds and fields follow CPython's `ast` module (3.13 names, 3.9+ subscript shape):
// `FunctionDef.args`, `Call.keywords`, `Dict.keys` (nullptr for a `**mapping` entry) and so
// on, with these differences, all made so that flat chains stay flat and extra positions are
// at hand:
//   * `If` keeps its `elif`/`else` clauses as one flat list `clauses` (each with its own range)
//     instead of nesting an `If` in `orelse`; CPython's nesting is: clause i is an `If` whose
//     `orelse` is clause i+1 (an `else` clause's body is used directly).
//   * Strings: a string or bytes literal (implicit concatenation joined) is a `Constant`; an
//     f-string is a `JoinedStr` holding its concatenated `parts` as written (plain parts and
//     f-string parts with their literal elements and replacement fields), not CPython's merged
//     `values`; a t-string is a `TemplateStr` with the same part structure.
//   * `Lambda.args` is nullptr for a lambda without parameters; `FunctionDef.args` is never
//     nullptr.
//   * Definitions carry `keyword_start`, the offset of their `def`, `async` or `class`
//     keyword, which is also where their range starts (decorators lie before it, as in CPython).
//
// Ranges
// ------
// `range` is the node's byte range [start, end) exactly as CPython positions the node
// (`col_offset` is a UTF-8 byte column, so a byte offset maps to CPython's line and column
// through the line starts). In particular:
//   * a parenthesised expression's range excludes its parentheses, except a parenthesised
//     `Tuple` and a `GeneratorExp`, whose ranges include them; `Expr::outer` is the range
//     including every pair of enclosing parentheses, which is what an enclosing node spans;
//   * an unparenthesised tuple spans its first to its last element or trailing comma;
//   * a generator expression that is the sole unparenthesised argument of a call gets the
//     range of the call's argument list, `(` to `)` (`Call::bare_generator` is set);
//   * statements exclude `;`, the line break and trailing comments; a compound statement ends
//     with the last statement of its last block;
//   * nodes CPython gives no position (`arguments`, `comprehension`, `withitem`, `match_case`)
//     still carry a range here, for convenience; see each struct.
//
// Values
// ------
// `Constant` holds decoded values: str values as UTF-8 (a lone surrogate written as an escape
// is kept as its three-byte generalised UTF-8 form), bytes as raw bytes, integers as an
// unsigned 64-bit value or, when larger, the literal's source text, floats and imaginary
// parts as double.
#pragma once

#include <cassert>
#include <cstdint>
#include <string_view>

#include "python_parser/arena.hpp"

namespace vorlen::python_parser {

struct Range {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
};

// An identifier with the range of its token (the text is NFKC-normalised when non-ASCII).
struct Identifier {
  std::string_view name;
  Range range;
  bool present() const { return !name.empty(); }
};

enum class ExprContext : std::uint8_t { Load, Store, Del };

enum class BoolOperator : std::uint8_t { And, Or };
enum class Operator : std::uint8_t {
  Add, Sub, Mult, MatMult, Div, Mod, Pow, LShift, RShift, BitOr, BitXor, BitAnd, FloorDiv
};
enum class UnaryOperator : std::uint8_t { Invert, Not, UAdd, USub };
enum class CompareOperator : std::uint8_t { Eq, NotEq, Lt, LtE, Gt, GtE, Is, IsNot, In, NotIn };

const char* operator_name(BoolOperator op);     // "And", "Or"
const char* operator_name(Operator op);         // "Add", ... as CPython's class names
const char* operator_name(UnaryOperator op);
const char* operator_name(CompareOperator op);
const char* context_name(ExprContext ctx);      // "Load", "Store", "Del"

// ---------------------------------------------------------------------------------------
// Expressions

enum class ExprKind : std::uint8_t {
  BoolOp, NamedExpr, BinOp, UnaryOp, Lambda, IfExp, Dict, Set, ListComp, SetComp, DictComp,
  GeneratorExp, Await, Yield, YieldFrom, Compare, Call, FormattedValue, Interpolation,
  JoinedStr, TemplateStr, Constant, Attribute, Subscript, Starred, Name, List, Tuple, Slice,
};

const char* kind_name(ExprKind kind);  // CPython class name, e.g. "BinOp"

struct Expr {
  ExprKind kind;
  ExprContext ctx = ExprContext::Load;  // meaningful for Attribute, Subscript, Starred, Name, List, Tuple
  std::uint8_t parens = 0;              // pairs of parentheses written around the node (saturates at 255)
  Range range;                          // CPython's position of the node
  Range outer;                          // range including every enclosing pair of parentheses

  template <typename T>
  const T* as() const {
    assert(kind == T::kKind);
    return static_cast<const T*>(this);
  }
  template <typename T>
  T* as() {
    assert(kind == T::kKind);
    return static_cast<T*>(this);
  }
  template <typename T>
  bool is() const {
    return kind == T::kKind;
  }
};

struct Arguments;
struct Comprehension;
struct Keyword;
struct StringPart;
struct FormatSpec;

struct BoolOp : Expr {
  static constexpr ExprKind kKind = ExprKind::BoolOp;
  BoolOperator op;
  List<Expr*> values;  // two or more; `a or b or c` is one node, as in CPython
};

struct NamedExpr : Expr {
  static constexpr ExprKind kKind = ExprKind::NamedExpr;
  Expr* target;  // a Name in Store context
  Expr* value;
};

struct BinOp : Expr {
  static constexpr ExprKind kKind = ExprKind::BinOp;
  Expr* left;
  Operator op;
  Expr* right;
};

struct UnaryOp : Expr {
  static constexpr ExprKind kKind = ExprKind::UnaryOp;
  UnaryOperator op;
  Expr* operand;
};

struct Lambda : Expr {
  static constexpr ExprKind kKind = ExprKind::Lambda;
  Arguments* args;  // nullptr when the lambda has no parameters
  Expr* body;
};

struct IfExp : Expr {
  static constexpr ExprKind kKind = ExprKind::IfExp;
  Expr* test;
  Expr* body;
  Expr* orelse;
};

struct Dict : Expr {
  static constexpr ExprKind kKind = ExprKind::Dict;
  List<Expr*> keys;  // parallel to values; nullptr for a `**mapping` entry
  List<Expr*> values;
};

struct Set : Expr {
  static constexpr ExprKind kKind = ExprKind::Set;
  List<Expr*> elts;
};

struct ListComp : Expr {
  static constexpr ExprKind kKind = ExprKind::ListComp;
  Expr* elt;
  List<Comprehension*> generators;
};

struct SetComp : Expr {
  static constexpr ExprKind kKind = ExprKind::SetComp;
  Expr* elt;
  List<Comprehension*> generators;
};

struct DictComp : Expr {
  static constexpr ExprKind kKind = ExprKind::DictComp;
  Expr* key;
  Expr* value;
  List<Comprehension*> generators;
};

struct GeneratorExp : Expr {
  static constexpr ExprKind kKind = ExprKind::GeneratorExp;
  Expr* elt;
  List<Comprehension*> generators;
};

struct Await : Expr {
  static constexpr ExprKind kKind = ExprKind::Await;
  Expr* value;
};

struct Yield : Expr {
  static constexpr ExprKind kKind = ExprKind::Yield;
  Expr* value;  // may be nullptr
};

struct YieldFrom : Expr {
  static constexpr ExprKind kKind = ExprKind::YieldFrom;
  Expr* value;
};

struct Compare : Expr {
  static constexpr ExprKind kKind = ExprKind::Compare;
  Expr* left;
  List<CompareOperator> ops;
  List<Expr*> comparators;  // parallel to ops
};

struct Call : Expr {
  static constexpr ExprKind kKind = ExprKind::Call;
  Expr* func;
  List<Expr*> args;  // positional arguments in source order, Starred included
  List<Keyword*> keywords;
  Range arguments;   // the argument list from `(` to `)`, both included
  // The call's only argument is a generator expression written without its own
  // parentheses (`f(x for x in y)`); that GeneratorExp's range is `arguments`.
  bool bare_generator = false;
};

// A replacement field of an f-string (`FormattedValue`) or of a t-string (`Interpolation`).
struct FormattedValue : Expr {
  static constexpr ExprKind kKind = ExprKind::FormattedValue;
  Expr* value;
  char conversion = 0;      // 0 when absent, else 's', 'r' or 'a'
  bool debug = false;       // a self-documenting field `{x=}`
  Range debug_text;         // for debug fields: the text from after `{` to the token after `=` (comments kept)
  Range expression_text;    // the expression's text, from after `{` to before `=`, `!`, `:` or `}`
  FormatSpec* format_spec;  // nullptr when absent; present (possibly empty) after a `:`
  // range: from `{` to `}`, both included.
};

struct Interpolation : FormattedValue {
  static constexpr ExprKind kKind = ExprKind::Interpolation;
};

// The specification after `:` inside a replacement field (CPython: a JoinedStr).
struct FormatSpec {
  Range range;             // starts just after the `:` and ends before the closing `}`
  List<Expr*> elements;    // literal elements (Constant str) and nested FormattedValue nodes
};

enum class StringPartKind : std::uint8_t { Plain, FString, TString };

// One part of an implicitly concatenated string expression, as written.
struct StringPart {
  StringPartKind kind;
  bool bytes = false;
  bool raw = false;
  bool unicode_prefix = false;  // written with a `u` or `U` prefix
  Range range;                  // the whole token(s): prefix, quotes and content
  std::string_view value;       // Plain: the decoded value of the part
  // FString/TString: literal elements (Constant str, range = the literal text as written,
  // value decoded, `{{` and `}}` halved) and replacement fields (FormattedValue/Interpolation),
  // in source order. Empty literal text gives no element.
  List<Expr*> elements;
};

struct JoinedStr : Expr {
  static constexpr ExprKind kKind = ExprKind::JoinedStr;
  List<StringPart*> parts;  // every part of the concatenation, plain ones included
};

struct TemplateStr : Expr {
  static constexpr ExprKind kKind = ExprKind::TemplateStr;
  List<StringPart*> parts;  // all TString parts
};

enum class ConstantKind : std::uint8_t {
  None, True, False, Ellipsis,
  Int,      // int_value holds the value
  BigInt,   // larger than 64 bits: text holds the literal as written
  Float,    // float_value
  Complex,  // imaginary literal: float_value is the imaginary part
  Str,      // text: the decoded value (UTF-8)
  Bytes,    // text: the bytes
};

struct Constant : Expr {
  static constexpr ExprKind kKind = ExprKind::Constant;
  ConstantKind value_kind;
  bool unicode_prefix = false;  // CPython's `kind == 'u'`: the first part starts with a lower-case `u`
  std::uint64_t int_value = 0;
  double float_value = 0.0;
  std::string_view text;
};

struct Attribute : Expr {
  static constexpr ExprKind kKind = ExprKind::Attribute;
  Expr* value;
  Identifier attr;
};

struct Subscript : Expr {
  static constexpr ExprKind kKind = ExprKind::Subscript;
  Expr* value;
  Expr* slice;  // a Slice, a Tuple of slices and expressions, or an expression
};

struct Starred : Expr {
  static constexpr ExprKind kKind = ExprKind::Starred;
  Expr* value;
};

struct Name : Expr {
  static constexpr ExprKind kKind = ExprKind::Name;
  std::string_view id;
};

struct ListExpr : Expr {
  static constexpr ExprKind kKind = ExprKind::List;
  List<Expr*> elts;
};

struct Tuple : Expr {
  static constexpr ExprKind kKind = ExprKind::Tuple;
  List<Expr*> elts;
};

struct Slice : Expr {
  static constexpr ExprKind kKind = ExprKind::Slice;
  Expr* lower;  // each may be nullptr
  Expr* upper;
  Expr* step;
};

// ---------------------------------------------------------------------------------------
// Helper nodes

// CPython `arg`: range from the name to the end of the annotation (parentheses around the
// annotation included), or the name alone.
struct Arg {
  Identifier name;  // the name's own range (no `*` or `**`)
  Expr* annotation; // may be nullptr
  Range range;
};

// CPython `arguments`. `range` spans the first to the last parameter token (no parentheses).
struct Arguments {
  List<Arg*> posonlyargs;
  List<Arg*> args;
  Arg* vararg;               // may be nullptr
  List<Arg*> kwonlyargs;
  List<Expr*> kw_defaults;   // parallel to kwonlyargs; nullptr where there is no default
  Arg* kwarg;                // may be nullptr
  List<Expr*> defaults;      // defaults of the last posonlyargs+args that have one
  Range range;
};

// One argument `name=value` or `**value` of a call or class statement.
struct Keyword {
  Identifier arg;  // absent for `**value`
  Expr* value;
  Range range;     // `**` included
};

// One `for ... in ... if ...` clause (CPython gives it no position; range spans `async`/`for`
// to the end of its last part).
struct Comprehension {
  Expr* target;
  Expr* iter;
  List<Expr*> ifs;
  bool is_async = false;
  Range range;
};

struct ExceptHandler {
  Expr* type;          // may be nullptr
  Identifier name;     // absent when there is no `as`
  List<struct Stmt*> body;
  Range range;         // from `except` to the end of the body
};

struct WithItem {
  Expr* context_expr;
  Expr* optional_vars;  // may be nullptr
};

struct Alias {
  std::string_view name;  // dotted name joined with '.', or "*"
  Identifier asname;      // absent without `as`
  Range range;            // from the name to the end of the `as` name, or `*`
};

// ---------------------------------------------------------------------------------------
// Patterns

enum class PatternKind : std::uint8_t {
  MatchValue, MatchSingleton, MatchSequence, MatchMapping, MatchClass, MatchStar, MatchAs, MatchOr,
};

const char* kind_name(PatternKind kind);

struct Pattern {
  PatternKind kind;
  Range range;  // CPython's position
  Range outer;  // including enclosing parentheses of a group pattern

  template <typename T>
  const T* as() const {
    assert(kind == T::kKind);
    return static_cast<const T*>(this);
  }
  template <typename T>
  bool is() const {
    return kind == T::kKind;
  }
};

struct MatchValue : Pattern {
  static constexpr PatternKind kKind = PatternKind::MatchValue;
  Expr* value;
};

struct MatchSingleton : Pattern {
  static constexpr PatternKind kKind = PatternKind::MatchSingleton;
  ConstantKind value;  // None, True or False
};

struct MatchSequence : Pattern {
  static constexpr PatternKind kKind = PatternKind::MatchSequence;
  List<Pattern*> patterns;
};

struct MatchMapping : Pattern {
  static constexpr PatternKind kKind = PatternKind::MatchMapping;
  List<Expr*> keys;
  List<Pattern*> patterns;  // parallel to keys
  Identifier rest;          // absent without `**rest`
};

struct MatchClass : Pattern {
  static constexpr PatternKind kKind = PatternKind::MatchClass;
  Expr* cls;
  List<Pattern*> patterns;
  List<Identifier> kwd_attrs;
  List<Pattern*> kwd_patterns;  // parallel to kwd_attrs
};

struct MatchStar : Pattern {
  static constexpr PatternKind kKind = PatternKind::MatchStar;
  Identifier name;  // absent for `*_`
};

struct MatchAs : Pattern {
  static constexpr PatternKind kKind = PatternKind::MatchAs;
  Pattern* pattern;  // may be nullptr (capture or wildcard)
  Identifier name;   // absent for the wildcard `_`
};

struct MatchOr : Pattern {
  static constexpr PatternKind kKind = PatternKind::MatchOr;
  List<Pattern*> patterns;
};

// One `case` block (CPython gives it no position; range spans `case` to the end of the body).
struct MatchCase {
  Pattern* pattern;
  Expr* guard;  // may be nullptr
  List<struct Stmt*> body;
  Range range;
};

enum class TypeParamKind : std::uint8_t { TypeVar, ParamSpec, TypeVarTuple };

const char* kind_name(TypeParamKind kind);

struct TypeParam {
  TypeParamKind kind;
  Identifier name;
  Expr* bound;          // TypeVar only; may be nullptr
  Expr* default_value;  // may be nullptr (CPython field `default_value`)
  Range range;
};

// ---------------------------------------------------------------------------------------
// Statements

enum class StmtKind : std::uint8_t {
  FunctionDef, AsyncFunctionDef, ClassDef, Return, Delete, Assign, TypeAlias, AugAssign,
  AnnAssign, For, AsyncFor, While, If, With, AsyncWith, Match, Raise, Try, TryStar, Assert,
  Import, ImportFrom, Global, Nonlocal, Expr, Pass, Break, Continue,
};

const char* kind_name(StmtKind kind);

struct Stmt {
  StmtKind kind;
  Range range;

  template <typename T>
  const T* as() const {
    assert(T::matches(kind));
    return static_cast<const T*>(this);
  }
  template <typename T>
  bool is() const {
    return T::matches(kind);
  }
};

// FunctionDef and AsyncFunctionDef.
struct FunctionDef : Stmt {
  static bool matches(StmtKind k) { return k == StmtKind::FunctionDef || k == StmtKind::AsyncFunctionDef; }
  Identifier name;
  Arguments* args;  // never nullptr
  List<Stmt*> body;
  List<Expr*> decorator_list;
  Expr* returns;    // may be nullptr
  List<TypeParam*> type_params;
  std::uint32_t keyword_start;    // offset of `def`, or of `async` for an async function
  std::uint32_t decorator_start;  // offset of the first `@`, or keyword_start without decorators
  Range parameters;               // from `(` to `)` of the parameter list
};

struct ClassDef : Stmt {
  static bool matches(StmtKind k) { return k == StmtKind::ClassDef; }
  Identifier name;
  List<Expr*> bases;
  List<Keyword*> keywords;
  List<Stmt*> body;
  List<Expr*> decorator_list;
  List<TypeParam*> type_params;
  std::uint32_t keyword_start;    // offset of `class`
  std::uint32_t decorator_start;  // offset of the first `@`, or keyword_start without decorators
  bool has_arguments = false;     // written with parentheses after the name
  Range arguments;                // from `(` to `)` when has_arguments
};

struct Return : Stmt {
  static bool matches(StmtKind k) { return k == StmtKind::Return; }
  Expr* value;  // may be nullptr
};

struct Delete : Stmt {
  static bool matches(StmtKind k) { return k == StmtKind::Delete; }
  List<Expr*> targets;
};

struct Assign : Stmt {
  static bool matches(StmtKind k) { return k == StmtKind::Assign; }
  List<Expr*> targets;  // `a = b = c` has two targets
  Expr* value;
};

struct TypeAlias : Stmt {
  static bool matches(StmtKind k) { return k == StmtKind::TypeAlias; }
  Expr* name;  // a Name in Store context
  List<TypeParam*> type_params;
  Expr* value;
};

struct AugAssign : Stmt {
  static bool matches(StmtKind k) { return k == StmtKind::AugAssign; }
  Expr* target;
  Operator op;
  Expr* value;
};

struct AnnAssign : Stmt {
  static bool matches(StmtKind k) { return k == StmtKind::AnnAssign; }
  Expr* target;
  Expr* annotation;
  Expr* value;  // may be nullptr
  bool simple;  // the target is a Name written without parentheses
};

// For and AsyncFor.
struct For : Stmt {
  static bool matches(StmtKind k) { return k == StmtKind::For || k == StmtKind::AsyncFor; }
  Expr* target;
  Expr* iter;
  List<Stmt*> body;
  List<Stmt*> orelse;
};

struct While : Stmt {
  static bool matches(StmtKind k) { return k == StmtKind::While; }
  Expr* test;
  List<Stmt*> body;
  List<Stmt*> orelse;
};

// One `elif` or `else` clause of an if statement.
struct IfClause {
  Expr* test;  // nullptr for `else`
  List<Stmt*> body;
  Range range;  // from the `elif`/`else` keyword to the end of its body
};

struct If : Stmt {
  static bool matches(StmtKind k) { return k == StmtKind::If; }
  Expr* test;
  List<Stmt*> body;
  List<IfClause*> clauses;  // every elif in order, then the else if present
};

// With and AsyncWith.
struct With : Stmt {
  static bool matches(StmtKind k) { return k == StmtKind::With || k == StmtKind::AsyncWith; }
  List<WithItem*> items;
  List<Stmt*> body;
};

struct Match : Stmt {
  static bool matches(StmtKind k) { return k == StmtKind::Match; }
  Expr* subject;
  List<MatchCase*> cases;
};

struct Raise : Stmt {
  static bool matches(StmtKind k) { return k == StmtKind::Raise; }
  Expr* exc;    // may be nullptr
  Expr* cause;  // may be nullptr
};

// Try and TryStar.
struct Try : Stmt {
  static bool matches(StmtKind k) { return k == StmtKind::Try || k == StmtKind::TryStar; }
  List<Stmt*> body;
  List<ExceptHandler*> handlers;
  List<Stmt*> orelse;
  List<Stmt*> finalbody;
};

struct Assert : Stmt {
  static bool matches(StmtKind k) { return k == StmtKind::Assert; }
  Expr* test;
  Expr* msg;  // may be nullptr
};

struct Import : Stmt {
  static bool matches(StmtKind k) { return k == StmtKind::Import; }
  List<Alias*> names;
};

struct ImportFrom : Stmt {
  static bool matches(StmtKind k) { return k == StmtKind::ImportFrom; }
  std::string_view module;  // dotted name joined with '.'; empty for `from . import x`
  bool has_module = false;
  List<Alias*> names;
  std::uint32_t level = 0;  // number of leading dots
};

// Global and Nonlocal.
struct Global : Stmt {
  static bool matches(StmtKind k) { return k == StmtKind::Global || k == StmtKind::Nonlocal; }
  List<Identifier> names;
};

struct ExprStmt : Stmt {
  static bool matches(StmtKind k) { return k == StmtKind::Expr; }
  Expr* value;
};

// Pass, Break and Continue use the plain Stmt.

struct Module {
  List<Stmt*> body;
};

}  // namespace vorlen::python_parser
