// UTF-8 decoding that replaces every invalid sequence with U+FFFD.
#include "memory/engine/helpers/text/lossy_utf8.hpp"

#include <cstddef>

namespace vorlen::memory::engine {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed sequence at `at`, or 0 with `consumed` set to the
// length of the maximal ill-formed subpart (at least 1).
std::size_t sequence_length(std::string_view bytes, std::size_t at, std::size_t& consumed) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(at);
  consumed = 1;
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  // The range the second byte must fall in; bytes after the second always use 0x80 to 0xBF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // Raising the low bound rejects overlong encodings; lowering the high bound after 0xED rejects
    // surrogate code points.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    // After 0xF4 a second byte above 0x8F would encode past U+10FFFF.
    if (lead == 0xF4) high = 0x8F;
  } else {
    // Lone continuation bytes 0x80 to 0xBF, 0xC0, 0xC1 and 0xF5 to 0xFF start no sequence and
    // consume one byte.
    return 0;
  }
  for (std::size_t k = 1; k < length; ++k) {
    // A sequence cut off by the end of input is ill-formed; consumed keeps the valid prefix, so it
    // becomes one replacement.
    if (at + k >= bytes.size()) return 0;
    const unsigned char next = byte(at + k);
    const unsigned char lo = k == 1 ? low : 0x80;
    const unsigned char hi = k == 1 ? high : 0xBF;
    if (next < lo || next > hi) return 0;
    // For E2 82 41 the check passes at k = 1, making consumed 2, then fails on 41, so E2 82
    // becomes one replacement and 41 is read next.
    consumed = k + 1;
  }
  return length;
}

}  // namespace

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  // Only a hint: every invalid byte yields three output bytes, so the output can grow past this.
  out.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t consumed = 0;
    const std::size_t length = sequence_length(bytes, at, consumed);
    if (length != 0) {
      out.append(bytes.substr(at, length));
      at += length;
    } else {
      out.append(kReplacement);
      at += consumed;
    }
  }
  return out;
}

}  // namespace vorlen::memory::engine
