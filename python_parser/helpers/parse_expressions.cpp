// Expressions: from star expressions down to atoms, displays, comprehensions, calls and subscripts.
#include "python_parser/helpers/literals.hpp"
#include "python_parser/helpers/parser.hpp"

namespace vorlen::python_parser::detail {

// Lists the tokens that can begin an expression. star_expressions, expressions and
// yield_expression check the token after a comma or keyword against this set: when it is not in
// the set, the comma is trailing or the value is absent.
bool starts_expression(TokenKind k) {
  switch (k) {
    case TokenKind::Name:
    case TokenKind::Number:
    case TokenKind::String:
    case TokenKind::FStringStart:
    case TokenKind::TStringStart:
    case TokenKind::LPar:
    case TokenKind::LSqb:
    case TokenKind::LBrace:
    case TokenKind::Minus:
    case TokenKind::Plus:
    case TokenKind::Tilde:
    case TokenKind::Star:
    case TokenKind::KwNot:
    case TokenKind::KwLambda:
    case TokenKind::KwAwait:
    case TokenKind::KwNone:
    case TokenKind::KwTrue:
    case TokenKind::KwFalse:
    case TokenKind::Ellipsis:
      return true;
    default:
      return false;
  }
}

// True for an unparenthesized Starred, or an unparenthesized tuple holding one. yield *a, b gives
// true; yield (*a, b) gives false because its tuple has parens 1.
bool has_bare_star(const Expr* e) {
  if (e->is<Starred>()) return e->parens == 0;
  if (e->is<Tuple>() && e->parens == 0) {
    for (const Expr* x : e->as<Tuple>()->elts) {
      if (x->is<Starred>() && x->parens == 0) return true;
    }
  }
  return false;
}

namespace {

// Binary operators from `|` (loosest) to the multiplicative ones (tightest).
bool binary_operator(TokenKind k, int& precedence, Operator& op) {
  // Operators with the same number bind equally and group left in bitwise_or. Shifts sit between
  // '&' and the additive level.
  switch (k) {
    case TokenKind::VBar: precedence = 1; op = Operator::BitOr; return true;
    case TokenKind::Circumflex: precedence = 2; op = Operator::BitXor; return true;
    case TokenKind::Amper: precedence = 3; op = Operator::BitAnd; return true;
    case TokenKind::LeftShift: precedence = 4; op = Operator::LShift; return true;
    case TokenKind::RightShift: precedence = 4; op = Operator::RShift; return true;
    case TokenKind::Plus: precedence = 5; op = Operator::Add; return true;
    case TokenKind::Minus: precedence = 5; op = Operator::Sub; return true;
    case TokenKind::Star: precedence = 6; op = Operator::Mult; return true;
    case TokenKind::Slash: precedence = 6; op = Operator::Div; return true;
    case TokenKind::DoubleSlash: precedence = 6; op = Operator::FloorDiv; return true;
    case TokenKind::Percent: precedence = 6; op = Operator::Mod; return true;
    case TokenKind::At: precedence = 6; op = Operator::MatMult; return true;
    default: return false;
  }
}

// async counts only when the next token is for, so a lone async after an element does not start a
// comprehension clause.
bool is_comprehension_start(TokenKind k, TokenKind next) {
  return k == TokenKind::KwFor || (k == TokenKind::KwAsync && next == TokenKind::KwFor);
}

}  // namespace

// Moves the scratch entries above `from` into the tuple's element list. The caller supplies the
// range, which includes the parentheses when they were written.
Expr* Parser::tuple_from(std::size_t from, std::uint32_t start, std::uint32_t end, bool parenthesized) {
  Tuple* t = make_expr<Tuple>(Range{start, end});
  t->elts = take<Expr>(from);
  t->parens = parenthesized ? 1 : 0;
  return t;
}

// Without a comma the single expression is returned unwrapped. A comma followed by a token that
// cannot start an expression ends the list, and `end` then covers that comma: a, b, gives a
// two-element tuple ending at the last comma, and a, alone gives a one-element tuple.
Expr* Parser::star_expressions() {
  Expr* first = star_expression();
  if (!first) return nullptr;
  if (!at(TokenKind::Comma)) return first;
  const std::size_t from = mark();
  push(first);
  std::uint32_t end = first->outer.end;
  while (at(TokenKind::Comma)) {
    end = tok().end;
    advance();
    if (!starts_expression(kind())) break;
    Expr* e = star_expression();
    if (!e) return nullptr;
    push(e);
    end = e->outer.end;
  }
  return tuple_from(from, first->outer.start, end, false);
}

// Like star_expressions, but a '*' after a comma ends the list and is left for the caller as the
// current token.
Expr* Parser::expressions() {
  Expr* first = expression();
  if (!first) return nullptr;
  if (!at(TokenKind::Comma)) return first;
  const std::size_t from = mark();
  push(first);
  std::uint32_t end = first->outer.end;
  while (at(TokenKind::Comma)) {
    end = tok().end;
    advance();
    if (!starts_expression(kind()) || at(TokenKind::Star)) break;
    Expr* e = expression();
    if (!e) return nullptr;
    push(e);
    end = e->outer.end;
  }
  return tuple_from(from, first->outer.start, end, false);
}

// The operand of '*' is a bitwise_or, so in *a or b the 'or' is left for the caller. The Starred
// range runs from the star to the operand's end.
Expr* Parser::star_expression() {
  if (at(TokenKind::Star)) {
    const std::uint32_t start = tok().start;
    // The guard is taken before '*' is consumed; when it tests false the parse stops with nullptr.
    Nest nest(*this, start);
    if (!nest) return nullptr;
    advance();
    Expr* value = bitwise_or();
    if (!value) return nullptr;
    Starred* s = make_expr<Starred>(Range{start, value->outer.end});
    s->value = value;
    return s;
  }
  return expression();
}

// Starred items go to star_expression; all other items may be assignment expressions.
Expr* Parser::star_named_expression() {
  if (at(TokenKind::Star)) return star_expression();
  return named_expression();
}

// Called at a name whose next token is ':='. require gets minor version 8 and the span of the name
// and ':='. The name must pass bindable before the value is parsed. The value is a full
// expression, so x := a if b else c binds the whole conditional.
Expr* Parser::walrus() {
  const Token name = tok();
  advance();
  const Token op = tok();
  require(8, name.start, op.end, "assignment expressions");
  if (!bindable(identifier(name).name, Range{name.start, name.end})) return nullptr;
  advance();
  Expr* value = expression();
  if (!value) return nullptr;
  NamedExpr* n = make_expr<NamedExpr>(Range{name.start, value->outer.end});
  n->target = name_node(name, ExprContext::Store);
  n->value = value;
  return n;
}

// An expression followed by `:=`: only a plain name may be assigned (3.8's parser also took
// a parenthesised name).
Expr* Parser::check_walrus_position(Expr* e) {
  // named_expression and call_arguments send a bare name followed by ':=' to walrus first, so from
  // them a Name here is a parenthesized one, such as (x) := 1. Under 3.8 it becomes a Store
  // target, and the NamedExpr starts at the opening parenthesis. Anything else fails with a span
  // from the expression through ':='.
  if (!at(TokenKind::ColonEqual)) return e;
  if (version_.minor == 8 && e->is<Name>()) {
    if (!bindable(e->as<Name>()->id, e->range)) return nullptr;
    advance();
    Expr* value = expression();
    if (!value) return nullptr;
    e->ctx = ExprContext::Store;
    NamedExpr* n = make_expr<NamedExpr>(Range{e->outer.start, value->outer.end});
    n->target = e;
    n->value = value;
    return n;
  }
  return fail(e->outer.start, tok().end, std::string("cannot use assignment expressions with ") + expression_name(e));
}

Expr* Parser::named_expression() {
  // One token of lookahead decides. Anything other than name ':=' is parsed as an expression and
  // then checked for a misplaced ':='.
  if (at(TokenKind::Name) && peek().kind == TokenKind::ColonEqual) return walrus();
  Expr* e = expression();
  if (!e) return nullptr;
  return check_walrus_position(e);
}

// Handles a conditional expression. The body is parsed before 'if' is seen, the test is a
// disjunction and the else branch a full expression, so a if b else c if d else e nests to the
// right. The Nest guard is taken only once 'if' is found.
Expr* Parser::expression() {
  if (at(TokenKind::KwLambda)) return lambda(false);
  Expr* body = disjunction();
  if (!body) return nullptr;
  if (!at(TokenKind::KwIf)) return body;
  Nest nest(*this, body->outer.start);
  if (!nest) return nullptr;
  advance();
  Expr* test = disjunction();
  if (!test) return nullptr;
  if (!at(TokenKind::KwElse)) return fail_expected("'else' after 'if' expression");
  advance();
  Expr* orelse = expression();
  if (!orelse) return nullptr;
  IfExp* e = make_expr<IfExp>(Range{body->outer.start, orelse->outer.end});
  e->test = test;
  e->body = body;
  e->orelse = orelse;
  return e;
}

// Called at 'yield'. yield from requires a value. A plain yield takes a value only when the next
// token can start an expression; otherwise its range is just the keyword. An unparenthesized star
// in the value, as in yield *a, b, goes to require with minor version 8.
Expr* Parser::yield_expression() {
  const Token kw = tok();
  advance();
  if (at(TokenKind::KwFrom)) {
    advance();
    Expr* value = expression();
    if (!value) return nullptr;
    YieldFrom* y = make_expr<YieldFrom>(Range{kw.start, value->outer.end});
    y->value = value;
    return y;
  }
  Expr* value = nullptr;
  if (starts_expression(kind())) {
    value = star_expressions();
    if (!value) return nullptr;
    if (has_bare_star(value)) {
      require(8, value->outer.start, value->outer.end, "unparenthesized starred expressions after 'yield'");
    }
  }
  Yield* y = make_expr<Yield>(Range{kw.start, value ? value->outer.end : kw.end});
  y->value = value;
  return y;
}

Expr* Parser::yield_or_star_expressions() {
  if (at(TokenKind::KwYield)) return yield_expression();
  return star_expressions();
}

// Puts all operands of a run of 'or' into one BoolOp: a or b or c has values [a, b, c]. Operands
// wait on the scratch stack above `from` until take moves them. With no 'or', the single operand
// is returned unwrapped.
Expr* Parser::disjunction() {
  Expr* first = conjunction();
  if (!first || !at(TokenKind::KwOr)) return first;
  const std::size_t from = mark();
  push(first);
  Expr* last = first;
  while (eat(TokenKind::KwOr)) {
    last = conjunction();
    if (!last) return nullptr;
    push(last);
  }
  BoolOp* b = make_expr<BoolOp>(Range{first->outer.start, last->outer.end});
  b->op = BoolOperator::Or;
  b->values = take<Expr>(from);
  return b;
}

// Follows the same scheme as disjunction, for 'and'. Since disjunction's operands come from here,
// a or b and c groups as a or (b and c).
Expr* Parser::conjunction() {
  Expr* first = inversion();
  if (!first || !at(TokenKind::KwAnd)) return first;
  const std::size_t from = mark();
  push(first);
  Expr* last = first;
  while (eat(TokenKind::KwAnd)) {
    last = inversion();
    if (!last) return nullptr;
    push(last);
  }
  BoolOp* b = make_expr<BoolOp>(Range{first->outer.start, last->outer.end});
  b->op = BoolOperator::And;
  b->values = take<Expr>(from);
  return b;
}

// Recurses once for each 'not', so not not x is two nested UnaryOps. The innermost operand is a
// comparison.
Expr* Parser::inversion() {
  if (!at(TokenKind::KwNot)) return comparison();
  const std::uint32_t start = tok().start;
  Nest nest(*this, start);
  if (!nest) return nullptr;
  advance();
  Expr* operand = inversion();
  if (!operand) return nullptr;
  UnaryOp* u = make_expr<UnaryOp>(Range{start, operand->outer.end});
  u->op = UnaryOperator::Not;
  u->operand = operand;
  return u;
}

// Parses one bitwise_or, then folds any chain of comparison operators into one Compare: a < b == c
// gives left a, ops [Lt, Eq] and comparators [b, c].
Expr* Parser::comparison() {
  Expr* left = bitwise_or();
  if (!left) return nullptr;
  // Consumes one operator and reports it. 'is not' and 'not in' take two tokens. A 'not' that is
  // not followed by 'in' is left unconsumed and ends the chain.
  auto compare_operator = [&](CompareOperator& op) {
    switch (kind()) {
      case TokenKind::EqEqual: op = CompareOperator::Eq; advance(); return true;
      case TokenKind::NotEqual: op = CompareOperator::NotEq; advance(); return true;
      case TokenKind::Less: op = CompareOperator::Lt; advance(); return true;
      case TokenKind::LessEqual: op = CompareOperator::LtE; advance(); return true;
      case TokenKind::Greater: op = CompareOperator::Gt; advance(); return true;
      case TokenKind::GreaterEqual: op = CompareOperator::GtE; advance(); return true;
      case TokenKind::KwIn: op = CompareOperator::In; advance(); return true;
      case TokenKind::KwIs:
        advance();
        if (eat(TokenKind::KwNot)) {
          op = CompareOperator::IsNot;
        } else {
          op = CompareOperator::Is;
        }
        return true;
      case TokenKind::KwNot:
        if (peek().kind != TokenKind::KwIn) return false;
        advance();
        advance();
        op = CompareOperator::NotIn;
        return true;
      default:
        return false;
    }
  };
  CompareOperator op;
  // '<>' after the first operand is refused as a plain syntax error instead of being read as an
  // operator.
  if (at(TokenKind::LessGreater)) return fail_syntax();
  if (!compare_operator(op)) return left;
  const std::size_t from = mark();
  // ops_scratch_ is shared with nested comparisons inside operands, such as a < (b < c). Each call
  // works above its own ops_from and cuts the vector back to it once its Compare is built.
  const std::size_t ops_from = ops_scratch_.size();
  Expr* last = nullptr;
  do {
    ops_scratch_.push_back(op);
    last = bitwise_or();
    if (!last) return nullptr;
    push(last);
  } while (compare_operator(op));
  Compare* c = make_expr<Compare>(Range{left->outer.start, last->outer.end});
  c->left = left;
  c->comparators = take<Expr>(from);
  const std::size_t n = ops_scratch_.size() - ops_from;
  CompareOperator* ops = arena_.array<CompareOperator>(n);
  for (std::size_t i = 0; i < n; ++i) ops[i] = ops_scratch_[ops_from + i];
  ops_scratch_.resize(ops_from);
  c->ops = List<CompareOperator>{ops, static_cast<std::uint32_t>(n)};
  return c;
}

// Uses precedence climbing with two explicit stacks: operands on scratch_ above `from`, pending
// operators on binops_ above ops_from. Before an operator is pushed, every pending one of equal or
// higher precedence is reduced, which makes operators group left. For a - b * c + d, '*' stacks
// over '-'; then '+' reduces b * c and then a - (b * c); the final loop gives (a - (b * c)) + d.
Expr* Parser::bitwise_or() {
  Expr* first = factor();
  if (!first) return nullptr;
  int precedence;
  Operator op;
  if (!binary_operator(kind(), precedence, op)) return first;
  // Operator precedence with explicit stacks: long chains need no recursion.
  const std::size_t ops_from = binops_.size();
  const std::size_t from = mark();
  push(first);
  // Pops the right operand, joins it with the operand below and the top pending operator, and
  // leaves the BinOp in the left operand's slot.
  auto reduce = [&]() {
    Expr* right = static_cast<Expr*>(scratch_.back());
    scratch_.pop_back();
    Expr* left = static_cast<Expr*>(scratch_.back());
    BinOp* b = make_expr<BinOp>(Range{left->outer.start, right->outer.end});
    b->left = left;
    b->op = binops_.back().op;
    b->right = right;
    binops_.pop_back();
    scratch_.back() = b;
  };
  do {
    advance();
    while (binops_.size() > ops_from && binops_.back().precedence >= precedence) reduce();
    binops_.push_back(PendingOperator{precedence, op});
    Expr* right = factor();
    if (!right) return nullptr;
    push(right);
  } while (binary_operator(kind(), precedence, op));
  while (binops_.size() > ops_from) reduce();
  Expr* result = static_cast<Expr*>(scratch_.back());
  // Only the result remains above `from`; dropping it restores the scratch stack for the caller.
  scratch_.resize(from);
  return result;
}

// Prefix +, - and ~ recurse, so --x is two UnaryOps. Without a prefix the operand is a power, so
// -x ** 2 is -(x ** 2).
Expr* Parser::factor() {
  UnaryOperator op;
  switch (kind()) {
    case TokenKind::Plus: op = UnaryOperator::UAdd; break;
    case TokenKind::Minus: op = UnaryOperator::USub; break;
    case TokenKind::Tilde: op = UnaryOperator::Invert; break;
    default: return power();
  }
  const std::uint32_t start = tok().start;
  Nest nest(*this, start);
  if (!nest) return nullptr;
  advance();
  Expr* operand = factor();
  if (!operand) return nullptr;
  UnaryOp* u = make_expr<UnaryOp>(Range{start, operand->outer.end});
  u->op = op;
  u->operand = operand;
  return u;
}

// Collects the operands of a '**' chain first, then folds them from the right: for a ** b ** c the
// stack holds [a, b, c], giving b ** c and then a ** (b ** c).
Expr* Parser::power() {
  Expr* base = await_primary();
  if (!base || !at(TokenKind::DoubleStar)) return base;
  // `**` is right-associative: collect the chain, then fold from the right.
  const std::size_t from = mark();
  push(base);
  while (at(TokenKind::DoubleStar)) {
    advance();
    // A prefix operator after '**' starts a factor, which consumes any further '**' itself. In 2
    // ** -x ** y the right operand is -(x ** y), so the loop stops here.
    if (at(TokenKind::Plus) || at(TokenKind::Minus) || at(TokenKind::Tilde)) {
      Expr* f = factor();  // takes the rest of the chain itself
      if (!f) return nullptr;
      push(f);
      break;
    }
    Expr* e = await_primary();
    if (!e) return nullptr;
    push(e);
  }
  Expr* result = static_cast<Expr*>(scratch_.back());
  // `i-- > from` visits indexes from size - 2 down to `from`, pairing each operand with the result
  // built so far.
  for (std::size_t i = scratch_.size() - 1; i-- > from;) {
    Expr* left = static_cast<Expr*>(scratch_[i]);
    BinOp* b = make_expr<BinOp>(Range{left->outer.start, result->outer.end});
    b->left = left;
    b->op = Operator::Pow;
    b->right = result;
    result = b;
  }
  scratch_.resize(from);
  return result;
}

// await applies to a primary, and power calls this for each operand, so await x ** 2 reads as
// (await x) ** 2.
Expr* Parser::await_primary() {
  if (!at(TokenKind::KwAwait)) return primary();
  const std::uint32_t start = tok().start;
  Nest nest(*this, start);
  if (!nest) return nullptr;
  advance();
  Expr* value = primary();
  if (!value) return nullptr;
  Await* a = make_expr<Await>(Range{start, value->outer.end});
  a->value = value;
  return a;
}

// Applies trailers to the atom from left to right: a.b(c)[d] becomes Subscript(Call(Attribute(a,
// b), c), d). Each new node's range starts at the outer start of what it wraps, so parentheses
// around the atom are included.
Expr* Parser::primary() {
  Expr* e = atom();
  if (!e) return nullptr;
  for (;;) {
    switch (kind()) {
      case TokenKind::Dot: {
        advance();
        if (!at(TokenKind::Name)) return fail_expected("attribute name after '.'");
        Attribute* a = make_expr<Attribute>(Range{e->outer.start, tok().end});
        a->value = e;
        a->attr = identifier(tok());
        advance();
        e = a;
        break;
      }
      case TokenKind::LPar:
        e = call(e);
        if (!e) return nullptr;
        break;
      case TokenKind::LSqb:
        e = subscript(e);
        if (!e) return nullptr;
        break;
      default:
        return e;
    }
  }
}

namespace {
// Every interpreter refuses to convert a decimal integer of more than 4300 digits (leading
// zeros and underscores not counted); other bases have no limit.
bool exceeds_decimal_digit_limit(std::string_view literal) {
  // A literal of at most 4300 characters cannot have more digits and skips the count. Prefixed
  // literals are exempt.
  constexpr std::size_t kMaxDecimalDigits = 4300;
  if (literal.size() <= kMaxDecimalDigits) return false;
  if (literal.size() > 1 && literal[0] == '0') {
    const char base = literal[1];
    if (base == 'x' || base == 'X' || base == 'o' || base == 'O' || base == 'b' || base == 'B') return false;
  }
  std::size_t digits = 0;
  for (const char c : literal) {
    // Underscores and leading zeros are not counted: a '1' followed by 4300 zeros has 4301 digits
    // and fails.
    if (c == '_' || (c == '0' && digits == 0)) continue;
    ++digits;
  }
  return digits > kMaxDecimalDigits;
}
}  // namespace

// The tokenizer's flags choose the kind. An imaginary literal drops its final 'j' before
// conversion. An integer that does not fit in 64 bits is kept as its text with kind BigInt, so the
// decimal digit limit is checked only for such literals.
Expr* Parser::number() {
  const Token t = tok();
  advance();
  Constant* c = make_expr<Constant>(Range{t.start, t.end});
  const std::string_view literal = text(t);
  if (t.flags & token_flags::kImaginary) {
    c->value_kind = ConstantKind::Complex;
    c->float_value = float_value(literal.substr(0, literal.size() - 1));
  } else if (t.flags & token_flags::kFloat) {
    c->value_kind = ConstantKind::Float;
    c->float_value = float_value(literal);
  } else {
    const IntValue v = integer_value(literal);
    if (v.fits) {
      c->value_kind = ConstantKind::Int;
      c->int_value = v.value;
    } else {
      if (exceeds_decimal_digit_limit(literal)) {
        return fail(t.start, t.end, "integer literal has too many decimal digits");
      }
      c->value_kind = ConstantKind::BigInt;
      c->text = literal;
    }
  }
  return c;
}

Expr* Parser::atom() {
  const Token& t = tok();
  // Dispatches on the current token; '(', '[' and '{' go to the display parsers. An Error token
  // fails with an empty message; any other token, '<>' included, fails with a generic syntax
  // error.
  switch (t.kind) {
    case TokenKind::Name: {
      Name* n = name_node(t);
      advance();
      return n;
    }
    case TokenKind::KwTrue:
    case TokenKind::KwFalse:
    case TokenKind::KwNone:
    case TokenKind::Ellipsis: {
      Constant* c = make_expr<Constant>(Range{t.start, t.end});
      c->value_kind = t.kind == TokenKind::KwTrue    ? ConstantKind::True
                      : t.kind == TokenKind::KwFalse ? ConstantKind::False
                      : t.kind == TokenKind::KwNone  ? ConstantKind::None
                                                     : ConstantKind::Ellipsis;
      advance();
      return c;
    }
    case TokenKind::Number:
      return number();
    case TokenKind::String:
    case TokenKind::FStringStart:
    case TokenKind::TStringStart:
      return strings();
    case TokenKind::LPar:
      return parenthesized();
    case TokenKind::LSqb:
      return bracketed();
    case TokenKind::LBrace:
      return braced();
    case TokenKind::LessGreater:
    default:
      if (t.kind == TokenKind::Error) return fail_here("");
      return fail_syntax();
  }
}

// Called at 'lambda'. Parameters are read up to ':' with lambda set, so they take no annotations;
// with no parameters, args stays nullptr. With no_conditional_body the body is a disjunction or
// another such lambda, so an 'if' after it is left for the enclosing comprehension.
Expr* Parser::lambda(bool no_conditional_body) {
  const Token kw = tok();
  Nest nest(*this, kw.start);
  if (!nest) return nullptr;
  advance();
  Arguments* args = nullptr;
  if (!at(TokenKind::Colon)) {
    args = parameters(TokenKind::Colon, true);
    if (!args) return nullptr;
  }
  if (!expect(TokenKind::Colon, "':'")) return nullptr;
  Expr* body = nullptr;
  if (no_conditional_body) {
    body = at(TokenKind::KwLambda) ? lambda(true) : disjunction();
  } else {
    body = expression();
  }
  if (!body) return nullptr;
  Lambda* l = make_expr<Lambda>(Range{kw.start, body->outer.end});
  l->args = args;
  l->body = body;
  return l;
}

Expr* Parser::comprehension_condition() {
  // 3.7 and 3.8 took a lambda here (without a conditional body).
  if (!version_.at_least(9) && at(TokenKind::KwLambda)) return lambda(true);
  return disjunction();
}

// Called at 'for' or 'async for'; parses that clause and every one that follows. Each clause's
// 'if' conditions are taken off the scratch stack before its Comprehension is pushed, so only
// Comprehensions remain above `from` for the caller's take. The iterable is a disjunction, so an
// 'if' after it starts a condition.
bool Parser::comprehension_clauses(std::size_t& from) {
  from = mark();
  do {
    const std::uint32_t start = tok().start;
    bool is_async = false;
    if (at(TokenKind::KwAsync)) {
      is_async = true;
      advance();
    }
    // Consumes 'for'; callers enter only when is_comprehension_start held.
    advance();  // for
    Expr* target = star_targets();
    if (!target) return false;
    if (!at(TokenKind::KwIn)) {
      fail_expected("'in' after comprehension target");
      return false;
    }
    advance();
    Expr* iter = disjunction();
    if (!iter) return false;
    std::uint32_t end = iter->outer.end;
    const std::size_t ifs_from = mark();
    while (at(TokenKind::KwIf)) {
      advance();
      Expr* cond = comprehension_condition();
      if (!cond) return false;
      push(cond);
      end = cond->outer.end;
    }
    Comprehension* c = arena_.make<Comprehension>();
    c->target = target;
    c->iter = iter;
    c->ifs = take<Expr>(ifs_from);
    c->is_async = is_async;
    // The clause range runs from 'for' or 'async' to the end of the iterable or the last
    // condition.
    c->range = Range{start, end};
    push(c);
  } while (is_comprehension_start(kind(), peek().kind));
  return true;
}

// Called at '('. () is an empty tuple, and (yield ...) is the yield itself with its parenthesis
// count raised. Otherwise the first item and the token after it decide between a generator, a
// tuple and a plain parenthesized expression.
Expr* Parser::parenthesized() {
  const Token open = tok();
  Nest nest(*this, open.start);
  if (!nest) return nullptr;
  advance();
  if (at(TokenKind::RPar)) {
    Tuple* t = make_expr<Tuple>(Range{open.start, tok().end});
    t->parens = 1;
    advance();
    return t;
  }
  if (at(TokenKind::KwYield)) {
    Expr* y = yield_expression();
    if (!y) return nullptr;
    if (!at(TokenKind::RPar)) return fail_expected("')'");
    // `outer` widens to cover the parentheses while `range` stays on the inner expression. parens
    // stops counting at 255.
    y->outer = Range{open.start, tok().end};
    if (y->parens < 255) ++y->parens;
    advance();
    return y;
  }
  Expr* first = star_named_expression();
  if (!first) return nullptr;
  if (is_comprehension_start(kind(), peek().kind)) {
    // A starred first element cannot begin a generator: (*a for a in b) fails on the starred span.
    if (first->is<Starred>()) {
      return fail(first->range.start, first->range.end, "iterable unpacking cannot be used in comprehension");
    }
    std::size_t from;
    if (!comprehension_clauses(from)) return nullptr;
    if (!at(TokenKind::RPar)) return fail_expected("')'");
    GeneratorExp* g = make_expr<GeneratorExp>(Range{open.start, tok().end});
    g->elt = first;
    g->generators = take<Comprehension>(from);
    g->parens = 1;
    advance();
    return g;
  }
  // A comma makes a tuple, and a comma before ')' ends it, so (a,) is a one-element tuple.
  if (at(TokenKind::Comma)) {
    const std::size_t from = mark();
    push(first);
    while (eat(TokenKind::Comma)) {
      if (at(TokenKind::RPar)) break;
      Expr* e = star_named_expression();
      if (!e) return nullptr;
      push(e);
    }
    if (!at(TokenKind::RPar)) return fail_expected("',' or ')'");
    Expr* t = tuple_from(from, open.start, tok().end, true);
    advance();
    return t;
  }
  if (!at(TokenKind::RPar)) {
    if (at(TokenKind::Error)) return fail_here("");
    return fail_expected("')'");
  }
  // Under 3.9 and later a bare starred item alone in parentheses, (*a), is refused. Earlier
  // versions keep it with its parens count raised.
  if (first->is<Starred>() && first->parens == 0 && version_.at_least(9)) {
    return fail(first->range.start, first->range.end, "cannot use starred expression here");
  }
  first->outer = Range{open.start, tok().end};
  // ((x)) reaches 2 here, with `outer` set by the outermost pair.
  if (first->parens < 255) ++first->parens;
  advance();
  return first;
}

// Has the same shape as parenthesized, for '['. [] is an empty list, and an element followed by
// for or async for makes a list comprehension. Otherwise the result is a list with an optional
// trailing comma.
Expr* Parser::bracketed() {
  const Token open = tok();
  Nest nest(*this, open.start);
  if (!nest) return nullptr;
  advance();
  if (at(TokenKind::RSqb)) {
    ListExpr* l = make_expr<ListExpr>(Range{open.start, tok().end});
    advance();
    return l;
  }
  Expr* first = star_named_expression();
  if (!first) return nullptr;
  if (is_comprehension_start(kind(), peek().kind)) {
    if (first->is<Starred>()) {
      return fail(first->range.start, first->range.end, "iterable unpacking cannot be used in comprehension");
    }
    std::size_t from;
    if (!comprehension_clauses(from)) return nullptr;
    if (!at(TokenKind::RSqb)) return fail_expected("']'");
    ListComp* c = make_expr<ListComp>(Range{open.start, tok().end});
    c->elt = first;
    c->generators = take<Comprehension>(from);
    advance();
    return c;
  }
  const std::size_t from = mark();
  push(first);
  while (eat(TokenKind::Comma)) {
    if (at(TokenKind::RSqb)) break;
    Expr* e = star_named_expression();
    if (!e) return nullptr;
    push(e);
  }
  if (!at(TokenKind::RSqb)) {
    if (at(TokenKind::Error)) return fail_here("");
    return fail_expected("',' or ']'");
  }
  ListExpr* l = make_expr<ListExpr>(Range{open.start, tok().end});
  l->elts = take<Expr>(from);
  advance();
  return l;
}

// Called at '{'. {} is an empty Dict, not a set. The first entry decides: '**' or a key followed
// by ':' means a dict, or a dict comprehension when key: value is followed by for; anything else
// is a set or set comprehension.
Expr* Parser::braced() {
  const Token open = tok();
  Nest nest(*this, open.start);
  if (!nest) return nullptr;
  advance();
  if (at(TokenKind::RBrace)) {
    Dict* d = make_expr<Dict>(Range{open.start, tok().end});
    advance();
    return d;
  }
  // Keys and values go onto the scratch list in pairs (nullptr key for `**mapping`).
  const std::size_t from = mark();
  // Splits the scratch stack above `from` into key and value arrays: {**a, 'k': v} gives keys
  // [nullptr, 'k'] and values [a, v].
  auto finish_dict = [&]() -> Expr* {
    if (!at(TokenKind::RBrace)) {
      if (at(TokenKind::Error)) return fail_here("");
      return fail_expected("',' or '}'");
    }
    Dict* d = make_expr<Dict>(Range{open.start, tok().end});
    const std::size_t n = (scratch_.size() - from) / 2;
    Expr** keys = arena_.array<Expr*>(n);
    Expr** values = arena_.array<Expr*>(n);
    for (std::size_t i = 0; i < n; ++i) {
      keys[i] = static_cast<Expr*>(scratch_[from + 2 * i]);
      values[i] = static_cast<Expr*>(scratch_[from + 2 * i + 1]);
    }
    scratch_.resize(from);
    d->keys = List<Expr*>{keys, static_cast<std::uint32_t>(n)};
    d->values = List<Expr*>{values, static_cast<std::uint32_t>(n)};
    advance();
    return d;
  };
  // Reads further entries after each comma, and a comma before '}' ends them. A pair is pushed
  // only after both halves parse, and the target of '**' is a bitwise_or as in the first entry.
  auto dict_entries = [&]() -> bool {
    while (eat(TokenKind::Comma)) {
      if (at(TokenKind::RBrace)) break;
      if (at(TokenKind::DoubleStar)) {
        advance();
        Expr* v = bitwise_or();
        if (!v) return false;
        push(nullptr);
        push(v);
        continue;
      }
      Expr* k = expression();
      if (!k) return false;
      if (!at(TokenKind::Colon)) {
        fail_expected("':' after dictionary key");
        return false;
      }
      advance();
      Expr* v = expression();
      if (!v) return false;
      push(k);
      push(v);
    }
    return true;
  };
  if (at(TokenKind::DoubleStar)) {
    const Token star = tok();
    advance();
    Expr* v = bitwise_or();
    if (!v) return nullptr;
    // {**a for ...} is refused with the span of the '**' token.
    if (is_comprehension_start(kind(), peek().kind)) {
      return fail(star.start, star.end, "dict unpacking cannot be used in dict comprehension");
    }
    push(nullptr);
    push(v);
    if (!dict_entries()) return nullptr;
    return finish_dict();
  }
  Expr* first = star_named_expression();
  if (!first) return nullptr;
  if (at(TokenKind::Colon)) {
    // A starred key or an unparenthesized walrus before ':' is a syntax error; (x := 1): v is
    // allowed.
    if (first->is<Starred>() || (first->is<NamedExpr>() && first->parens == 0)) return fail_syntax();
    advance();
    Expr* v = expression();
    if (!v) return nullptr;
    if (is_comprehension_start(kind(), peek().kind)) {
      std::size_t comp_from;
      if (!comprehension_clauses(comp_from)) return nullptr;
      if (!at(TokenKind::RBrace)) return fail_expected("'}'");
      DictComp* c = make_expr<DictComp>(Range{open.start, tok().end});
      c->key = first;
      c->value = v;
      c->generators = take<Comprehension>(comp_from);
      advance();
      return c;
    }
    push(first);
    push(v);
    if (!dict_entries()) return nullptr;
    return finish_dict();
  }
  // Set elements that are unparenthesized walruses, such as {x := 1}, go to require with minor
  // version 9.
  auto check_walrus = [&](Expr* e) {
    if (e->is<NamedExpr>() && e->parens == 0) {
      require(9, e->range.start, e->range.end, "unparenthesized assignment expressions in sets");
    }
  };
  check_walrus(first);
  if (is_comprehension_start(kind(), peek().kind)) {
    if (first->is<Starred>()) {
      return fail(first->range.start, first->range.end, "iterable unpacking cannot be used in comprehension");
    }
    std::size_t comp_from;
    if (!comprehension_clauses(comp_from)) return nullptr;
    if (!at(TokenKind::RBrace)) return fail_expected("'}'");
    SetComp* c = make_expr<SetComp>(Range{open.start, tok().end});
    c->elt = first;
    c->generators = take<Comprehension>(comp_from);
    advance();
    return c;
  }
  push(first);
  while (eat(TokenKind::Comma)) {
    if (at(TokenKind::RBrace)) break;
    Expr* e = star_named_expression();
    if (!e) return nullptr;
    check_walrus(e);
    push(e);
  }
  if (!at(TokenKind::RBrace)) {
    if (at(TokenKind::Error)) return fail_here("");
    return fail_expected("',' or '}'");
  }
  Set* s = make_expr<Set>(Range{open.start, tok().end});
  s->elts = take<Expr>(from);
  advance();
  return s;
}

bool Parser::unique_keyword(std::size_t from, const Identifier& name) {
  // From 3.9 on every name passes here. Under 3.7 and 3.8 the keywords of the current call, those
  // at or above `from` on keywords_, are searched; '**' entries have no name and are skipped.
  if (version_.at_least(9)) return true;
  // 3.7 and 3.8 refused a repeated keyword while building the tree.
  for (std::size_t i = from; i < keywords_.size(); ++i) {
    if (keywords_[i]->arg.present() && keywords_[i]->arg.name == name.name) {
      fail(name.range.start, name.range.end, "keyword argument repeated");
      return false;
    }
  }
  return true;
}

// Called at '('. Positional arguments and *x go onto the scratch stack, and keyword arguments and
// **x onto keywords_, each above the marks taken on entry; both move into `out` once ')' is
// reached. *x may follow a named keyword but not **y, and a positional argument may follow
// neither.
bool Parser::call_arguments(CallArgs& out, bool allow_generator) {
  const Token open = tok();
  Nest nest(*this, open.start);
  if (!nest) return false;
  advance();
  const std::size_t args_from = mark();
  const std::size_t keywords_from = keywords_.size();
  bool seen_keyword = false;
  bool seen_double_star = false;
  while (!at(TokenKind::RPar)) {
    const Token first = tok();
    if (at(TokenKind::Star)) {
      advance();
      Expr* v = expression();
      if (!v) return false;
      if (seen_double_star) {
        fail(first.start, first.end, "iterable argument unpacking follows keyword argument unpacking");
        return false;
      }
      Starred* s = make_expr<Starred>(Range{first.start, v->outer.end});
      s->value = v;
      push(s);
    } else if (at(TokenKind::DoubleStar)) {
      advance();
      Expr* v = expression();
      if (!v) return false;
      Keyword* k = arena_.make<Keyword>();
      k->value = v;
      k->range = Range{first.start, v->outer.end};
      keywords_.push_back(k);
      seen_double_star = true;
    } else if (at(TokenKind::Name) && peek().kind == TokenKind::Equal) {
      advance();
      advance();
      Expr* v = expression();
      if (!v) return false;
      Keyword* k = arena_.make<Keyword>();
      k->arg = identifier(first);
      if (!bindable(k->arg.name, k->arg.range) || !unique_keyword(keywords_from, k->arg)) return false;
      k->value = v;
      k->range = Range{first.start, v->outer.end};
      keywords_.push_back(k);
      seen_keyword = true;
    } else {
      Expr* e = nullptr;
      if (at(TokenKind::Name) && peek().kind == TokenKind::ColonEqual) {
        e = walrus();
      } else {
        e = expression();
        if (e) e = check_walrus_position(e);
      }
      if (!e) return false;
      if (is_comprehension_start(kind(), peek().kind)) {
        // 3.8's argument rule had no generator after an assignment expression.
        if (version_.minor == 8 && e->is<NamedExpr>() && e->parens == 0) {
          fail_syntax();
          return false;
        }
        // A generator argument must be the only argument. It is allowed only when allow_generator
        // is set and nothing has been collected yet, and ')' must follow straight after. f(x for x
        // in y) passes, while f(a, x for x in y) and f(x for x in y, b) fail with a span from the
        // element to the end of the previous token.
        const bool sole = allow_generator && mark() == args_from && keywords_.size() == keywords_from;
        std::size_t comp_from;
        if (!comprehension_clauses(comp_from)) return false;
        if (!sole || !at(TokenKind::RPar)) {
          fail(e->outer.start, prev().end, "Generator expression must be parenthesized");
          return false;
        }
        // The generator's range is the call's parentheses.
        GeneratorExp* g = make_expr<GeneratorExp>(Range{open.start, tok().end});
        g->elt = e;
        g->generators = take<Comprehension>(comp_from);
        push(g);
        out.bare_generator = true;
        // Leaves the loop at ')' so the closing check below still applies.
        break;
      }
      if (at(TokenKind::Equal)) {
        // 3.7 took any parenthesised name as a keyword.
        if (version_.minor == 7 && e->is<Name>()) {
          advance();
          Expr* v = expression();
          if (!v) return false;
          Keyword* k = arena_.make<Keyword>();
          k->arg = Identifier{e->as<Name>()->id, e->range};
          if (!bindable(k->arg.name, k->arg.range) || !unique_keyword(keywords_from, k->arg)) return false;
          k->value = v;
          k->range = Range{e->outer.start, v->outer.end};
          keywords_.push_back(k);
          seen_keyword = true;
          if (!eat(TokenKind::Comma)) break;
          continue;
        }
        // f(a.b=1), and outside 3.7 also f((a)=1), fail here with a span through the '='.
        fail(e->outer.start, tok().end, "expression cannot contain assignment, perhaps you meant \"==\"?");
        return false;
      }
      if (seen_double_star) {
        fail(e->outer.start, e->outer.end, "positional argument follows keyword argument unpacking");
        return false;
      }
      if (seen_keyword) {
        fail(e->outer.start, e->outer.end, "positional argument follows keyword argument");
        return false;
      }
      push(e);
    }
    if (!eat(TokenKind::Comma)) break;
  }
  if (!at(TokenKind::RPar)) {
    if (at(TokenKind::Error)) {
      // An Error token sets failed_ without a new message.
      failed_ = true;
      return false;
    }
    fail_expected("',' or ')'");
    return false;
  }
  out.range = Range{open.start, tok().end};
  out.args = take<Expr>(args_from);
  const std::size_t keyword_count = keywords_.size() - keywords_from;
  // With no keywords, out.keywords keeps its default. keywords_ is cut back either way, so an
  // enclosing call sees only its own entries.
  if (keyword_count > 0) {
    Keyword** items = arena_.array<Keyword*>(keyword_count);
    for (std::size_t i = 0; i < keyword_count; ++i) items[i] = keywords_[keywords_from + i];
    out.keywords = List<Keyword*>{items, static_cast<std::uint32_t>(keyword_count)};
  }
  keywords_.resize(keywords_from);
  advance();
  return true;
}

Expr* Parser::call(Expr* func) {
  CallArgs a;
  if (!call_arguments(a, true)) return nullptr;
  // The call's range starts at the callee's outer start, while `arguments` keeps just the span of
  // the parentheses.
  Call* c = make_expr<Call>(Range{func->outer.start, a.range.end});
  c->func = func;
  c->args = a.args;
  c->keywords = a.keywords;
  c->arguments = a.range;
  c->bare_generator = a.bare_generator;
  return c;
}

// Parses one subscript item: a starred expression, an expression, a walrus or a slice with up to
// three parts.
Expr* Parser::slice_item() {
  if (at(TokenKind::Star)) {
    const Token star = tok();
    Nest nest(*this, star.start);
    if (!nest) return nullptr;
    advance();
    Expr* v = expression();
    if (!v) return nullptr;
    // *x in a subscript goes to require with minor version 11.
    require(11, star.start, v->outer.end, "starred expressions in subscripts");
    Starred* s = make_expr<Starred>(Range{star.start, v->outer.end});
    s->value = v;
    return s;
  }
  const std::uint32_t start = tok().start;
  Expr* lower = nullptr;
  if (!at(TokenKind::Colon)) {
    if (at(TokenKind::Name) && peek().kind == TokenKind::ColonEqual) {
      lower = walrus();
      if (!lower) return nullptr;
      // An unparenthesized walrus goes to require with minor version 10 and cannot be a slice
      // bound, so x[a := 1 : 2] is a syntax error.
      require(10, lower->range.start, lower->range.end, "unparenthesized assignment expressions in subscripts");
      if (at(TokenKind::Colon)) return fail_syntax();
      return lower;
    }
    lower = expression();
    if (!lower) return nullptr;
    // A non-name before ':=' fails with the same message as check_walrus_position.
    if (at(TokenKind::ColonEqual)) {
      return fail(lower->outer.start, tok().end,
                  std::string("cannot use assignment expressions with ") + expression_name(lower));
    }
    if (!at(TokenKind::Colon)) return lower;
  }
  // When the item starts with ':', the range starts at that colon. `end` follows the last part
  // read, so x[::2] gives a Slice from the first ':' to 2, with lower and upper null.
  std::uint32_t end = tok().end;
  advance();  // ':'
  Expr* upper = nullptr;
  Expr* step = nullptr;
  // upper is absent when the ':' is followed by another ':', ',' or ']', as in x[1:].
  if (!at(TokenKind::Colon) && !at(TokenKind::Comma) && !at(TokenKind::RSqb)) {
    upper = expression();
    if (!upper) return nullptr;
    end = upper->outer.end;
  }
  if (at(TokenKind::Colon)) {
    end = tok().end;
    advance();
    if (!at(TokenKind::Comma) && !at(TokenKind::RSqb)) {
      step = expression();
      if (!step) return nullptr;
      end = step->outer.end;
    }
  }
  Slice* s = make_expr<Slice>(Range{lower ? lower->outer.start : start, end});
  s->lower = lower;
  s->upper = upper;
  s->step = step;
  return s;
}

Expr* Parser::slices() {
  // A lone starred item is wrapped in an unparenthesized one-element tuple, so x[*a] has a Tuple
  // slice. A comma makes a tuple of all items, and a trailing comma is accepted, so x[a,] is a
  // one-element tuple ending at the comma.
  Expr* first = slice_item();
  if (!first) return nullptr;
  if (!at(TokenKind::Comma)) {
    if (first->is<Starred>()) {
      const std::size_t from = mark();
      push(first);
      return tuple_from(from, first->outer.start, first->outer.end, false);
    }
    return first;
  }
  const std::size_t from = mark();
  push(first);
  std::uint32_t end = first->outer.end;
  while (at(TokenKind::Comma)) {
    end = tok().end;
    advance();
    if (at(TokenKind::RSqb)) break;
    Expr* e = slice_item();
    if (!e) return nullptr;
    push(e);
    end = e->outer.end;
  }
  return tuple_from(from, first->outer.start, end, false);
}

Expr* Parser::subscript(Expr* value) {
  // Called at '['. The Subscript's range runs from the value's outer start to ']'.
  const Token open = tok();
  Nest nest(*this, open.start);
  if (!nest) return nullptr;
  advance();
  Expr* s = slices();
  if (!s) return nullptr;
  if (!at(TokenKind::RSqb)) {
    if (at(TokenKind::Error)) return fail_here("");
    return fail_expected("']'");
  }
  Subscript* sub = make_expr<Subscript>(Range{value->outer.start, tok().end});
  sub->value = value;
  sub->slice = s;
  advance();
  return sub;
}

}  // namespace vorlen::python_parser::detail
