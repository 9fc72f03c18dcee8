// Literal arguments and the exact value of integer literal texts.
#include "facts/facts/helpers/rule_authoring/literals.hpp"

#include <optional>
#include <string>

namespace vorlen::facts {

namespace {
// A byte of the form 10xxxxxx is a UTF-8 continuation byte, so an offset there would split a
// character; the end of the source always counts as a boundary.
bool on_character_boundary(std::string_view source, std::uint32_t offset) {
  if (offset == source.size()) return true;
  return (static_cast<unsigned char>(source[offset]) & 0xC0) != 0x80;
}

// Gives nothing for an inverted range, a range past the source, or either end falling inside a
// character.
std::optional<std::string> source_text(const pp::Range& range, std::string_view source) {
  if (range.start > range.end || range.end > source.size()) return std::nullopt;
  if (!on_character_boundary(source, range.start) || !on_character_boundary(source, range.end)) return std::nullopt;
  return std::string(source.substr(range.start, range.end - range.start));
}

// The row's index stays 0 here; literal_arguments sets it to the argument's position.
std::optional<LiteralArgumentRow> literal_argument(const pp::Expr& argument, std::string_view source) {
  if (argument.kind != pp::ExprKind::Constant) return std::nullopt;
  const auto* constant = argument.as<pp::Constant>();
  switch (constant->value_kind) {
    case pp::ConstantKind::Str: {
      // A string carries both its spelling cut from the source and the constant's text; a range
      // that cannot be cut drops the argument.
      auto text = source_text(constant->range, source);
      if (!text) return std::nullopt;
      return LiteralArgumentRow{"string", StringSource{std::move(*text), std::string(constant->text)}, 0};
    }
    case pp::ConstantKind::Bytes:
      return LiteralArgumentRow{"bytes", BytesValue{std::string(constant->text)}, 0};
    case pp::ConstantKind::Int:
      // to_string gives the decimal rendering of int_value, so a literal spelled `0x10` yields
      // "16".
      return LiteralArgumentRow{"integer", IntegerText{std::to_string(constant->int_value)}, 0};
    case pp::ConstantKind::BigInt:
      // BigInt keeps the literal's own text, which integer_magnitude can read at any length.
      return LiteralArgumentRow{"integer", IntegerText{std::string(constant->text)}, 0};
    case pp::ConstantKind::Float:
      return LiteralArgumentRow{"float", FloatValue{constant->float_value}, 0};
    case pp::ConstantKind::Complex:
      // Only the imaginary part is stored and the real part is zero, as for a literal like `2j`.
      return LiteralArgumentRow{"complex", ComplexValue{0.0, constant->float_value}, 0};
    case pp::ConstantKind::True: return LiteralArgumentRow{"boolean", BooleanValue{true}, 0};
    case pp::ConstantKind::False: return LiteralArgumentRow{"boolean", BooleanValue{false}, 0};
    case pp::ConstantKind::None: return LiteralArgumentRow{"none", NoValue{}, 0};
    case pp::ConstantKind::Ellipsis: return LiteralArgumentRow{"ellipsis", NoValue{}, 0};
  }
  // Reached only for a value kind the switch does not list.
  return std::nullopt;
}

// Returns -1 for anything that is not a hexadecimal digit; callers skip such characters as
// underscores.
int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Bases that are powers of two: the bits of each digit, from the last digit up.
std::vector<std::uint8_t> power_of_two_magnitude(std::string_view digits, unsigned bits_per_digit) {
  std::vector<std::uint8_t> bytes;
  std::uint32_t pending = 0;
  unsigned pending_bits = 0;
  // Example: "1_2F" read from the end: F and then 2 fill one byte 0x2F, the underscore is skipped,
  // and 1 is left for the final byte, giving [0x2F, 0x01], which is 303.
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    const int value = digit_value(*it);
    if (value < 0) continue;  // an underscore
    pending |= static_cast<std::uint32_t>(value) << pending_bits;
    pending_bits += bits_per_digit;
    // Octal digits of three bits straddle byte edges, so leftover bits stay in pending and start
    // the next byte.
    while (pending_bits >= 8) {
      bytes.push_back(static_cast<std::uint8_t>(pending & 0xFF));
      pending >>= 8;
      pending_bits -= 8;
    }
  }
  // With no digits at all, bytes stays empty here and integer_magnitude supplies the single zero
  // byte.
  if (pending_bits > 0) bytes.push_back(static_cast<std::uint8_t>(pending));
  return bytes;
}

// Decimal digits in groups of nine, folded into 32-bit limbs (least significant first).
std::vector<std::uint8_t> decimal_magnitude(std::string_view digits) {
  std::vector<std::uint32_t> limbs;
  std::uint32_t group = 0;
  std::uint32_t scale = 1;
  // Multiplies the number so far by scale and adds group, carrying across limbs; a group of at
  // most nine digits keeps scale below 2^30, so each 64-bit product stays far below overflow.
  const auto fold = [&] {
    std::uint64_t carry = group;
    for (auto& limb : limbs) {
      const std::uint64_t product = static_cast<std::uint64_t>(limb) * scale + carry;
      limb = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) limbs.push_back(static_cast<std::uint32_t>(carry));
    group = 0;
    scale = 1;
  };
  for (char c : digits) {
    if (c < '0' || c > '9') continue;  // an underscore
    group = group * 10 + static_cast<std::uint32_t>(c - '0');
    scale *= 10;
    // Example: "4294967296" folds "429496729" into one limb; the last digit then folds with scale
    // 10, and 429496729*10+6 = 2^32 gives limbs [0, 1].
    if (scale == 1'000'000'000) fold();
  }
  // Folds a partial last group; scale is still 1 only when no digit followed the previous fold.
  if (scale > 1) fold();
  std::vector<std::uint8_t> bytes;
  bytes.reserve(limbs.size() * 4);
  // Each limb gives four bytes, least significant first, so the result's length is a multiple of
  // four.
  for (std::uint32_t limb : limbs) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(limb >> shift));
  }
  return bytes;
}
}  // namespace

std::vector<LiteralArgumentRow> literal_arguments(const pp::List<pp::Expr*>& arguments, std::string_view source) {
  std::vector<LiteralArgumentRow> rows;
  // The index counts every argument, literal or not, so in f(x, 1) the literal's row has index 1.
  for (std::uint32_t i = 0; i < arguments.size(); ++i) {
    auto row = literal_argument(*arguments[i], source);
    if (!row) continue;
    row->index = i;
    rows.push_back(std::move(*row));
  }
  return rows;
}

std::vector<std::uint8_t> integer_magnitude(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  if (text.size() >= 2 && text[0] == '0') {
    // OR-ing 0x20 lowercases an ASCII letter, so 0X and 0x both match; digits already have that
    // bit and never match x, o or b.
    const char base = static_cast<char>(text[1] | 0x20);
    if (base == 'x') bytes = power_of_two_magnitude(text.substr(2), 4);
    if (base == 'o') bytes = power_of_two_magnitude(text.substr(2), 3);
    if (base == 'b') bytes = power_of_two_magnitude(text.substr(2), 1);
    if (base == 'x' || base == 'o' || base == 'b') {
      if (bytes.empty()) bytes.push_back(0);
      return bytes;
    }
  }
  // Any other text, including "0" or "00", is read as decimal.
  bytes = decimal_magnitude(text);
  if (bytes.empty()) bytes.push_back(0);
  return bytes;
}

}  // namespace vorlen::facts
