// Component splitting, joining and validity checks for path texts.
#include "facts/snapshot/helpers/path_components.hpp"

#include <cstdint>

namespace vorlen::facts::snapshot {

std::vector<std::string_view> path_components(std::string_view path) {
  std::vector<std::string_view> components;
  std::size_t i = 0;
  // The root is kept as a one-character view into path, and all further leading separators are
  // skipped, so "//a" gives "/", "a". Every view points into the caller's text, which must outlive
  // the result.
  if (!path.empty() && path.front() == '/') {
    components.emplace_back(path.substr(0, 1));
    while (i < path.size() && path[i] == '/') ++i;
  }
  // first stays true only in a relative path, until its first non-empty name, so only a leading
  // "." survives. ".//./a" gives ".", "a", while "/./a" gives "/", "a".
  bool first = components.empty();
  while (i < path.size()) {
    std::size_t end = path.find('/', i);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view name = path.substr(i, end - i);
    if (!name.empty() && (name != "." || first)) components.push_back(name);
    if (!name.empty()) first = false;
    i = end;
    while (i < path.size() && path[i] == '/') ++i;
  }
  return components;
}

std::string join_path(std::string_view base, std::string_view name) {
  // An absolute name ignores base entirely.
  if (!name.empty() && name.front() == '/') return std::string(name);
  if (base.empty()) return std::string(name);
  std::string joined;
  joined.reserve(base.size() + 1 + name.size());
  joined.append(base);
  // A separator is added only when base lacks one. "/" and "x" give "/x", "a/" and "" give "a/",
  // and "a" and "" also give "a/".
  if (joined.back() != '/') joined.push_back('/');
  joined.append(name);
  return joined;
}

bool has_nul(std::string_view path) { return path.find('\0') != std::string_view::npos; }

bool is_valid_utf8(std::string_view text) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    const std::uint8_t lead = *p;
    if (lead < 0x80) {
      ++p;
      continue;
    }
    std::size_t length = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    // Leads from 0x80 to 0xC1, and leads above 0xF4, fall to the final else. Continuation bytes
    // cannot start a sequence, and 0xC0 or 0xC1 could only begin overlong forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;   // overlong
      if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;   // overlong
      if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
      return false;
    }
    // The length check comes before p[1] is read, so a sequence cut off at the end fails without
    // reading past it. Only the second byte has narrowed bounds: E0 80 80 fails because 0x80 is
    // below 0xA0.
    if (static_cast<std::size_t>(end - p) < length) return false;
    if (p[1] < low || p[1] > high) return false;
    for (std::size_t k = 2; k < length; ++k) {
      if (p[k] < 0x80 || p[k] > 0xBF) return false;
    }
    p += length;
  }
  return true;
}

}  // namespace vorlen::facts::snapshot
