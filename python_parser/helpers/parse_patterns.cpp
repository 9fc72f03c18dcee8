// Match statement subjects and patterns of every kind.
#include "python_parser/helpers/parser.hpp"

namespace vorlen::python_parser::detail {

// A subject can start with any token that can begin an expression; the check looks only at the
// current token's kind.
bool Parser::starts_subject() const { return starts_expression(kind()); }

// Parses the subject after a match keyword. A single expression is returned unwrapped. A comma
// turns the subject into a tuple, and a trailing comma is allowed, so "x, *y," yields a
// two-element tuple whose range ends at the final comma.
Expr* Parser::match_subject() {
  Expr* first = star_named_expression();
  if (!first) return nullptr;
  if (!at(TokenKind::Comma)) {
    // A lone starred subject such as "match *x:" is rejected. A parenthesized one has parens above
    // zero and passes here.
    if (first->is<Starred>() && first->parens == 0) return fail_syntax();
    return first;
  }
  // mark() records where this tuple's items begin on the scratch stack. Items pushed after it are
  // collected by tuple_from, and anything an enclosing parser pushed earlier is left alone.
  const std::size_t from = mark();
  push(first);
  std::uint32_t end = first->outer.end;
  while (at(TokenKind::Comma)) {
    // The end moves to each comma before the next item is tried, so a trailing comma stays inside
    // the tuple's range.
    end = tok().end;
    advance();
    // A comma followed by something that cannot start an expression ends the list instead of
    // failing. This is what permits the trailing comma.
    if (!starts_expression(kind())) break;
    Expr* e = star_named_expression();
    if (!e) return nullptr;
    push(e);
    end = e->outer.end;
  }
  return tuple_from(from, first->outer.start, end, false);
}

// A capture target is a plain name that is not '_' and is not the start of a dotted value, a class
// pattern or a keyword argument. For example, "a.b", "Point(" and "x=" all return false. t must be
// an element of tokens_, because the following token is read by pointer offset from it.
bool Parser::capture_target(const Token& t) const {
  if (t.kind != TokenKind::Name || is_soft(t, "_")) return false;
  const TokenKind next = tokens_[(&t - tokens_) + 1].kind;
  return next != TokenKind::Dot && next != TokenKind::LPar && next != TokenKind::Equal;
}

// Parses the top-level pattern of a case clause. Comma-separated patterns become one
// MatchSequence, while a single non-star pattern is returned as is. A bare star like "case *x:" is
// rejected because it has no enclosing sequence.
Pattern* Parser::patterns() {
  Pattern* first = star_or_pattern();
  if (!first) return nullptr;
  if (!at(TokenKind::Comma)) {
    if (first->is<MatchStar>()) return fail(first->range.start, first->range.end, "star pattern outside a sequence");
    return first;
  }
  const std::size_t from = mark();
  push(first);
  std::uint32_t end = first->outer.end;
  while (at(TokenKind::Comma)) {
    end = tok().end;
    advance();
    // A trailing comma right before the ':' or the guard's 'if' ends the sequence, as in "case a,
    // b,:".
    if (at(TokenKind::Colon) || at(TokenKind::KwIf)) break;
    Pattern* p = star_or_pattern();
    if (!p) return nullptr;
    push(p);
    end = p->outer.end;
  }
  MatchSequence* s = make_pattern<MatchSequence>(Range{first->outer.start, end});
  s->patterns = take<Pattern>(from);
  return s;
}

// '*_' produces a MatchStar with no name, and '*rest' binds rest. The range runs from the star to
// the end of the name token.
Pattern* Parser::star_or_pattern() {
  if (!at(TokenKind::Star)) return pattern();
  const Token star = tok();
  advance();
  if (!at(TokenKind::Name)) return fail_expected("name after '*' in a pattern");
  MatchStar* s = make_pattern<MatchStar>(Range{star.start, tok().end});
  if (!is_soft(tok(), "_")) {
    // A dotted or called name such as "*a.b" fails here, because a star only takes a capture name.
    if (!capture_target(tok())) return fail_syntax();
    s->name = identifier(tok());
  }
  advance();
  return s;
}

// Wraps an or-pattern in MatchAs when 'as name' follows. The node spans from the inner pattern's
// outer start to the end of the name, and '_' gets its own error message.
Pattern* Parser::pattern() {
  Pattern* p = or_pattern();
  if (!p || !at(TokenKind::KwAs)) return p;
  advance();
  if (is_soft(tok(), "_")) return fail_here("cannot use '_' as a target");
  if (!capture_target(tok())) return fail_here("invalid pattern target");
  MatchAs* a = make_pattern<MatchAs>(Range{p->outer.start, tok().end});
  a->pattern = p;
  a->name = identifier(tok());
  advance();
  return a;
}

// A single alternative is returned unwrapped. Otherwise each alternative is pushed in order, and
// last supplies the end of the MatchOr's range.
Pattern* Parser::or_pattern() {
  Pattern* first = closed_pattern();
  if (!first || !at(TokenKind::VBar)) return first;
  const std::size_t from = mark();
  push(first);
  Pattern* last = first;
  while (eat(TokenKind::VBar)) {
    last = closed_pattern();
    if (!last) return nullptr;
    push(last);
  }
  MatchOr* o = make_pattern<MatchOr>(Range{first->outer.start, last->outer.end});
  o->patterns = take<Pattern>(from);
  return o;
}

// Parses an optionally negated number. When complex_ok is set, a following '+' or '-' and an
// imaginary part are also taken. For example, "-1+2j" becomes BinOp(UnaryOp(USub, 1), Add, 2j).
Expr* Parser::signed_number(bool complex_ok) {
  const std::uint32_t start = tok().start;
  const bool negative = at(TokenKind::Minus);
  if (negative) advance();
  if (!at(TokenKind::Number)) return fail_syntax();
  Expr* value = number();
  if (negative) {
    UnaryOp* u = make_expr<UnaryOp>(Range{start, value->outer.end});
    u->op = UnaryOperator::USub;
    u->operand = value;
    value = u;
  }
  if (!complex_ok || (!at(TokenKind::Plus) && !at(TokenKind::Minus))) return value;
  // For a negated number, the UnaryOp is unwrapped so the literal itself can be checked for being
  // complex. "1j+2j" therefore fails on its left side.
  const Constant* real = (negative ? value->as<UnaryOp>()->operand : value)->as<Constant>();
  if (real->value_kind == ConstantKind::Complex) {
    return fail(value->range.start, value->range.end, "real number required in complex literal");
  }
  const Operator op = at(TokenKind::Plus) ? Operator::Add : Operator::Sub;
  advance();
  if (!at(TokenKind::Number)) return fail_syntax();
  Expr* imag = number();
  // The right side must be imaginary, so "1+2" is rejected.
  if (imag->as<Constant>()->value_kind != ConstantKind::Complex) {
    return fail(imag->range.start, imag->range.end, "imaginary number required in complex literal");
  }
  BinOp* b = make_expr<BinOp>(Range{start, imag->outer.end});
  b->left = value;
  b->op = op;
  b->right = imag;
  return b;
}

// Expects the current token to be a name. Each '.name' nests the chain further left, so "a.b.c"
// becomes Attribute(Attribute(Name a, b), c).
Expr* Parser::name_or_attr() {
  Expr* e = name_node(tok());
  advance();
  while (at(TokenKind::Dot)) {
    advance();
    if (!at(TokenKind::Name)) return fail_expected("name after '.'");
    Attribute* a = make_expr<Attribute>(Range{e->range.start, tok().end});
    a->value = e;
    a->attr = identifier(tok());
    advance();
    e = a;
  }
  return e;
}

Pattern* Parser::closed_pattern() {
  const Token t = tok();
  switch (t.kind) {
    case TokenKind::Number:
    case TokenKind::Minus: {
      Expr* value = signed_number(true);
      if (!value) return nullptr;
      MatchValue* v = make_pattern<MatchValue>(value->range);
      v->value = value;
      return v;
    }
    case TokenKind::String:
    case TokenKind::FStringStart:
    case TokenKind::TStringStart: {
      Expr* value = strings();
      if (!value) return nullptr;
      MatchValue* v = make_pattern<MatchValue>(value->range);
      v->value = value;
      return v;
    }
    case TokenKind::KwNone:
    case TokenKind::KwTrue:
    case TokenKind::KwFalse: {
      MatchSingleton* s = make_pattern<MatchSingleton>(Range{t.start, t.end});
      s->value = t.kind == TokenKind::KwNone   ? ConstantKind::None
                 : t.kind == TokenKind::KwTrue ? ConstantKind::True
                                               : ConstantKind::False;
      advance();
      return s;
    }
    case TokenKind::Name: {
      // This is the token after the name, read before anything is consumed.
      const TokenKind next = peek().kind;
      if (is_soft(t, "_")) {
        // The wildcard wins even when a '.' or '(' follows, as in CPython's grammar.
        advance();
        return make_pattern<MatchAs>(Range{t.start, t.end});
      }
      // A bare name with no '.' or '(' after it is a capture pattern. "x=" outside a class
      // pattern's argument list is a syntax error.
      if (next != TokenKind::Dot && next != TokenKind::LPar) {
        if (next == TokenKind::Equal) {
          advance();
          return fail_syntax();
        }
        MatchAs* a = make_pattern<MatchAs>(Range{t.start, t.end});
        a->name = identifier(t);
        advance();
        return a;
      }
      // Dotted names and names followed by '(' are handled here. "Color.RED" becomes a MatchValue
      // and "Point(x=1)" becomes a class pattern. A trailing '=' is rejected.
      Expr* cls = name_or_attr();
      if (!cls) return nullptr;
      if (at(TokenKind::LPar)) return class_pattern(cls);
      if (at(TokenKind::Equal)) return fail_syntax();
      MatchValue* v = make_pattern<MatchValue>(cls->range);
      v->value = cls;
      return v;
    }
    // Parentheses do one of three things. "()" is an empty sequence, and "(p,)" or "(p, q)" is a
    // sequence. "(p)" is only grouping: the inner node is returned with its outer range widened to
    // cover the parentheses.
    case TokenKind::LPar: {
      // The Nest guard is checked before the opening token is consumed, and the pattern fails when
      // it tests false.
      Nest nest(*this, t.start);
      if (!nest) return nullptr;
      advance();
      if (at(TokenKind::RPar)) {
        MatchSequence* s = make_pattern<MatchSequence>(Range{t.start, tok().end});
        advance();
        return s;
      }
      Pattern* first = star_or_pattern();
      if (!first) return nullptr;
      if (at(TokenKind::RPar)) {
        // "(*x)" is grouping rather than a sequence, so the star has nothing to belong to.
        if (first->is<MatchStar>()) return fail(first->range.start, first->range.end, "star pattern outside a sequence");
        first->outer = Range{t.start, tok().end};
        advance();
        return first;
      }
      const std::size_t from = mark();
      push(first);
      while (eat(TokenKind::Comma)) {
        if (at(TokenKind::RPar)) break;
        Pattern* p = star_or_pattern();
        if (!p) return nullptr;
        push(p);
      }
      if (!at(TokenKind::RPar)) return fail_expected("')'");
      MatchSequence* s = make_pattern<MatchSequence>(Range{t.start, tok().end});
      s->patterns = take<Pattern>(from);
      advance();
      return s;
    }
    // Brackets always build a sequence, even "[a]" or "[]", so a star is allowed inside. A
    // trailing comma before ']' ends the loop.
    case TokenKind::LSqb: {
      Nest nest(*this, t.start);
      if (!nest) return nullptr;
      advance();
      const std::size_t from = mark();
      while (!at(TokenKind::RSqb)) {
        Pattern* p = star_or_pattern();
        if (!p) return nullptr;
        push(p);
        if (!eat(TokenKind::Comma)) break;
      }
      if (!at(TokenKind::RSqb)) return fail_expected("']'");
      MatchSequence* s = make_pattern<MatchSequence>(Range{t.start, tok().end});
      s->patterns = take<Pattern>(from);
      advance();
      return s;
    }
    case TokenKind::LBrace:
      return mapping_pattern();
    default:
      return fail_syntax();
  }
}

// Keys and value patterns are pushed onto the scratch stack in alternating order, then split into
// two parallel arrays. An optional '**name' rest capture must be the last entry, and it may be
// followed by a comma.
Pattern* Parser::mapping_pattern() {
  const Token open = tok();
  Nest nest(*this, open.start);
  if (!nest) return nullptr;
  advance();
  const std::size_t from = mark();
  Identifier rest;
  while (!at(TokenKind::RBrace)) {
    if (at(TokenKind::DoubleStar)) {
      advance();
      if (!capture_target(tok())) return fail_syntax();
      rest = identifier(tok());
      advance();
      eat(TokenKind::Comma);
      // Entries after the rest capture are rejected, for example "{**r, 'a': 1}".
      if (!at(TokenKind::RBrace)) return fail_syntax();
      break;
    }
    Expr* key = nullptr;
    switch (kind()) {
      case TokenKind::Number:
      case TokenKind::Minus:
        key = signed_number(true);
        break;
      case TokenKind::String:
      case TokenKind::FStringStart:
      case TokenKind::TStringStart:
        key = strings();
        break;
      case TokenKind::KwNone:
      case TokenKind::KwTrue:
      case TokenKind::KwFalse:
        key = atom();
        break;
      case TokenKind::Name:
        // A bare name cannot be a key because it would read as a capture. Only dotted names such
        // as "Color.RED" are accepted.
        if (peek().kind != TokenKind::Dot) return fail_syntax();
        key = name_or_attr();
        break;
      default:
        return fail_syntax();
    }
    if (!key) return nullptr;
    if (!expect(TokenKind::Colon, "':'")) return nullptr;
    Pattern* value = pattern();
    if (!value) return nullptr;
    push(key);
    push(value);
    if (!eat(TokenKind::Comma)) break;
  }
  if (!at(TokenKind::RBrace)) return fail_expected("'}'");
  MatchMapping* m = make_pattern<MatchMapping>(Range{open.start, tok().end});
  // Because keys and values alternate, "{1: a, 'k': b}" leaves 1, a, 'k', b on the stack. That
  // gives n = 2, keys {1, 'k'} and values {a, b}.
  const std::size_t n = (scratch_.size() - from) / 2;
  Expr** keys = arena_.array<Expr*>(n);
  Pattern** values = arena_.array<Pattern*>(n);
  for (std::size_t i = 0; i < n; ++i) {
    keys[i] = static_cast<Expr*>(scratch_[from + 2 * i]);
    values[i] = static_cast<Pattern*>(scratch_[from + 2 * i + 1]);
  }
  // The stack is truncated back to the mark so enclosing parsers see only their own items.
  scratch_.resize(from);
  m->keys = List<Expr*>{keys, static_cast<std::uint32_t>(n)};
  m->patterns = List<Pattern*>{values, static_cast<std::uint32_t>(n)};
  m->rest = rest;
  advance();
  return m;
}

// Positional patterns come first and keyword patterns after them. Both kinds go onto the scratch
// stack, and the keyword names go onto idents_scratch_ in the same order.
Pattern* Parser::class_pattern(Expr* cls) {
  const Token open = tok();
  Nest nest(*this, open.start);
  if (!nest) return nullptr;
  advance();
  const std::size_t from = mark();
  const std::size_t idents_from = idents_scratch_.size();
  std::size_t positional = 0;
  bool keywords = false;
  while (!at(TokenKind::RPar)) {
    if (at(TokenKind::Name) && peek().kind == TokenKind::Equal) {
      idents_scratch_.push_back(identifier(tok()));
      advance();
      // The two advances skip the keyword name and its '='.
      advance();
      Pattern* p = pattern();
      if (!p) return nullptr;
      push(p);
      keywords = true;
    } else {
      const std::uint32_t start = tok().start;
      Pattern* p = pattern();
      if (!p) return nullptr;
      // Once a keyword pattern has been seen, a later positional one is an error. This guarantees
      // the keyword patterns form the tail of the stack.
      if (keywords) return fail(start, p->range.end, "positional patterns follow keyword patterns");
      push(p);
      ++positional;
    }
    if (!eat(TokenKind::Comma)) break;
  }
  if (!at(TokenKind::RPar)) return fail_expected("')'");
  MatchClass* c = make_pattern<MatchClass>(Range{cls->range.start, tok().end});
  c->cls = cls;
  // For "P(a, b, x=c)" the stack holds a, b, c with positional = 2. That gives n_kw = 1 and kwd =
  // [c]. Truncating to from + 2 leaves [a, b] for take.
  const std::size_t n_kw = scratch_.size() - from - positional;
  Pattern** kwd = arena_.array<Pattern*>(n_kw);
  for (std::size_t i = 0; i < n_kw; ++i) kwd[i] = static_cast<Pattern*>(scratch_[from + positional + i]);
  c->kwd_patterns = List<Pattern*>{kwd, static_cast<std::uint32_t>(n_kw)};
  scratch_.resize(from + positional);
  c->patterns = take<Pattern>(from);
  Identifier* attrs = arena_.array<Identifier>(n_kw);
  // attrs[i] names the attribute matched by kwd[i], because both were pushed in step.
  for (std::size_t i = 0; i < n_kw; ++i) attrs[i] = idents_scratch_[idents_from + i];
  idents_scratch_.resize(idents_from);
  c->kwd_attrs = List<Identifier>{attrs, static_cast<std::uint32_t>(n_kw)};
  advance();
  return c;
}

}  // namespace vorlen::python_parser::detail
