// Assignment, deletion and loop targets: checked on the parsed expression, contexts set.
#include "python_parser/helpers/parser.hpp"

namespace vorlen::python_parser::detail {

// Gives the noun used in "cannot assign to" and "cannot delete" messages. Constants are split into
// None, True, False, ellipsis and "literal", and any other kind falls back to "expression".
const char* Parser::expression_name(const Expr* e) const {
  switch (e->kind) {
    case ExprKind::Attribute: return "attribute";
    case ExprKind::Subscript: return "subscript";
    case ExprKind::Starred: return "starred";
    case ExprKind::Name: return "name";
    case ExprKind::List: return "list";
    case ExprKind::Tuple: return "tuple";
    case ExprKind::Lambda: return "lambda";
    case ExprKind::Call: return "function call";
    case ExprKind::BoolOp:
    case ExprKind::BinOp:
    case ExprKind::UnaryOp: return "expression";
    case ExprKind::GeneratorExp: return "generator expression";
    case ExprKind::Yield:
    case ExprKind::YieldFrom: return "yield expression";
    case ExprKind::Await: return "await expression";
    case ExprKind::ListComp: return "list comprehension";
    case ExprKind::SetComp: return "set comprehension";
    case ExprKind::DictComp: return "dict comprehension";
    case ExprKind::Dict: return "dict literal";
    case ExprKind::Set: return "set display";
    case ExprKind::JoinedStr:
    case ExprKind::FormattedValue:
    case ExprKind::TemplateStr:
    case ExprKind::Interpolation: return "f-string expression";
    case ExprKind::Constant: {
      const auto* c = e->as<Constant>();
      if (c->value_kind == ConstantKind::None) return "None";
      if (c->value_kind == ConstantKind::True) return "True";
      if (c->value_kind == ConstantKind::False) return "False";
      if (c->value_kind == ConstantKind::Ellipsis) return "ellipsis";
      return "literal";
    }
    case ExprKind::Compare: return "comparison";
    case ExprKind::IfExp: return "conditional expression";
    case ExprKind::NamedExpr: return "named expression";
    case ExprKind::Slice: return "slice";
  }
  return "expression";
}

// Walks the target tree, setting each valid node's context to Store or Del. It stops at the first
// node that cannot be a target in this mode and records an error naming it.
bool Parser::validate_target(Expr* root, TargetMode mode) {
  const ExprContext ctx = mode == TargetMode::Del ? ExprContext::Del : ExprContext::Store;
  // Explicit stack: nested tuples and lists are walked without recursion.
  Expr* stack_buffer[16];
  // Holds items pushed once the 16 fixed slots are full.
  std::vector<Expr*> overflow;
  std::size_t top = 0;
  auto push_item = [&](Expr* e) {
    if (top < std::size(stack_buffer)) {
      stack_buffer[top++] = e;
    } else {
      overflow.push_back(e);
    }
  };
  // The overflow fills only while the fixed slots are full, so popping it first keeps strict
  // last-in, first-out order. That order decides which invalid node is reported first.
  auto pop_item = [&]() -> Expr* {
    if (!overflow.empty()) {
      Expr* e = overflow.back();
      overflow.pop_back();
      return e;
    }
    return stack_buffer[--top];
  };
  push_item(root);
  while (top > 0 || !overflow.empty()) {
    Expr* e = pop_item();
    switch (e->kind) {
      case ExprKind::Name:
        // Binding checks apply to assignment only; deletion skips them.
        if (mode != TargetMode::Del && !bindable(e->as<Name>()->id, e->range)) return false;
        e->ctx = ctx;
        continue;
      case ExprKind::Attribute:
        if (mode != TargetMode::Del && !bindable(e->as<Attribute>()->attr.name, e->range)) return false;
        e->ctx = ctx;
        continue;
      case ExprKind::Subscript:
        e->ctx = ctx;
        continue;
      case ExprKind::Starred:
        // Old parsers also took starred deletion targets.
        if (mode == TargetMode::Single || (mode == TargetMode::Del && version_.at_least(9))) break;
        e->ctx = ctx;
        // The starred value is pushed so the inner target is checked too.
        push_item(e->as<Starred>()->value);
        continue;
      case ExprKind::Tuple:
        // In Single mode only names, attributes and subscripts are valid; tuples and lists fall
        // through to the error.
        if (mode == TargetMode::Single) break;
        e->ctx = ctx;
        for (Expr* x : e->as<Tuple>()->elts) push_item(x);
        continue;
      case ExprKind::List:
        if (mode == TargetMode::Single) break;
        e->ctx = ctx;
        for (Expr* x : e->as<ListExpr>()->elts) push_item(x);
        continue;
      default:
        break;
    }
    // Reached by `break`. For example, `f() = 1` gives "cannot assign to function call".
    const char* verb = mode == TargetMode::Del ? "cannot delete " : "cannot assign to ";
    fail(e->range.start, e->range.end, std::string(verb) + expression_name(e));
    return false;
  }
  return true;
}

Expr* Parser::star_target() {
  if (at(TokenKind::Star)) {
    const std::uint32_t start = tok().start;
    Nest nest(*this, start);
    if (!nest) return nullptr;
    advance();
    // A second '*' right after the first is rejected, so `* *a` fails.
    if (at(TokenKind::Star)) return fail_syntax();
    Expr* inner = star_target();
    if (!inner) return nullptr;
    Starred* s = make_expr<Starred>(Range{start, inner->outer.end});
    s->value = inner;
    s->ctx = ExprContext::Store;
    return s;
  }
  // Any other target is parsed as a primary and then checked in Star mode.
  Expr* e = primary();
  if (!e) return nullptr;
  if (!validate_target(e, TargetMode::Star)) return nullptr;
  return e;
}

Expr* Parser::star_targets() {
  Expr* first = star_target();
  if (!first || !at(TokenKind::Comma)) return first;
  const std::size_t from = mark();
  push(first);
  std::uint32_t end = first->outer.end;
  while (at(TokenKind::Comma)) {
    end = tok().end;
    advance();
    const TokenKind k = kind();
    // A comma followed by a token that cannot start a target ends the list. The trailing comma
    // then stays inside the tuple's range: `a, b,` gives a two-element tuple ending after the last
    // comma.
    if (k != TokenKind::Name && k != TokenKind::LPar && k != TokenKind::LSqb && k != TokenKind::Star &&
        k != TokenKind::Number && k != TokenKind::String && k != TokenKind::FStringStart &&
        k != TokenKind::LBrace && k != TokenKind::KwNone && k != TokenKind::KwTrue && k != TokenKind::KwFalse &&
        k != TokenKind::Ellipsis && k != TokenKind::TStringStart) {
      break;
    }
    Expr* e = star_target();
    if (!e) return nullptr;
    push(e);
    end = e->outer.end;
  }
  // The tuple is unparenthesised, and its context is set to Store because its elements were
  // already validated.
  Expr* t = tuple_from(from, first->outer.start, end, false);
  t->ctx = ExprContext::Store;
  return t;
}

Expr* Parser::del_target() {
  // Only targets before 3.9 take this path. On later versions a leading '*' goes to primary().
  if (at(TokenKind::Star) && !version_.at_least(9)) {
    // 3.7 and 3.8 read `del *a` as a starred target.
    const std::uint32_t start = tok().start;
    Nest nest(*this, start);
    if (!nest) return nullptr;
    advance();
    Expr* inner = bitwise_or();
    if (!inner) return nullptr;
    Starred* s = make_expr<Starred>(Range{start, inner->outer.end});
    s->value = inner;
    // In Del mode before 3.9, validate_target accepts the Starred node and then checks its value.
    if (!validate_target(s, TargetMode::Del)) return nullptr;
    return s;
  }
  Expr* e = primary();
  if (!e) return nullptr;
  if (!validate_target(e, TargetMode::Del)) return nullptr;
  return e;
}

}  // namespace vorlen::python_parser::detail
