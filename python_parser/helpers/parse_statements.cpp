// Statements: simple statements, blocks and every compound statement.
#include "python_parser/helpers/parser.hpp"

namespace vorlen::python_parser::detail {

namespace {

// Maps an augmented-assignment token such as `+=` or `//=` to its binary operator and returns
// true. For any other token it returns false and leaves `op` unwritten, so the caller may read
// `op` only after a true result.
bool aug_operator(TokenKind k, Operator& op) {
  switch (k) {
    case TokenKind::PlusEqual: op = Operator::Add; return true;
    case TokenKind::MinusEqual: op = Operator::Sub; return true;
    case TokenKind::StarEqual: op = Operator::Mult; return true;
    case TokenKind::AtEqual: op = Operator::MatMult; return true;
    case TokenKind::SlashEqual: op = Operator::Div; return true;
    case TokenKind::PercentEqual: op = Operator::Mod; return true;
    case TokenKind::AmperEqual: op = Operator::BitAnd; return true;
    case TokenKind::VBarEqual: op = Operator::BitOr; return true;
    case TokenKind::CircumflexEqual: op = Operator::BitXor; return true;
    case TokenKind::LeftShiftEqual: op = Operator::LShift; return true;
    case TokenKind::RightShiftEqual: op = Operator::RShift; return true;
    case TokenKind::DoubleStarEqual: op = Operator::Pow; return true;
    case TokenKind::DoubleSlashEqual: op = Operator::FloorDiv; return true;
    default: return false;
  }
}

// The decorator forms of 3.7 and 3.8: a dotted name, optionally called once.
bool is_legacy_decorator(const Expr* e) {
  // A parenthesised node anywhere in the chain rejects the decorator, and so does any call that is
  // not outermost. For example `@a.b.c(x)` passes, while `@(a)`, `@a().b` and `@a(x)(y)` fail. In
  // the last two cases the walk stops at a Call that is not a Name.
  if (e->parens != 0) return false;
  // Only the outermost node may be a call, and its callee is checked for parentheses in the same
  // way as the rest of the chain.
  if (e->is<Call>()) {
    e = e->as<Call>()->func;
    if (e->parens != 0) return false;
  }
  while (e->is<Attribute>()) {
    e = e->as<Attribute>()->value;
    if (e->parens != 0) return false;
  }
  // After the attribute chain has been peeled off, only a plain name may remain at the root.
  return e->is<Name>();
}


}  // namespace

// Parses statements until the `end` token appears, without consuming it. Callers advance past
// `end` themselves; `block` does this for the Dedent. The loop pushes statements onto the shared
// node stack and stops at the first failure.
bool Parser::statements_until(TokenKind end) {
  while (!at(end)) {
    // Checked before each statement, so a failure recorded deep inside a nested parse ends the
    // loop even if that parse returned success.
    if (failed_) return false;
    // An Error token from the tokenizer marks the parse as failed without adding a message of its
    // own here.
    if (at(TokenKind::Error)) {
      failed_ = true;
      return false;
    }
    // Up to 3.8 the module body takes empty lines as NEWLINE tokens; the tokenizer gives
    // them only for a line that is nothing but a continuation.
    if (end == TokenKind::EndMarker && !version_.at_least(9) && eat(TokenKind::Newline)) continue;
    // `statement` itself pushes the node or nodes it builds, so nothing is collected here.
    if (!statement()) return false;
  }
  // Returns the failure flag rather than true, so a failure set during the last statement is still
  // reported.
  return !failed_;
}

// Dispatches on the first token of a statement. Compound statements are built here and pushed onto
// the shared stack. Simple statements go to `simple_statements`, which pushes each of its own
// statements and returns directly.
bool Parser::statement() {
  Stmt* s = nullptr;
  switch (kind()) {
    case TokenKind::KwDef:
      // When there are no decorators, `mark()` is the current stack top. `function_def` then sees
      // nothing pushed above that mark and records itself as undecorated.
      s = function_def(tok().start, mark(), false, 0);
      break;
    case TokenKind::At:
      s = decorated();
      break;
    case TokenKind::KwClass:
      s = class_def(tok().start, mark());
      break;
    case TokenKind::KwIf:
      s = if_statement();
      break;
    case TokenKind::KwWhile:
      s = while_statement();
      break;
    case TokenKind::KwFor:
      s = for_statement(false, 0);
      break;
    case TokenKind::KwTry:
      s = try_statement();
      break;
    case TokenKind::KwWith:
      s = with_statement(false, 0);
      break;
    case TokenKind::KwAsync: {
      // The `async` token's start becomes both the statement start and the keyword start. The
      // `def`, `for` or `with` keyword is then parsed as usual after `advance` skips `async`.
      const std::uint32_t start = tok().start;
      switch (peek().kind) {
        case TokenKind::KwDef:
          advance();
          s = function_def(start, mark(), true, start);
          break;
        case TokenKind::KwFor:
          advance();
          s = for_statement(true, start);
          break;
        case TokenKind::KwWith:
          advance();
          s = with_statement(true, start);
          break;
        default:
          // The `async` token is consumed before the syntax error is raised, so the error is
          // reported at the token that follows it.
          advance();
          fail_syntax();
          return false;
      }
      break;
    }
    case TokenKind::Indent:
      fail_here("unexpected indent");
      return false;
    case TokenKind::Name:
      // `match` is a soft keyword. Lines such as `match = 1` or `match(x)` fail the lookahead and
      // are parsed as simple statements.
      if (at_soft("match") && looks_like_match()) {
        s = match_statement();
        break;
      }
      return simple_statements();
    default:
      return simple_statements();
  }
  if (!s) return false;
  push(s);
  return true;
}

// Parses one or more simple statements separated by semicolons, pushing each one. A trailing
// semicolon before the line break is accepted, as in `a; b;`. The line must end in a Newline
// token, or a syntax error is raised.
bool Parser::simple_statements() {
  for (;;) {
    Stmt* s = simple_statement();
    if (!s) return false;
    push(s);
    if (!eat(TokenKind::Semi)) break;
    if (at(TokenKind::Newline)) break;
  }
  if (!eat(TokenKind::Newline)) {
    fail_syntax();
    return false;
  }
  return true;
}

Stmt* Parser::simple_statement() {
  const Token t = tok();
  switch (t.kind) {
    case TokenKind::KwPass:
    case TokenKind::KwBreak:
    case TokenKind::KwContinue: {
      const StmtKind k = t.kind == TokenKind::KwPass    ? StmtKind::Pass
                         : t.kind == TokenKind::KwBreak ? StmtKind::Break
                                                        : StmtKind::Continue;
      advance();
      return make_stmt<Stmt>(k, Range{t.start, t.end});
    }
    case TokenKind::KwReturn: return return_statement();
    case TokenKind::KwRaise: return raise_statement();
    case TokenKind::KwGlobal: return global_statement(false);
    case TokenKind::KwNonlocal: return global_statement(true);
    case TokenKind::KwDel: return del_statement();
    case TokenKind::KwAssert: return assert_statement();
    case TokenKind::KwImport: return import_statement();
    case TokenKind::KwFrom: return from_import_statement();
    case TokenKind::Name:
      // `type` starts an alias only when a name follows it and then `[` or `=`. So `type X = int`
      // becomes an alias, while `type(x)` and `type = 1` stay expression statements.
      if (at_soft("type") && peek().kind == TokenKind::Name &&
          (peek(2).kind == TokenKind::LSqb || peek(2).kind == TokenKind::Equal)) {
        return type_alias_statement();
      }
      return expression_statement();
    case TokenKind::Indent:
      return fail_here("unexpected indent");
    default:
      return expression_statement();
  }
}

Stmt* Parser::expression_statement() {
  // The first expression is parsed before the statement kind is known. The token after it then
  // decides the statement: `=` gives a plain assignment, `:` an annotation, an augmented operator
  // an augmented assignment, and anything else an expression statement.
  Expr* first = yield_or_star_expressions();
  if (!first) return nullptr;
  if (at(TokenKind::Equal)) {
    // Every expression followed by `=` becomes a target and the last expression is the value. For
    // `a = b = 1`, `a` and `b` are validated and pushed, and `1` ends the loop as the value.
    const std::size_t from = mark();
    Expr* current = first;
    while (at(TokenKind::Equal)) {
      if (current->is<Yield>() || current->is<YieldFrom>()) {
        return fail(current->range.start, current->range.end, "assignment to yield expression not possible");
      }
      if (!validate_target(current, TargetMode::Star)) return nullptr;
      push(current);
      advance();
      current = yield_or_star_expressions();
      if (!current) return nullptr;
    }
    // The range spans from the first target's outer start (parentheses included) to the value's
    // outer end.
    Assign* a = make_stmt<Assign>(StmtKind::Assign, Range{first->outer.start, current->outer.end});
    a->targets = take<Expr>(from);
    a->value = current;
    return a;
  }
  if (at(TokenKind::Colon)) {
    // An unparenthesised tuple such as `a, b: int` gets its own message. A parenthesised tuple or
    // a list gets the same wording with the expression's name filled in.
    if (first->is<Tuple>() && first->parens == 0) {
      return fail(first->range.start, first->range.end, "only single target (not tuple) can be annotated");
    }
    if (!first->is<Name>() && !first->is<Attribute>() && !first->is<Subscript>()) {
      if (first->is<Tuple>() || first->is<ListExpr>()) {
        return fail(first->range.start, first->range.end,
                    std::string("only single target (not ") + expression_name(first) + ") can be annotated");
      }
      return fail(first->range.start, first->range.end, "illegal target for annotation");
    }
    if (!validate_target(first, TargetMode::Single)) return nullptr;
    advance();
    Expr* annotation = expression();
    if (!annotation) return nullptr;
    Expr* value = nullptr;
    std::uint32_t end = annotation->outer.end;
    if (eat(TokenKind::Equal)) {
      value = yield_or_star_expressions();
      if (!value) return nullptr;
      // Yield values, unparenthesised tuples and bare starred values on the right of an annotated
      // assignment are passed to `require` with minor version 8.
      if (value->is<Yield>() || value->is<YieldFrom>() || (value->is<Tuple>() && value->parens == 0) ||
          (value->is<Starred>() && value->parens == 0)) {
        require(8, value->outer.start, value->outer.end, "unparenthesized tuples and yield in annotated assignments");
      }
      end = value->outer.end;
    }
    AnnAssign* a = make_stmt<AnnAssign>(StmtKind::AnnAssign, Range{first->outer.start, end});
    a->target = first;
    a->annotation = annotation;
    a->value = value;
    // Only a bare, unparenthesised name counts as simple. So `x: int` is simple, while `(x): int`
    // and `a.b: int` are not.
    a->simple = first->is<Name>() && first->parens == 0;
    return a;
  }
  Operator op;
  if (aug_operator(kind(), op)) {
    // Only names, attributes and subscripts can be augmented. For example, `a, b += 1` is rejected
    // with the tuple's expression name in the message.
    if (!first->is<Name>() && !first->is<Attribute>() && !first->is<Subscript>()) {
      return fail(first->range.start, first->range.end,
                  std::string("'") + expression_name(first) + "' is an illegal expression for augmented assignment");
    }
    if (!validate_target(first, TargetMode::Single)) return nullptr;
    advance();
    Expr* value = yield_or_star_expressions();
    if (!value) return nullptr;
    AugAssign* a = make_stmt<AugAssign>(StmtKind::AugAssign, Range{first->outer.start, value->outer.end});
    a->target = first;
    a->op = op;
    a->value = value;
    return a;
  }
  ExprStmt* s = make_stmt<ExprStmt>(StmtKind::Expr, first->outer);
  s->value = first;
  return s;
}

// Parses a suite after a colon. The suite is either an indented block (Newline, Indent,
// statements, Dedent) or simple statements on the same line, as in `if x: pass`. It returns the
// statements pushed since entry. `*ok` carries success because the returned list alone cannot
// signal failure.
List<Stmt*> Parser::block(bool* ok) {
  *ok = false;
  // The Nest guard is held for the whole suite. If it tests false, the block fails before any
  // token is consumed.
  Nest nest(*this, tok().start);
  if (!nest) return {};
  const std::size_t from = mark();
  if (at(TokenKind::Newline)) {
    advance();
    if (!at(TokenKind::Indent)) {
      // An Error token stops the parse without adding the "expected an indented block" message.
      if (at(TokenKind::Error)) {
        failed_ = true;
      } else {
        fail_here("expected an indented block");
      }
      return {};
    }
    advance();
    // The nested statements stop at the Dedent, and the next line consumes it.
    if (!statements_until(TokenKind::Dedent)) return {};
    advance();
  } else {
    if (at(TokenKind::Error)) {
      failed_ = true;
      return {};
    }
    if (!simple_statements()) return {};
  }
  *ok = true;
  // `take` collects the statements pushed since `from`. Any nodes that were already on the stack
  // below them stay for the caller.
  return take<Stmt>(from);
}

// Consumes `else` and the colon, then parses the suite into `out`. It returns false if either step
// fails.
bool Parser::else_block(List<Stmt*>& out) {
  advance();  // else
  if (!expect(TokenKind::Colon, "':'")) return false;
  bool ok;
  out = block(&ok);
  return ok;
}

// Parses one or more `@expr` lines, each ended by a Newline, and pushes every decorator expression
// above the mark `from`. The statement start is the first `@`. Only `def`, `class` or `async def`
// may follow the decorators.
Stmt* Parser::decorated() {
  const std::uint32_t start = tok().start;
  const std::size_t from = mark();
  while (at(TokenKind::At)) {
    advance();
    Expr* e = named_expression();
    if (!e) return nullptr;
    // Decorators outside the dotted-name-and-single-call form are passed to `require` with minor
    // version 9.
    if (!is_legacy_decorator(e)) {
      require(9, e->outer.start, e->outer.end, "arbitrary decorator expressions");
    }
    if (!at(TokenKind::Newline)) return fail_syntax();
    advance();
    push(e);
  }
  switch (kind()) {
    case TokenKind::KwDef:
      return function_def(start, from, false, 0);
    case TokenKind::KwClass:
      return class_def(start, from);
    case TokenKind::KwAsync:
      if (peek().kind == TokenKind::KwDef) {
        const std::uint32_t async_start = tok().start;
        advance();
        // `start` is the first `@` and `async_start` is the `async` token. The function records
        // both, so its decorator start and keyword start differ.
        return function_def(start, from, true, async_start);
      }
      return fail_syntax();
    default:
      return fail_syntax();
  }
}

Stmt* Parser::function_def(std::uint32_t decorator_start, std::size_t decorators_mark, bool is_async,
                           std::uint32_t async_start) {
  const std::uint32_t keyword_start = is_async ? async_start : tok().start;
  // Any node pushed above `decorators_mark` before `def` can only be a decorator, so a non-empty
  // stack segment means the function is decorated.
  const bool decorated = mark() > decorators_mark;
  advance();  // def
  if (!at(TokenKind::Name)) return fail_expected("function name");
  const Identifier name = identifier(tok());
  // The function name is checked with `bindable` before the signature is parsed.
  if (!bindable(name.name, name.range)) return nullptr;
  advance();
  List<TypeParam*> type_params;
  if (at(TokenKind::LSqb) && !this->type_params(type_params)) return nullptr;
  if (!at(TokenKind::LPar)) return fail_expected("'('");
  const Token open = tok();
  Arguments* args = nullptr;
  {
    Nest nest(*this, open.start);
    if (!nest) return nullptr;
    advance();
    if (at(TokenKind::RPar)) {
      args = arena_.make<Arguments>();
      // An empty parameter list gets an empty range placed just after the `(`.
      args->range = Range{open.end, open.end};
    } else {
      args = parameters(TokenKind::RPar, false);
      if (!args) return nullptr;
    }
    if (!at(TokenKind::RPar)) {
      // An Error token at the closing position gives an empty message, not the "expected ')'" one.
      if (at(TokenKind::Error)) return fail_here("");
      return fail_expected("')'");
    }
  }
  // The range covers the parentheses themselves: it runs from `(` to the end of `)`.
  const Range parameters_range{open.start, tok().end};
  advance();
  Expr* returns = nullptr;
  if (eat(TokenKind::RArrow)) {
    returns = expression();
    if (!returns) return nullptr;
  }
  if (!expect(TokenKind::Colon, "':'")) return nullptr;
  bool ok;
  List<Stmt*> body = block(&ok);
  if (!ok) return nullptr;
  FunctionDef* f = make_stmt<FunctionDef>(is_async ? StmtKind::AsyncFunctionDef : StmtKind::FunctionDef,
                                          Range{keyword_start, last_end()});
  f->name = name;
  f->args = args;
  f->body = body;
  // The decorators are taken only after the body. By then `block` has taken its own statements, so
  // the decorators are back on top of the stack above `decorators_mark`.
  f->decorator_list = take<Expr>(decorators_mark);
  f->returns = returns;
  f->type_params = type_params;
  f->keyword_start = keyword_start;
  // An undecorated definition uses its keyword start, so `decorator_start` is always a valid
  // position.
  f->decorator_start = decorated ? decorator_start : keyword_start;
  f->parameters = parameters_range;
  return f;
}

Stmt* Parser::class_def(std::uint32_t decorator_start, std::size_t decorators_mark) {
  const std::uint32_t keyword_start = tok().start;
  const bool decorated = mark() > decorators_mark;
  advance();  // class
  if (!at(TokenKind::Name)) return fail_expected("class name");
  const Identifier name = identifier(tok());
  if (!bindable(name.name, name.range)) return nullptr;
  advance();
  List<TypeParam*> type_params;
  if (at(TokenKind::LSqb) && !this->type_params(type_params)) return nullptr;
  CallArgs args;
  // This flag separates `class A:` from `class A():`. Both have no bases, but only the second has
  // an argument range to record.
  bool has_arguments = false;
  if (at(TokenKind::LPar)) {
    if (!call_arguments(args, false)) return nullptr;
    has_arguments = true;
  }
  if (!expect(TokenKind::Colon, "':'")) return nullptr;
  bool ok;
  List<Stmt*> body = block(&ok);
  if (!ok) return nullptr;
  ClassDef* c = make_stmt<ClassDef>(StmtKind::ClassDef, Range{keyword_start, last_end()});
  c->name = name;
  c->bases = args.args;
  c->keywords = args.keywords;
  c->body = body;
  c->decorator_list = take<Expr>(decorators_mark);
  c->type_params = type_params;
  c->keyword_start = keyword_start;
  c->decorator_start = decorated ? decorator_start : keyword_start;
  c->has_arguments = has_arguments;
  c->arguments = args.range;
  return c;
}

Stmt* Parser::if_statement() {
  const std::uint32_t start = tok().start;
  advance();
  Expr* test = named_expression();
  if (!test) return nullptr;
  if (!expect(TokenKind::Colon, "':'")) return nullptr;
  bool ok;
  List<Stmt*> body = block(&ok);
  if (!ok) return nullptr;
  // `end` moves forward with each clause, so the range of the `if` ends at the last `elif` or
  // `else` body.
  std::uint32_t end = last_end();
  // `elif` and `else` clauses are pushed as IfClause nodes above this mark. For `if a: .. elif b:
  // .. else: ..` the list is `[b-clause, else-clause]`.
  const std::size_t from = mark();
  while (at(TokenKind::KwElif)) {
    const std::uint32_t clause_start = tok().start;
    advance();
    Expr* clause_test = named_expression();
    if (!clause_test) return nullptr;
    if (!expect(TokenKind::Colon, "':'")) return nullptr;
    List<Stmt*> clause_body = block(&ok);
    if (!ok) return nullptr;
    IfClause* c = arena_.make<IfClause>();
    c->test = clause_test;
    c->body = clause_body;
    end = last_end();
    c->range = Range{clause_start, end};
    push(c);
  }
  if (at(TokenKind::KwElse)) {
    const std::uint32_t clause_start = tok().start;
    List<Stmt*> else_body;
    if (!else_block(else_body)) return nullptr;
    IfClause* c = arena_.make<IfClause>();
    // The `else` clause is stored as a clause with a null test.
    c->test = nullptr;
    c->body = else_body;
    end = last_end();
    c->range = Range{clause_start, end};
    push(c);
  }
  If* s = make_stmt<If>(StmtKind::If, Range{start, end});
  s->test = test;
  s->body = body;
  s->clauses = take<IfClause>(from);
  return s;
}

Stmt* Parser::while_statement() {
  const std::uint32_t start = tok().start;
  advance();
  Expr* test = named_expression();
  if (!test) return nullptr;
  if (!expect(TokenKind::Colon, "':'")) return nullptr;
  bool ok;
  List<Stmt*> body = block(&ok);
  if (!ok) return nullptr;
  List<Stmt*> orelse;
  // With no `else`, `orelse` stays an empty list.
  if (at(TokenKind::KwElse) && !else_block(orelse)) return nullptr;
  While* w = make_stmt<While>(StmtKind::While, Range{start, last_end()});
  w->test = test;
  w->body = body;
  w->orelse = orelse;
  return w;
}

Stmt* Parser::for_statement(bool is_async, std::uint32_t async_start) {
  const std::uint32_t start = is_async ? async_start : tok().start;
  advance();  // for
  Expr* target = star_targets();
  if (!target) return nullptr;
  if (!expect(TokenKind::KwIn, "'in'")) return nullptr;
  Expr* iter = star_expressions();
  if (!iter) return nullptr;
  // An unparenthesised starred item in the iterable, as in `for x in *a, *b:`, is passed to
  // `require` with minor version 9.
  if (has_bare_star(iter)) {
    require(9, iter->outer.start, iter->outer.end, "unparenthesized starred expressions in 'for' iterables");
  }
  if (!expect(TokenKind::Colon, "':'")) return nullptr;
  bool ok;
  List<Stmt*> body = block(&ok);
  if (!ok) return nullptr;
  List<Stmt*> orelse;
  if (at(TokenKind::KwElse) && !else_block(orelse)) return nullptr;
  For* f = make_stmt<For>(is_async ? StmtKind::AsyncFor : StmtKind::For,
                          Range{start, last_end()});
  f->target = target;
  f->iter = iter;
  f->body = body;
  f->orelse = orelse;
  return f;
}

// Parses comma-separated `expr [as target]` items with no surrounding parentheses and pushes each
// one as a WithItem. A comma must be followed by another item, so this form has no trailing comma.
bool Parser::with_items_plain() {
  for (;;) {
    Expr* e = expression();
    if (!e) return false;
    Expr* vars = nullptr;
    if (eat(TokenKind::KwAs)) {
      vars = star_target();
      if (!vars) return false;
      if (vars->is<Starred>()) {
        require(9, vars->range.start, vars->range.end, "starred 'with' targets");
      }
      // The target must end at a comma, `)` or colon. For example, `with a as b + 1:` stops after
      // `b` and fails here instead of silently accepting `b`.
      if (!at(TokenKind::Comma) && !at(TokenKind::RPar) && !at(TokenKind::Colon)) {
        fail_syntax();
        return false;
      }
    }
    WithItem* item = arena_.make<WithItem>();
    item->context_expr = e;
    item->optional_vars = vars;
    push(item);
    if (!eat(TokenKind::Comma)) return true;
  }
}

// Parses `( item, item, ... )` under a Nest guard. A trailing comma before `)` is allowed, and the
// closing `)` is consumed. It does not check what follows; the caller requires a colon.
bool Parser::with_items_parenthesized() {
  const Token open = tok();
  Nest nest(*this, open.start);
  if (!nest) return false;
  advance();
  for (;;) {
    Expr* e = expression();
    if (!e) return false;
    Expr* vars = nullptr;
    if (eat(TokenKind::KwAs)) {
      vars = star_target();
      if (!vars) return false;
      if (!at(TokenKind::Comma) && !at(TokenKind::RPar) && !at(TokenKind::Colon)) {
        fail_syntax();
        return false;
      }
    }
    WithItem* item = arena_.make<WithItem>();
    item->context_expr = e;
    item->optional_vars = vars;
    push(item);
    if (!eat(TokenKind::Comma)) break;
    if (at(TokenKind::RPar)) break;
  }
  if (!at(TokenKind::RPar)) {
    fail_expected("')'");
    return false;
  }
  advance();
  return true;
}

// The leading `(` is ambiguous between a parenthesised item list and an expression, so both
// readings are tried from a saved state. For example, `with (a, b) as c:` fails as a list because
// `as` follows the `)`, and is then reparsed as the single tuple expression `(a, b)`.
Stmt* Parser::with_statement(bool is_async, std::uint32_t async_start) {
  const std::uint32_t start = is_async ? async_start : tok().start;
  advance();  // with
  const std::size_t from = mark();
  if (at(TokenKind::LPar)) {
    const State before = save();
    const std::uint32_t open = tok().start;
    if (version_.at_least(9)) {
      // The parenthesised item list is tried first, as CPython's grammar does.
      if (!(with_items_parenthesized() && at(TokenKind::Colon))) {
        restore(before);
        if (!with_items_plain()) return nullptr;
      }
    } else if (!(with_items_plain() && at(TokenKind::Colon))) {
      restore(before);
      if (with_items_parenthesized() && at(TokenKind::Colon)) {
        require(9, open, prev().end, "parenthesized context managers");
      } else {
        restore(before);
        if (!with_items_plain()) return nullptr;
      }
    }
  } else if (!with_items_plain()) {
    return nullptr;
  }
  List<WithItem*> items = take<WithItem>(from);
  if (!expect(TokenKind::Colon, "':'")) return nullptr;
  bool ok;
  List<Stmt*> body = block(&ok);
  if (!ok) return nullptr;
  With* w = make_stmt<With>(is_async ? StmtKind::AsyncWith : StmtKind::With, Range{start, last_end()});
  w->items = items;
  w->body = body;
  return w;
}

Stmt* Parser::try_statement() {
  const std::uint32_t start = tok().start;
  advance();
  if (!expect(TokenKind::Colon, "':'")) return nullptr;
  bool ok;
  List<Stmt*> body = block(&ok);
  if (!ok) return nullptr;
  std::uint32_t end = last_end();
  const std::size_t from = mark();
  // Tracks the kind of the first handler. Every later handler must match it, so mixing `except`
  // and `except*` is reported at the second kind's keyword.
  int star_kind = -1;  // -1 unknown, 0 except, 1 except*
  while (at(TokenKind::KwExcept)) {
    const Token kw = tok();
    advance();
    bool star = false;
    if (at(TokenKind::Star)) {
      star = true;
      // `except*` is passed to `require` with minor version 11.
      require(11, kw.start, tok().end, "'except*' clauses");
      advance();
    }
    if (star_kind >= 0 && star_kind != (star ? 1 : 0)) {
      return fail(kw.start, kw.end, "cannot have both 'except' and 'except*' on the same 'try'");
    }
    star_kind = star ? 1 : 0;
    Expr* type = nullptr;
    Identifier name;
    if (!at(TokenKind::Colon)) {
      type = expression();
      if (!type) return nullptr;
      if (at(TokenKind::Comma)) {
        // `except A, B:` without parentheses (3.14).
        const std::size_t types_from = mark();
        push(type);
        std::uint32_t types_end = type->outer.end;
        // Collects `except A, B:` into one tuple. A trailing comma before the colon is accepted,
        // and `types_end` then covers that comma.
        while (at(TokenKind::Comma)) {
          types_end = tok().end;
          advance();
          if (at(TokenKind::Colon) || at(TokenKind::KwAs)) break;
          Expr* e = expression();
          if (!e) return nullptr;
          push(e);
          types_end = e->outer.end;
        }
        // A comma-separated list followed by `as`, as in `except A, B as e:`, must be
        // parenthesised.
        if (at(TokenKind::KwAs)) {
          return fail(type->outer.start, types_end, "multiple exception types must be parenthesized");
        }
        type = tuple_from(types_from, type->outer.start, types_end, false);
        // The tuple built from the unparenthesised list is passed to `require` with minor version
        // 14.
        require(14, type->range.start, type->range.end, "unparenthesized exception types");
      } else if (eat(TokenKind::KwAs)) {
        if (!at(TokenKind::Name)) return fail_expected("name after 'as'");
        name = identifier(tok());
        if (!bindable(name.name, name.range)) return nullptr;
        advance();
      }
    } else if (star) {
      // `except*` always needs an exception type, while a bare `except:` is allowed.
      return fail_here("expected one or more exception types");
    }
    if (!expect(TokenKind::Colon, "':'")) return nullptr;
    List<Stmt*> handler_body = block(&ok);
    if (!ok) return nullptr;
    ExceptHandler* h = arena_.make<ExceptHandler>();
    h->type = type;
    h->name = name;
    h->body = handler_body;
    end = last_end();
    h->range = Range{kw.start, end};
    push(h);
  }
  List<ExceptHandler*> handlers = take<ExceptHandler>(from);
  List<Stmt*> orelse;
  List<Stmt*> finalbody;
  // `else` is taken only after at least one handler. Otherwise the `else` token is left
  // unconsumed.
  if (!handlers.empty() && at(TokenKind::KwElse)) {
    if (!else_block(orelse)) return nullptr;
    end = last_end();
  }
  if (at(TokenKind::KwFinally)) {
    advance();
    if (!expect(TokenKind::Colon, "':'")) return nullptr;
    finalbody = block(&ok);
    if (!ok) return nullptr;
    end = last_end();
  }
  // A try needs at least one handler or a non-empty finally body.
  if (handlers.empty() && finalbody.empty()) return fail_expected("'except' or 'finally' block");
  // The statement becomes TryStar only when its handlers are `except*` handlers.
  Try* t = make_stmt<Try>(star_kind == 1 ? StmtKind::TryStar : StmtKind::Try, Range{start, end});
  t->body = body;
  t->handlers = handlers;
  t->orelse = orelse;
  t->finalbody = finalbody;
  return t;
}

bool Parser::looks_like_match() {
  // `match <subject>:` and a line break can start nothing but a match statement.
  const State before = save();
  // This is a speculative parse. The state is restored whatever the outcome, so the caller sees
  // the `match` token unconsumed.
  advance();
  bool ok = false;
  if (starts_subject()) {
    Expr* subject = match_subject();
    ok = subject != nullptr && at(TokenKind::Colon) && peek().kind == TokenKind::Newline;
  }
  restore(before);
  return ok;
}

Stmt* Parser::match_statement() {
  const Token kw = tok();
  // Match statements are passed to `require` with minor version 10.
  require(10, kw.start, kw.end, "match statements");
  advance();
  Expr* subject = match_subject();
  if (!subject) return nullptr;
  // `looks_like_match` has already confirmed that a colon and a line break follow the subject, so
  // both are skipped without being checked.
  advance();  // ':'
  advance();  // line break
  if (!at(TokenKind::Indent)) {
    if (at(TokenKind::Error)) return fail_here("");
    return fail_here("expected an indented block");
  }
  Nest nest(*this, tok().start);
  if (!nest) return nullptr;
  advance();
  const std::size_t from = mark();
  std::uint32_t end = kw.end;
  // Every entry in the indented body must start with the soft keyword `case`. Any other token is a
  // syntax error.
  while (!at(TokenKind::Dedent)) {
    if (failed_) return nullptr;
    if (!at_soft("case")) return fail_syntax();
    MatchCase* c = case_block();
    if (!c) return nullptr;
    end = c->range.end;
    push(c);
  }
  // A match with no case blocks is a syntax error.
  if (mark() == from) return fail_syntax();
  advance();
  Match* m = make_stmt<Match>(StmtKind::Match, Range{kw.start, end});
  m->subject = subject;
  m->cases = take<MatchCase>(from);
  return m;
}

MatchCase* Parser::case_block() {
  const std::uint32_t start = tok().start;
  advance();  // case
  Pattern* p = patterns();
  if (!p) return nullptr;
  Expr* guard = nullptr;
  if (eat(TokenKind::KwIf)) {
    guard = named_expression();
    if (!guard) return nullptr;
  }
  if (!expect(TokenKind::Colon, "':'")) return nullptr;
  bool ok;
  List<Stmt*> body = block(&ok);
  if (!ok) return nullptr;
  MatchCase* c = arena_.make<MatchCase>();
  c->pattern = p;
  c->guard = guard;
  c->body = body;
  c->range = Range{start, last_end()};
  return c;
}

// Reads a dotted module name such as `os.path` into `out` and sets `end` to the end of its last
// part. Fast path: if every part is ASCII and no space separates the names and dots, `out` views
// the source directly and `pos_` jumps past all the tokens. For `a.b.c`, count is 3 and `p` is
// `pos_ + 5`.
bool Parser::dotted_name(std::string_view& out, std::uint32_t& end) {
  if (!at(TokenKind::Name)) {
    fail_expected("module name");
    return false;
  }
  const std::uint32_t start = tok().start;
  bool simple = !(tok().flags & token_flags::kNonAscii);
  std::size_t count = 1;
  std::uint32_t last_end = tok().end;
  std::uint32_t p = pos_ + 1;
  while (tokens_[p].kind == TokenKind::Dot && tokens_[p + 1].kind == TokenKind::Name) {
    // Any gap between a name and a dot, as in `os . path`, disqualifies the direct view.
    if (tokens_[p].start != last_end || tokens_[p + 1].start != tokens_[p].end) simple = false;
    if (tokens_[p + 1].flags & token_flags::kNonAscii) simple = false;
    last_end = tokens_[p + 1].end;
    p += 2;
    ++count;
  }
  if (simple) {
    out = source_.substr(start, last_end - start);
    pos_ = p;
  } else {
    text_scratch_.clear();
    for (std::size_t i = 0; i < count; ++i) {
      if (i) {
        text_scratch_.push_back('.');
        advance();
      }
      text_scratch_.append(identifier(tok()).name);
      advance();
    }
    out = arena_.copy(text_scratch_);
  }
  end = last_end;
  return true;
}

Stmt* Parser::import_statement() {
  const std::uint32_t start = tok().start;
  advance();
  const std::size_t from = mark();
  std::uint32_t end = start;
  for (;;) {
    Alias* a = arena_.make<Alias>();
    const std::uint32_t name_start = tok().start;
    if (!dotted_name(a->name, end)) return nullptr;
    // Without an `as` clause, the dotted name itself goes through `bindable`. With one, only the
    // as-name is checked.
    if (!at(TokenKind::KwAs) && !bindable(a->name, Range{name_start, end})) return nullptr;
    if (eat(TokenKind::KwAs)) {
      if (!at(TokenKind::Name)) return fail_expected("name after 'as'");
      a->asname = identifier(tok());
      if (!bindable(a->asname.name, a->asname.range)) return nullptr;
      end = tok().end;
      advance();
    }
    a->range = Range{name_start, end};
    push(a);
    if (!eat(TokenKind::Comma)) break;
  }
  Import* s = make_stmt<Import>(StmtKind::Import, Range{start, end});
  s->names = take<Alias>(from);
  return s;
}

Stmt* Parser::from_import_statement() {
  const std::uint32_t start = tok().start;
  advance();
  std::uint32_t level = 0;
  while (at(TokenKind::Dot) || at(TokenKind::Ellipsis)) {
    // The tokenizer may give `...` as a single Ellipsis token, which counts as three levels. So
    // `from .... import x` is Ellipsis plus Dot, giving level 4.
    level += at(TokenKind::Dot) ? 1 : 3;
    advance();
  }
  std::string_view module;
  bool has_module = false;
  std::uint32_t end = prev().end;
  if (!at(TokenKind::KwImport)) {
    if (!dotted_name(module, end)) return nullptr;
    has_module = true;
  } else if (level == 0) {
    return fail_expected("module name");
  }
  if (!expect(TokenKind::KwImport, "'import'")) return nullptr;
  const std::size_t from = mark();
  if (at(TokenKind::Star)) {
    Alias* a = arena_.make<Alias>();
    // A star import is recorded as a single alias named `*`.
    a->name = "*";
    a->range = Range{tok().start, tok().end};
    end = tok().end;
    advance();
    push(a);
  } else {
    const bool parenthesized = at(TokenKind::LPar);
    std::uint32_t open = tok().start;
    if (parenthesized) advance();
    // The guard is opened even without parentheses, and is then positioned at the first imported
    // name.
    Nest nest(*this, open);
    if (!nest) return nullptr;
    for (;;) {
      if (!at(TokenKind::Name)) return fail_expected("name to import");
      Alias* a = arena_.make<Alias>();
      const Token n = tok();
      a->name = identifier(n).name;
      end = n.end;
      advance();
      if (!at(TokenKind::KwAs) && !bindable(a->name, Range{n.start, n.end})) return nullptr;
      if (eat(TokenKind::KwAs)) {
        if (!at(TokenKind::Name)) return fail_expected("name after 'as'");
        a->asname = identifier(tok());
        if (!bindable(a->asname.name, a->asname.range)) return nullptr;
        end = tok().end;
        advance();
      }
      a->range = Range{n.start, end};
      push(a);
      if (!at(TokenKind::Comma)) break;
      advance();
      if (parenthesized && at(TokenKind::RPar)) break;
      // Without parentheses, a comma must be followed by another name. So `from a import b,` is
      // reported at the comma.
      if (!parenthesized && !at(TokenKind::Name)) {
        return fail(prev().start, prev().end, "trailing comma not allowed without surrounding parentheses");
      }
    }
    if (parenthesized) {
      if (!at(TokenKind::RPar)) return fail_expected("')'");
      end = tok().end;
      advance();
    }
  }
  ImportFrom* s = make_stmt<ImportFrom>(StmtKind::ImportFrom, Range{start, end});
  s->module = module;
  s->has_module = has_module;
  s->names = take<Alias>(from);
  s->level = level;
  return s;
}

Stmt* Parser::global_statement(bool nonlocal) {
  const std::uint32_t start = tok().start;
  advance();
  // Names are collected in the shared scratch vector from its current size onward. They are then
  // copied into an arena array, and the vector is cut back to that size.
  const std::size_t from = idents_scratch_.size();
  for (;;) {
    if (!at(TokenKind::Name)) return fail_expected("name");
    idents_scratch_.push_back(identifier(tok()));
    advance();
    if (!eat(TokenKind::Comma)) break;
  }
  const std::size_t n = idents_scratch_.size() - from;
  Identifier* items = arena_.array<Identifier>(n);
  for (std::size_t i = 0; i < n; ++i) items[i] = idents_scratch_[from + i];
  idents_scratch_.resize(from);
  Global* g = make_stmt<Global>(nonlocal ? StmtKind::Nonlocal : StmtKind::Global, Range{start, prev().end});
  g->names = List<Identifier>{items, static_cast<std::uint32_t>(n)};
  return g;
}

Stmt* Parser::del_statement() {
  const std::uint32_t start = tok().start;
  advance();
  const std::size_t from = mark();
  std::uint32_t end = start;
  for (;;) {
    Expr* t = del_target();
    if (!t) return nullptr;
    push(t);
    end = t->outer.end;
    // A trailing comma is accepted, as in `del a, b,`, and then the range ends at the comma.
    if (!at(TokenKind::Comma)) break;
    end = tok().end;
    advance();
    if (at(TokenKind::Semi) || at(TokenKind::Newline)) break;
  }
  // Targets must be followed by a semicolon or a line break.
  if (!at(TokenKind::Semi) && !at(TokenKind::Newline)) return fail_syntax();
  Delete* d = make_stmt<Delete>(StmtKind::Delete, Range{start, end});
  d->targets = take<Expr>(from);
  return d;
}

Stmt* Parser::return_statement() {
  const Token kw = tok();
  advance();
  Expr* value = nullptr;
  // A bare `return` before a semicolon or line break has no value, and its range is the keyword
  // alone.
  if (!at(TokenKind::Newline) && !at(TokenKind::Semi)) {
    value = star_expressions();
    if (!value) return nullptr;
    // An unparenthesised starred value, as in `return *a, *b`, is passed to `require` with minor
    // version 8.
    if (has_bare_star(value)) {
      require(8, value->outer.start, value->outer.end, "unparenthesized starred expressions after 'return'");
    }
  }
  Return* r = make_stmt<Return>(StmtKind::Return, Range{kw.start, value ? value->outer.end : kw.end});
  r->value = value;
  return r;
}

Stmt* Parser::raise_statement() {
  const Token kw = tok();
  advance();
  Expr* exc = nullptr;
  Expr* cause = nullptr;
  std::uint32_t end = kw.end;
  if (!at(TokenKind::Newline) && !at(TokenKind::Semi)) {
    exc = expression();
    if (!exc) return nullptr;
    end = exc->outer.end;
    // The cause is parsed only after an exception, so the range ends at the cause, the exception,
    // or the keyword.
    if (eat(TokenKind::KwFrom)) {
      cause = expression();
      if (!cause) return nullptr;
      end = cause->outer.end;
    }
  }
  Raise* r = make_stmt<Raise>(StmtKind::Raise, Range{kw.start, end});
  r->exc = exc;
  r->cause = cause;
  return r;
}

Stmt* Parser::assert_statement() {
  const Token kw = tok();
  advance();
  Expr* test = expression();
  if (!test) return nullptr;
  Expr* msg = nullptr;
  if (eat(TokenKind::Comma)) {
    msg = expression();
    if (!msg) return nullptr;
  }
  Assert* a = make_stmt<Assert>(StmtKind::Assert, Range{kw.start, (msg ? msg : test)->outer.end});
  a->test = test;
  a->msg = msg;
  return a;
}

Stmt* Parser::type_alias_statement() {
  const Token kw = tok();
  // Type alias statements are passed to `require` with minor version 12.
  require(12, kw.start, kw.end, "type alias statements");
  advance();
  // `simple_statement` has already checked by lookahead that a Name follows `type`, so the name is
  // taken without checking, in store context.
  Name* name = name_node(tok(), ExprContext::Store);
  advance();
  List<TypeParam*> params;
  if (at(TokenKind::LSqb) && !type_params(params)) return nullptr;
  if (!expect(TokenKind::Equal, "'='")) return nullptr;
  Expr* value = expression();
  if (!value) return nullptr;
  TypeAlias* t = make_stmt<TypeAlias>(StmtKind::TypeAlias, Range{kw.start, value->outer.end});
  t->name = name;
  t->type_params = params;
  t->value = value;
  return t;
}

}  // namespace vorlen::python_parser::detail
