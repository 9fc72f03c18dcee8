// Link label normalisation, ASCII directly and anything else through ICU's full case folding.
#include "commonmark/helpers/labels.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <vector>

#include "commonmark/helpers/chars.hpp"

namespace vorlen::commonmark::helpers {
namespace {

// Converts UTF-8 to UTF-16, with U+FFFD in place of invalid bytes, then applies ICU's full default
// case folding and converts back. Any ICU failure returns the input unchanged. Buffers are sized
// for the worst case, since folding can turn one unit into several.
std::string fold_unicode(std::string_view text) {
  std::vector<UChar> utf16(text.size() * 2 + 4);
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(utf16.data(), static_cast<int32_t>(utf16.size()), &length, text.data(),
                       static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) return std::string(text);
  std::vector<UChar> folded(static_cast<std::size_t>(length) * 3 + 4);
  status = U_ZERO_ERROR;
  int32_t folded_length = u_strFoldCase(folded.data(), static_cast<int32_t>(folded.size()),
                                        utf16.data(), length, U_FOLD_CASE_DEFAULT, &status);
  if (U_FAILURE(status)) return std::string(text);
  std::string out(static_cast<std::size_t>(folded_length) * 3 + 4, '\0');
  int32_t out_length = 0;
  status = U_ZERO_ERROR;
  u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &out_length, folded.data(),
              folded_length, &status);
  if (U_FAILURE(status)) return std::string(text);
  out.resize(static_cast<std::size_t>(out_length));
  return out;
}

}  // namespace

std::string normalize_label(std::string_view label) {
  std::string collapsed;
  collapsed.reserve(label.size());
  bool pending_space = false;
  bool ascii = true;
  for (char c : label) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      // Runs of whitespace become one space, emitted only before the next visible byte. Leading
      // and trailing whitespace therefore vanish: "  Foo \n BAR " becomes "foo bar".
      pending_space = !collapsed.empty();
      continue;
    }
    if (pending_space) collapsed.push_back(' ');
    pending_space = false;
    if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
    collapsed.push_back(ascii_lower(c));
  }
  // When every byte is ASCII, ascii_lower alone is the whole fold; any byte from 0x80 up sends the
  // collapsed string through ICU.
  if (ascii) return collapsed;
  return fold_unicode(collapsed);
}

}  // namespace vorlen::commonmark::helpers
