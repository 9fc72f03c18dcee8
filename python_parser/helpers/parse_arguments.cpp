// Parameter lists of functions and lambdas, and type parameter lists.
#include "python_parser/helpers/parser.hpp"

namespace vorlen::python_parser::detail {

namespace {

// Copies items [from, to) of a scratch vector into one arena array. An empty range returns the
// default List and allocates nothing.
template <typename T>
List<T> copy_list(Arena& arena, const std::vector<T>& items, std::size_t from, std::size_t to) {
  List<T> list;
  const std::size_t n = to - from;
  if (n == 0) return list;
  T* data = arena.array<T>(n);
  for (std::size_t i = 0; i < n; ++i) data[i] = items[from + i];
  list.items = data;
  list.count = static_cast<std::uint32_t>(n);
  return list;
}

}  // namespace

// Expects the current token to be the parameter's name and consumes it. Annotations are read only
// outside a lambda, where ':' ends the whole list instead. The range runs from the name to the
// annotation's end. A name that bindable refuses gives nullptr.
Arg* Parser::parameter(bool lambda, bool star_annotation) {
  const Token name = tok();
  advance();
  Arg* a = arena_.make<Arg>();
  a->name = identifier(name);
  if (!bindable(a->name.name, a->name.range)) return nullptr;
  a->annotation = nullptr;
  a->range = Range{name.start, name.end};
  if (!lambda && at(TokenKind::Colon)) {
    advance();
    Expr* annotation = nullptr;
    // Only *args may have a starred annotation, such as *args: *Ts. require gets minor version 11
    // and the span from the star to the annotation's end.
    if (star_annotation && at(TokenKind::Star)) {
      const std::uint32_t star = tok().start;
      annotation = star_expression();
      if (!annotation) return nullptr;
      require(11, star, annotation->outer.end, "starred annotations of '*args'");
    } else {
      annotation = expression();
      if (!annotation) return nullptr;
    }
    a->annotation = annotation;
    a->range.end = annotation->outer.end;
  }
  return a;
}

// Reads up to, but not including, `closing` (')' for def, ':' for lambda) in one pass, sorting
// each parameter by what came before it. For def f(a, b=1, /, c=2, *, d, e=3, **k) the result is
// posonlyargs [a, b], args [c], defaults [1, 2], kwonlyargs [d, e], kw_defaults [nullptr, 3] and
// kwarg k.
Arguments* Parser::parameters(TokenKind closing, bool lambda) {
  const std::uint32_t start = tok().start;
  std::vector<Arg*> regular;
  std::vector<Expr*> defaults;
  std::vector<Arg*> kwonly;
  std::vector<Expr*> kw_defaults;
  std::size_t posonly = 0;
  bool slash = false;
  bool star = false;
  // Set by the first positional default and never cleared, so it reaches across '/': def f(a=1, /,
  // b) fails on b.
  bool seen_default = false;
  Arg* vararg = nullptr;
  Arg* kwarg = nullptr;
  // Tracks the end of the last piece consumed, so the range stops before `closing` and any
  // trailing comma.
  std::uint32_t end = start;
  while (!at(closing)) {
    const Token t = tok();
    if (at(TokenKind::Slash)) {
      if (kwarg) return fail_here("arguments cannot follow var-keyword argument");
      if (slash) return fail_here("/ may appear only once");
      if (star) return fail_here("/ must be ahead of *");
      if (regular.empty()) return fail_here("at least one argument must precede /");
      require(8, t.start, t.end, "positional-only parameters");
      slash = true;
      // Everything read so far becomes positional-only; later positional names go to args.
      posonly = regular.size();
      end = t.end;
      advance();
    } else if (at(TokenKind::Star)) {
      if (kwarg) return fail_here("arguments cannot follow var-keyword argument");
      if (star) return fail_here("* argument may appear only once");
      star = true;
      end = t.end;
      advance();
      // A bare '*' must be followed by a comma. '*' just before `closing` fails here, and '*,'
      // with no keyword-only parameter after it fails after the loop.
      if (at(TokenKind::Name)) {
        vararg = parameter(lambda, true);
        if (!vararg) return nullptr;
        if (at(TokenKind::Equal)) return fail_here("var-positional argument cannot have default value");
        end = vararg->range.end;
      } else if (!at(TokenKind::Comma)) {
        return fail_here("named arguments must follow bare *");
      }
    } else if (at(TokenKind::DoubleStar)) {
      if (kwarg) return fail_here("arguments cannot follow var-keyword argument");
      advance();
      if (!at(TokenKind::Name)) return fail_expected("parameter name");
      kwarg = parameter(lambda, false);
      if (!kwarg) return nullptr;
      if (at(TokenKind::Equal)) return fail_here("var-keyword argument cannot have default value");
      end = kwarg->range.end;
    } else if (at(TokenKind::Name)) {
      if (kwarg) return fail_here("arguments cannot follow var-keyword argument");
      Arg* p = parameter(lambda, false);
      if (!p) return nullptr;
      end = p->range.end;
      Expr* value = nullptr;
      if (at(TokenKind::Equal)) {
        advance();
        value = expression();
        if (!value) return nullptr;
        end = value->outer.end;
      }
      if (star) {
        kwonly.push_back(p);
        kw_defaults.push_back(value);
      } else {
        if (value) {
          seen_default = true;
          // defaults holds only the values given. Because of the seen_default rule, they line up
          // with the last parameters of posonlyargs followed by args.
          defaults.push_back(value);
        } else if (seen_default) {
          return fail(p->range.start, p->range.end, "parameter without a default follows parameter with a default");
        }
        regular.push_back(p);
      }
    } else if (at(TokenKind::LPar) && !lambda) {
      // Only def gets this message. In a lambda, '(' falls to the generic syntax error.
      return fail_here("Function parameters cannot be parenthesized");
    } else {
      return fail_syntax();
    }
    if (at(closing)) break;
    if (!at(TokenKind::Comma)) {
      // An Error token fails with an empty message at its position instead of the generic syntax
      // error.
      if (at(TokenKind::Error)) return fail_here("");
      return fail_syntax();
    }
    // After the comma the loop condition may see `closing`, so a trailing comma is accepted.
    advance();
  }
  if (star && !vararg && kwonly.empty()) return fail(start, end, "named arguments must follow bare *");
  Arguments* a = arena_.make<Arguments>();
  a->posonlyargs = copy_list(arena_, regular, 0, posonly);
  a->args = copy_list(arena_, regular, posonly, regular.size());
  a->vararg = vararg;
  a->kwonlyargs = copy_list(arena_, kwonly, 0, kwonly.size());
  a->kw_defaults = copy_list(arena_, kw_defaults, 0, kw_defaults.size());
  a->kwarg = kwarg;
  a->defaults = copy_list(arena_, defaults, 0, defaults.size());
  a->range = Range{start, end};
  return a;
}

// Parses a list such as [T, *Ts, **P] starting at '['. Each TypeParam goes onto the scratch stack
// above `from`, and take moves them into `out` only after ']'. On any failure `out` is untouched
// and false is returned.
bool Parser::type_params(List<TypeParam*>& out) {
  const Token open = tok();
  // require is given minor version 12 and the span of the '[' token.
  require(12, open.start, open.end, "type parameter lists");
  // When the Nest guard tests false, the parse stops with '[' unconsumed.
  Nest nest(*this, open.start);
  if (!nest) return false;
  advance();
  if (at(TokenKind::RSqb)) {
    fail_expected("type parameter");
    return false;
  }
  const std::size_t from = mark();
  for (;;) {
    const Token t = tok();
    TypeParam* p = arena_.make<TypeParam>();
    // TypeVarTuple and ParamSpec take no bound but may take a default. For *Ts the default is read
    // with star_expression, so *Ts = *tuple[int] parses.
    if (at(TokenKind::Star) || at(TokenKind::DoubleStar)) {
      const bool tuple = at(TokenKind::Star);
      p->kind = tuple ? TypeParamKind::TypeVarTuple : TypeParamKind::ParamSpec;
      advance();
      if (!at(TokenKind::Name)) {
        fail_expected("type parameter name");
        return false;
      }
      p->name = identifier(tok());
      p->range = Range{t.start, tok().end};
      advance();
      if (at(TokenKind::Colon)) {
        fail_here(tuple ? "cannot use bound with TypeVarTuple" : "cannot use bound with ParamSpec");
        return false;
      }
      if (at(TokenKind::Equal)) {
        const Token eq = tok();
        advance();
        Expr* value = tuple ? star_expression() : expression();
        if (!value) return false;
        // Defaults of either form go to require with minor version 13, spanning from '=' to the
        // default's end.
        require(13, eq.start, value->outer.end, "type parameter defaults");
        p->default_value = value;
        p->range.end = value->outer.end;
      }
    } else if (at(TokenKind::Name)) {
      p->kind = TypeParamKind::TypeVar;
      p->name = identifier(t);
      p->range = Range{t.start, t.end};
      advance();
      // Only a plain TypeVar takes a bound, as in T: int. Its range then runs from the name to the
      // bound's end.
      if (eat(TokenKind::Colon)) {
        Expr* bound = expression();
        if (!bound) return false;
        p->bound = bound;
        p->range.end = bound->outer.end;
      }
      if (at(TokenKind::Equal)) {
        const Token eq = tok();
        advance();
        Expr* value = expression();
        if (!value) return false;
        require(13, eq.start, value->outer.end, "type parameter defaults");
        p->default_value = value;
        p->range.end = value->outer.end;
      }
    } else {
      fail_expected("type parameter");
      return false;
    }
    push(p);
    if (!eat(TokenKind::Comma)) break;
    // A comma followed by ']' ends the list, so [T,] is accepted.
    if (at(TokenKind::RSqb)) break;
  }
  if (!at(TokenKind::RSqb)) {
    // An Error token sets failed_ without a new message, unlike the other failures here.
    if (at(TokenKind::Error)) {
      failed_ = true;
    } else {
      fail_expected("']'");
    }
    return false;
  }
  advance();
  out = take<TypeParam>(from);
  return true;
}

}  // namespace vorlen::python_parser::detail
