// Scanning a Git configuration text for its include paths, character by character as Git's own reader does.
#include "memory/tracking/helpers/config_includes.hpp"

#include <optional>

namespace vorlen::memory::tracking {
namespace {

// Git's character classes are ASCII only; its blanks leave out '\v' and '\f'.
bool is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_key_char(int c) { return is_alpha(c) || (c >= '0' && c <= '9') || c == '-'; }
char folded(int c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c); }

// The characters as Git's reader hands them out: "\r\n" as '\n', and past the
// end a '\n' with the end flag set.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  int next() {
    if (at_ >= text_.size()) {
      end_ = true;
      return '\n';
    }
    const char c = text_[at_++];
    if (c == '\r' && at_ < text_.size() && text_[at_] == '\n') {
      ++at_;
      return '\n';
    }
    return static_cast<unsigned char>(c);
  }
  bool at_end() const { return end_; }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
  bool end_ = false;
};

// After "[name" and a blank: ` "subsection"]`, with '\' taking the next character literally.
bool read_subsection(Reader& in, int c, std::string& base) {
  do {
    if (c == '\n') return false;
    c = in.next();
  } while (is_space(c));
  if (c != '"') return false;
  base += '.';
  for (;;) {
    c = in.next();
    if (c == '\n') return false;
    if (c == '"') break;
    if (c == '\\') {
      c = in.next();
      if (c == '\n') return false;
    }
    base += static_cast<char>(c);
  }
  return in.next() == ']';
}

// After '[': the section name folded, with its subsection as written; nothing
// for a malformed header.
std::optional<std::string> read_section(Reader& in) {
  std::string base;
  for (;;) {
    const int c = in.next();
    if (in.at_end()) return std::nullopt;
    if (c == ']') break;
    if (is_space(c)) {
      if (!read_subsection(in, c, base)) return std::nullopt;
      break;
    }
    if (!is_key_char(c) && c != '.') return std::nullopt;
    base += folded(c);
  }
  if (base.empty()) return std::nullopt;
  return base;
}

// After '=': the value up to the end of its line, or nothing for an open quote
// or an unknown escape. Blanks before it and after its last character are
// dropped; a quoted or escaped character always counts.
std::optional<std::string> read_value(Reader& in) {
  std::string value;
  std::size_t kept = 0;
  bool quoted = false;
  bool comment = false;
  for (;;) {
    int c = in.next();
    if (c == '\n') {
      if (quoted) return std::nullopt;
      value.resize(kept);
      return value;
    }
    if (comment) continue;
    if (is_space(c) && !quoted) {
      if (!value.empty()) value += static_cast<char>(c);
      continue;
    }
    if (!quoted && (c == ';' || c == '#')) {
      comment = true;
      continue;
    }
    kept = value.size();
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (c == '\\') {
      c = in.next();
      switch (c) {
        case '\n':
          continue;  // a continued line
        case 't':
          c = '\t';
          break;
        case 'b':
          c = '\b';
          break;
        case 'n':
          c = '\n';
          break;
        case '\\':
        case '"':
          break;
        default:
          return std::nullopt;
      }
    }
    value += static_cast<char>(c);
    kept = value.size();
  }
}

bool names_include_path(const std::string& key) {
  constexpr std::string_view kConditional = "includeif.";
  constexpr std::string_view kPath = ".path";
  if (key == "include.path") return true;
  // "includeif.<condition>.path": a condition, even an empty one, must be there.
  return key.size() >= kConditional.size() + kPath.size() && key.starts_with(kConditional) && key.ends_with(kPath);
}

}  // namespace

std::vector<std::string> config_include_paths(std::string_view text) {
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  std::vector<std::string> paths;
  if (text.starts_with(kBom)) {
    text.remove_prefix(kBom.size());
  } else if (text.starts_with(kBom.front())) {
    return paths;  // Git refuses a partial byte-order mark
  }
  Reader in(text);
  std::string section;  // "name." or "name.subsection.", empty before the first header
  bool comment = false;
  for (;;) {
    int c = in.next();
    if (c == '\n') {
      if (in.at_end()) return paths;
      comment = false;
      continue;
    }
    if (comment || is_space(c)) continue;
    if (c == '#' || c == ';') {
      comment = true;
      continue;
    }
    if (c == '[') {
      auto base = read_section(in);
      if (!base) return paths;
      section = std::move(*base) + ".";
      continue;
    }
    if (!is_alpha(c)) return paths;

    std::string key = section;
    key += folded(c);
    for (;;) {
      c = in.next();
      if (in.at_end() || !is_key_char(c)) break;
      key += folded(c);
    }
    while (c == ' ' || c == '\t') c = in.next();
    if (c == '\n') continue;  // no value: a boolean, which names no file
    if (c != '=') return paths;
    auto value = read_value(in);
    if (!value) return paths;
    if (!value->empty() && names_include_path(key)) paths.push_back(std::move(*value));
  }
}

}  // namespace vorlen::memory::tracking
