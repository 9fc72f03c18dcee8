// The recursive-descent parser over the token list; private to the library.
//
// Error handling: the first syntax error is recorded and sets `failed_`; every function then
// returns nullptr (or false) and callers unwind. Unsupported-syntax problems never stop the
// parse. Speculative parses save and restore the whole state (`State`).
//
// Recursion: every recursive construct goes through `Nest`, which counts the nesting and
// fails with the fixed text once it passes the limit, so input cannot drive the C++ stack
// deeper than the limit allows. Flat chains (binary operators, trailers, elif) are loops.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "python_parser/arena.hpp"
#include "python_parser/parse.hpp"
#include "python_parser/tokens.hpp"
#include "python_parser/tree.hpp"

namespace vorlen::python_parser::detail {

// Target versions the grammar distinguishes (minor of 3.x).
struct Version {
  int minor;
  bool at_least(int m) const { return minor >= m; }
};

Version normalise_version(std::uint8_t major, std::uint8_t minor);

// Whether a token can start an expression (a star expression included).
bool starts_expression(TokenKind k);

// An unparenthesised starred item at the top of a value (bare, or in an unparenthesised tuple).
bool has_bare_star(const Expr* e);

enum class TargetMode : std::uint8_t { Star, Single, Del };

class Parser {
 public:
  Parser(ParseResult& result, const ParseOptions& options);

  Module* parse_file();
  Expr* parse_eval();

 private:
  // ---- state ---------------------------------------------------------------------------
  struct State {
    std::uint32_t pos;
    std::size_t scratch;
    std::size_t keywords;
    std::size_t binops;
    std::size_t ops;
    std::size_t idents;
    std::size_t syntax;
    std::size_t unsupported;
    std::uint32_t depth;
    bool failed;
  };
  State save() const;
  void restore(const State& state);

  // Counts one nesting level for as long as it lives.
  class Nest {
   public:
    Nest(Parser& p, std::uint32_t at);
    ~Nest() { --p_.depth_; }
    explicit operator bool() const { return ok_; }

   private:
    Parser& p_;
    bool ok_;
  };

  // ---- tokens --------------------------------------------------------------------------
  const Token& tok() const { return tokens_[pos_]; }
  const Token& peek(std::uint32_t k = 1) const {
    const std::uint32_t i = pos_ + k;
    return i < count_ ? tokens_[i] : tokens_[count_ - 1];
  }
  const Token& prev() const { return tokens_[pos_ - 1]; }
  // End of the last token consumed that is not a line break or an indentation change
  // (where CPython ends a compound statement: a trailing ';' included).
  std::uint32_t last_end() const {
    std::uint32_t i = pos_;
    while (i > 0) {
      const TokenKind k = tokens_[i - 1].kind;
      if (k != TokenKind::Newline && k != TokenKind::Indent && k != TokenKind::Dedent) return tokens_[i - 1].end;
      --i;
    }
    return 0;
  }
  TokenKind kind() const { return tokens_[pos_].kind; }
  bool at(TokenKind k) const { return tokens_[pos_].kind == k; }
  bool at_soft(std::string_view word) const;
  bool is_soft(const Token& t, std::string_view word) const;
  void advance() {
    if (pos_ + 1 < count_) ++pos_;
  }
  bool eat(TokenKind k) {
    if (!at(k)) return false;
    advance();
    return true;
  }
  std::string_view text(const Token& t) const { return source_.substr(t.start, t.end - t.start); }
  std::string_view text(Range r) const { return source_.substr(r.start, r.end - r.start); }

  // ---- problems ------------------------------------------------------------------------
  // Records a syntax error unless one was already recorded; returns nullptr for chaining.
  std::nullptr_t fail(std::uint32_t start, std::uint32_t end, std::string message);
  std::nullptr_t fail_here(std::string message);  // at the current token
  std::nullptr_t fail_expected(const char* what);  // "expected ..." at the current token
  std::nullptr_t fail_syntax();                    // "invalid syntax" at the current token
  bool expect(TokenKind k, const char* what);
  // Records that the construct needs a newer version when the target is older.
  void require(int minor, std::uint32_t start, std::uint32_t end, const char* what);

  // ---- lists ---------------------------------------------------------------------------
  std::size_t mark() const { return scratch_.size(); }
  void push(void* p) { scratch_.push_back(p); }
  template <typename T>
  List<T*> take(std::size_t from);

  template <typename T>
  T* make_expr(Range range) {
    T* node = arena_.make<T>();
    node->kind = T::kKind;
    node->range = range;
    node->outer = range;
    return node;
  }
  template <typename T>
  T* make_stmt(StmtKind kind, Range range) {
    T* node = arena_.make<T>();
    node->kind = kind;
    node->range = range;
    return node;
  }
  template <typename T>
  T* make_pattern(Range range) {
    T* node = arena_.make<T>();
    node->kind = T::kKind;
    node->range = range;
    node->outer = range;
    return node;
  }
  Identifier identifier(const Token& t);
  // 3.7 and 3.8 refused binding `__debug__` while building the tree; false after failing.
  bool bindable(std::string_view name, Range range);
  Name* name_node(const Token& t, ExprContext ctx = ExprContext::Load);

  // ---- statements (parse_statements.cpp) ------------------------------------------------
  bool statements_until(TokenKind end);  // pushes statements onto scratch
  bool statement();
  bool simple_statements();
  Stmt* simple_statement();
  Stmt* expression_statement();
  List<Stmt*> block(bool* ok);
  Stmt* decorated();
  Stmt* function_def(std::uint32_t decorator_start, std::size_t decorators_mark, bool is_async, std::uint32_t async_start);
  Stmt* class_def(std::uint32_t decorator_start, std::size_t decorators_mark);
  Stmt* if_statement();
  Stmt* while_statement();
  Stmt* for_statement(bool is_async, std::uint32_t async_start);
  Stmt* with_statement(bool is_async, std::uint32_t async_start);
  bool with_items_parenthesized();
  bool with_items_plain();
  Stmt* try_statement();
  Stmt* match_statement();
  bool looks_like_match();
  MatchCase* case_block();
  Stmt* import_statement();
  Stmt* from_import_statement();
  Stmt* global_statement(bool nonlocal);
  Stmt* del_statement();
  Stmt* return_statement();
  Stmt* raise_statement();
  Stmt* assert_statement();
  Stmt* type_alias_statement();
  bool dotted_name(std::string_view& out, std::uint32_t& end);
  bool else_block(List<Stmt*>& out);

  // ---- expressions (parse_expressions.cpp) ----------------------------------------------
  Expr* star_expressions();            // star_expression (',' star_expression)* [',']
  Expr* star_expression();             // '*' bitwise_or | expression
  Expr* star_named_expression();       // '*' bitwise_or | named_expression
  Expr* named_expression();            // NAME ':=' expression | expression
  Expr* expression();                  // conditional, lambda, disjunction
  Expr* expressions();                 // expression (',' expression)* [',']
  Expr* yield_or_star_expressions();
  Expr* yield_expression();
  Expr* disjunction();
  Expr* conjunction();
  Expr* inversion();
  Expr* comparison();
  Expr* bitwise_or();
  Expr* factor();
  Expr* power();
  Expr* await_primary();
  Expr* primary();
  Expr* atom();
  Expr* lambda(bool no_conditional_body);
  Expr* parenthesized();
  Expr* bracketed();
  Expr* braced();
  Expr* call(Expr* func);
  Expr* subscript(Expr* value);
  Expr* slices();
  Expr* slice_item();
  Expr* walrus();
  Expr* tuple_from(std::size_t from, std::uint32_t start, std::uint32_t end, bool parenthesized);
  bool comprehension_clauses(std::size_t& from);
  Expr* comprehension_condition();
  Expr* number();
  Expr* check_walrus_position(Expr* e);

  // Arguments of a call or class statement; fills args/keywords from scratch.
  struct CallArgs {
    List<Expr*> args;
    List<Keyword*> keywords;
    Range range;
    bool bare_generator = false;
  };
  bool call_arguments(CallArgs& out, bool allow_generator);
  bool unique_keyword(std::size_t from, const Identifier& name);

  // ---- parameters and type parameters (parse_arguments.cpp) ------------------------------
  Arguments* parameters(TokenKind closing, bool lambda);
  Arg* parameter(bool lambda, bool star_annotation);
  bool type_params(List<TypeParam*>& out);

  // ---- strings (parse_strings.cpp) -------------------------------------------------------
  Expr* strings();
  StringPart* fstring_part(bool& ok);
  Expr* replacement_field(bool tstring);
  bool format_spec_elements(bool tstring, std::size_t& from);
  Expr* literal_element(const Token& t);
  bool decode_part(const Token& t, std::string& out);

  // ---- targets (targets.cpp) -------------------------------------------------------------
  bool validate_target(Expr* e, TargetMode mode);
  Expr* star_targets();
  Expr* star_target();
  Expr* del_target();
  const char* expression_name(const Expr* e) const;

  // ---- patterns (parse_patterns.cpp) -----------------------------------------------------
  bool starts_subject() const;
  Expr* match_subject();
  Pattern* patterns();
  Pattern* pattern();
  Pattern* or_pattern();
  Pattern* closed_pattern();
  Pattern* star_or_pattern();
  Pattern* mapping_pattern();
  Pattern* class_pattern(Expr* cls);
  Expr* signed_number(bool complex_ok);
  Expr* name_or_attr();
  bool capture_target(const Token& t) const;

  // ---- data ----------------------------------------------------------------------------
  ParseResult& result_;
  Arena& arena_;
  std::string_view source_;
  const Token* tokens_;
  std::uint32_t count_;
  std::uint32_t pos_ = 0;
  Version version_;
  std::uint32_t max_depth_;
  std::uint32_t depth_ = 0;
  bool failed_ = false;
  std::vector<void*> scratch_;
  std::vector<CompareOperator> ops_scratch_;
  struct PendingOperator {
    int precedence;
    Operator op;
  };
  std::vector<PendingOperator> binops_;
  std::vector<Keyword*> keywords_;
  std::vector<Identifier> idents_scratch_;
  std::string text_scratch_;

  friend class Nest;
};

template <typename T>
List<T*> Parser::take(std::size_t from) {
  const std::size_t n = scratch_.size() - from;
  List<T*> list;
  if (n == 0) return list;
  T** items = arena_.array<T*>(n);
  for (std::size_t i = 0; i < n; ++i) items[i] = static_cast<T*>(scratch_[from + i]);
  scratch_.resize(from);
  list.items = items;
  list.count = static_cast<std::uint32_t>(n);
  return list;
}

}  // namespace vorlen::python_parser::detail
