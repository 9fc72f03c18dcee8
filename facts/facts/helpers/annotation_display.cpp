// The annotation renderer: one pass over an explicit stack of pending pieces.
#include "facts/facts/helpers/annotation_display.hpp"

#include <charconv>
#include <cmath>
#include <vector>

namespace vorlen::facts {
namespace {

namespace pp = ::vorlen::python_parser;
using pp::ExprKind;

// A piece still to be written: an expression at a minimum precedence, or fixed text.
struct Piece {
  // run treats a null expression as fixed text and reads text only in that case, so each piece
  // uses exactly one of the two.
  const pp::Expr* expression = nullptr;
  // This is the lowest operator precedence allowed to appear here without parentheses; only BinOp
  // pieces read it.
  int minimum = 0;
  std::string_view text;
};

// A higher precedence binds more tightly: 1 for `|` up to 7 for `**`.
struct Operator {
  std::string_view text;
  int precedence;
};

// The levels follow Python's binary operators from loosest to tightest: | ^ & (1-3), shifts (4), +
// - (5), * @ / % // (6), ** (7).
Operator operator_of(pp::Operator op) {
  switch (op) {
    case pp::Operator::Add: return {"+", 5};
    case pp::Operator::Sub: return {"-", 5};
    case pp::Operator::Mult: return {"*", 6};
    case pp::Operator::MatMult: return {"@", 6};
    case pp::Operator::Div: return {"/", 6};
    case pp::Operator::Mod: return {"%", 6};
    case pp::Operator::FloorDiv: return {"//", 6};
    case pp::Operator::Pow: return {"**", 7};
    case pp::Operator::LShift: return {"<<", 4};
    case pp::Operator::RShift: return {">>", 4};
    case pp::Operator::BitOr: return {"|", 1};
    case pp::Operator::BitXor: return {"^", 2};
    case pp::Operator::BitAnd: return {"&", 3};
  }
  return {"", 0};
}

// The value of an attribute or subscript, and the function of a call.
bool is_primary(const pp::Expr& expression) {
  // Only these kinds may stand before ".", "[" or "(" without parentheses. run gives up on
  // anything else instead of adding parentheses, so `(a + b).c` has no display.
  switch (expression.kind) {
    case ExprKind::Name:
    case ExprKind::Attribute:
    case ExprKind::Subscript:
    case ExprKind::Call: return true;
    default: return false;
  }
}

// Pieces are pushed in reverse so that they come off the stack in writing order.
class Pending {
 public:
  // Holds a reference to the caller's vector, so it must not outlive it; run and elements_view
  // both build it over a local stack.
  explicit Pending(std::vector<Piece>& stack) : stack_(stack) {}
  void text(std::string_view text) { stack_.push_back({nullptr, 0, text}); }
  void expression(const pp::Expr* expression, int minimum = 0) { stack_.push_back({expression, minimum, {}}); }
  // The items separated by ", ", pushed last to first.
  template <typename Push>
  void joined(std::uint32_t count, Push&& push) {
    // i counts down, so item count-1 is pushed first and item 0 ends on top. With count 3 the
    // pushes are item2, ", ", item1, ", ", item0, and they pop as "item0, item1, item2". A count
    // of 0 pushes nothing.
    for (std::uint32_t i = count; i-- > 0;) {
      push(i);
      if (i > 0) text(", ");
    }
  }
  void elements(std::span<pp::Expr* const> elements) {
    // The "," is pushed before the single element, so it pops after it and gives "x,". Two or more
    // elements get no trailing comma.
    if (elements.size() == 1) text(",");
    joined(static_cast<std::uint32_t>(elements.size()), [&](std::uint32_t i) { expression(elements[i]); });
  }

 private:
  std::vector<Piece>& stack_;
};

std::span<pp::Expr* const> items(const pp::List<pp::Expr*>& list) { return {list.begin(), list.size()}; }

// Writes a constant; false when it is not written back.
bool write_constant(const pp::Constant& constant, std::string& out) {
  switch (constant.value_kind) {
    case pp::ConstantKind::None: out += "None"; return true;
    case pp::ConstantKind::True: out += "True"; return true;
    case pp::ConstantKind::False: out += "False"; return true;
    case pp::ConstantKind::Ellipsis: out += "..."; return true;
    case pp::ConstantKind::Int: out += std::to_string(constant.int_value); return true;
    // Big integers are copied from the literal's own text, not converted.
    case pp::ConstantKind::BigInt: out += constant.text; return true;
    case pp::ConstantKind::Float: {
      auto text = decimal_display(constant.float_value);
      if (!text) return false;
      out += *text;
      // Fixed-format to_chars writes 3.0 as "3", so ".0" is added to give "3.0", as Python's repr
      // does.
      if (text->find('.') == std::string::npos) out += ".0";
      return true;
    }
    case pp::ConstantKind::Complex: {
      // Complex values get no ".0", so 3j is written as "3j".
      auto text = decimal_display(constant.float_value);
      if (!text) return false;
      out += *text;
      out += 'j';
      return true;
    }
    case pp::ConstantKind::Str: {
      auto text = string_display(constant.text);
      if (!text) return false;
      out += *text;
      return true;
    }
    // Bytes are never written, so any annotation that contains a bytes literal has no display at
    // all.
    case pp::ConstantKind::Bytes: return false;
  }
  return false;
}

// Pops one piece at a time. Text goes straight to out; an expression either appends a name or
// constant, or pushes its parts back in reverse. Any unsupported node returns nullopt at once,
// drops the partial text and leaves the stack non-empty, so each caller uses a fresh local vector.
std::optional<std::string> run(std::vector<Piece>& stack) {
  std::string out;
  Pending pending(stack);
  while (!stack.empty()) {
    // The piece is copied before pop_back because the pushes below reuse that slot and may
    // reallocate the vector.
    const Piece piece = stack.back();
    stack.pop_back();
    if (piece.expression == nullptr) {
      out += piece.text;
      continue;
    }
    const pp::Expr& expression = *piece.expression;
    switch (expression.kind) {
      case ExprKind::Name: out += expression.as<pp::Name>()->id; break;
      case ExprKind::Attribute: {
        const auto* attribute = expression.as<pp::Attribute>();
        // For `a.b.c`, the value `a.b` is primary, so the pushes are "c", "." and then `a.b`,
        // which expands in turn.
        if (!is_primary(*attribute->value)) return std::nullopt;
        pending.text(attribute->attr.name);
        pending.text(".");
        pending.expression(attribute->value);
        break;
      }
      case ExprKind::Subscript: {
        const auto* subscript = expression.as<pp::Subscript>();
        if (!is_primary(*subscript->value)) return std::nullopt;
        pending.text("]");
        const pp::Expr* slice = subscript->slice;
        // A non-empty tuple slice is written without parentheses: X[int, str] stays "X[int, str]",
        // a one-element tuple gives "X[int,]", and an empty tuple falls to the Tuple case as
        // "X[()]".
        if (slice->kind == ExprKind::Tuple && slice->as<pp::Tuple>()->elts.size() > 0) {
          pending.elements(items(slice->as<pp::Tuple>()->elts));
        } else {
          pending.expression(slice);
        }
        pending.text("[");
        pending.expression(subscript->value);
        break;
      }
      case ExprKind::Call: {
        const auto* call = expression.as<pp::Call>();
        if (!is_primary(*call->func)) return std::nullopt;
        pending.text(")");
        const std::uint32_t positional = call->args.size();
        // Index i covers positional arguments first, then keywords[i - positional]. A keyword
        // value is pushed before "=" and the name, so they pop as name, "=", value; a keyword with
        // no name becomes "**value". For example, f(a, k=1) is written "f(a, k=1)".
        pending.joined(positional + call->keywords.size(), [&](std::uint32_t i) {
          if (i < positional) {
            pending.expression(call->args[i]);
            return;
          }
          const pp::Keyword* keyword = call->keywords[i - positional];
          pending.expression(keyword->value);
          if (keyword->arg.present()) {
            pending.text("=");
            pending.text(keyword->arg.name);
          } else {
            pending.text("**");
          }
        });
        pending.text("(");
        pending.expression(call->func);
        break;
      }
      case ExprKind::Starred:
        // The value is pushed first so that "*" pops before it, giving "*Ts".
        pending.expression(expression.as<pp::Starred>()->value);
        pending.text("*");
        break;
      case ExprKind::List: {
        const auto& elements = expression.as<pp::ListExpr>()->elts;
        pending.text("]");
        // A list uses joined directly, so one element gives "[x]" with no trailing comma, unlike a
        // tuple.
        pending.joined(elements.size(), [&](std::uint32_t i) { pending.expression(elements[i]); });
        pending.text("[");
        break;
      }
      case ExprKind::Tuple: {
        const auto& elements = expression.as<pp::Tuple>()->elts;
        pending.text(")");
        // A tuple outside a subscript always gets parentheses: "(x,)" for one element, "()" for
        // none.
        pending.elements(items(elements));
        pending.text("(");
        break;
      }
      case ExprKind::BinOp: {
        const auto* binary = expression.as<pp::BinOp>();
        const Operator op = operator_of(binary->op);
        // Example: in (a | b) * c, the left side of * gets minimum 6, and | has 1 < 6, so it is
        // wrapped as "(a | b) * c". The right operand gets precedence + 1, so a - (b - c) keeps
        // its parentheses while (a - b) - c does not.
        const bool wrap = op.precedence < piece.minimum;
        // A power on the left of a power keeps its parentheses, so the text
        // reads back as the same tree.
        const int left_minimum = binary->op == pp::Operator::Pow ? op.precedence + 1 : op.precedence;
        if (wrap) pending.text(")");
        // For ** the right side also gets 8, so a ** (b ** c) keeps its parentheses as well.
        pending.expression(binary->right, op.precedence + 1);
        pending.text(" ");
        pending.text(op.text);
        pending.text(" ");
        pending.expression(binary->left, left_minimum);
        if (wrap) pending.text("(");
        break;
      }
      case ExprKind::Constant:
        // write_constant appends straight to out; when it returns false, that partial text is
        // discarded with everything else.
        if (!write_constant(*expression.as<pp::Constant>(), out)) return std::nullopt;
        break;
      // Any other kind, unary minus among them, leaves the whole expression without a display; -1
      // has none.
      default: return std::nullopt;
    }
  }
  return out;
}

}  // namespace

// Precedences run from 1 to 7, so a minimum_precedence of 0 never wraps the top-level operator.
std::optional<std::string> render(const pp::Expr& expression, int minimum_precedence) {
  std::vector<Piece> stack;
  stack.push_back({&expression, minimum_precedence, {}});
  return run(stack);
}

// No brackets are added: [a, b] gives "a, b", a single element gives "a,", and an empty span gives
// "".
std::optional<std::string> elements_view(std::span<pp::Expr* const> elements) {
  std::vector<Piece> stack;
  Pending(stack).elements(elements);
  return run(stack);
}

std::optional<std::string> string_display(std::string_view value) {
  // Double quotes are chosen only when the value has an apostrophe and no double quote: it's
  // becomes "it's". A value holding both kinds of quote uses apostrophes and escapes each one.
  const bool has_apostrophe = value.find('\'') != std::string_view::npos;
  const bool has_double = value.find('"') != std::string_view::npos;
  const char quote = has_apostrophe && !has_double ? '"' : '\'';
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(value.size() + 2);
  out += quote;
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    // A single byte above 0x7F makes the whole result nullopt, so non-ASCII text never gets a
    // display.
    if (byte > 0x7F) return std::nullopt;
    switch (c) {
      case '\t': out += "\\t"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\\': out += "\\\\"; continue;
      default: break;
    }
    // Only the chosen quote character is escaped; the other quote character passes through as is.
    if (c == quote) {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += c;
    }
  }
  out += quote;
  return out;
}

std::optional<std::string> decimal_display(double value) {
  // NaN and the infinities have no display.
  if (!std::isfinite(value)) return std::nullopt;
  const double magnitude = std::fabs(value);
  // This is the range in which Python's repr uses no exponent. Zero passes, including -0.0,
  // because fabs maps it to 0.
  if (magnitude != 0.0 && (magnitude < 0.0001 || magnitude >= 1e16)) return std::nullopt;
  // Below 1e16 and at least 0.0001 the fixed form has at most 16 integer and
  // about 20 fraction digits.
  char buffer[64];
  // Fixed format with no precision writes the shortest digits that read back to the same double:
  // 0.1 gives "0.1" and 2.0 gives "2".
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (written.ec != std::errc()) return std::nullopt;
  return std::string(buffer, written.ptr);
}

}  // namespace vorlen::facts
