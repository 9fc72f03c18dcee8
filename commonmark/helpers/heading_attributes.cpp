// Recognises and removes a heading's trailing attribute block.
#include "commonmark/helpers/heading_attributes.hpp"

#include "commonmark/helpers/chars.hpp"

namespace vorlen::commonmark::helpers {
namespace {

bool is_item_char(char c) { return !is_ascii_whitespace(c) && c != '{' && c != '}'; }

// Accepts space-separated items: #id (a later one replaces the id), .class (classes joined by
// single spaces) and key=value, whose key and value are checked but not stored.
bool parse_items(std::string_view inner, HeadingAttributes* out) {
  HeadingAttributes result;
  std::size_t i = 0;
  std::size_t items = 0;
  const std::size_t n = inner.size();
  while (true) {
    while (i < n && is_space_or_tab(inner[i])) ++i;
    if (i >= n) break;
    char c = inner[i];
    if (c == '#' || c == '.') {
      std::size_t start = ++i;
      while (i < n && is_item_char(inner[i])) ++i;
      if (i == start) return false;
      std::string_view word = inner.substr(start, i - start);
      if (c == '#') {
        result.id.assign(word);
      } else {
        if (!result.classes.empty()) result.classes.push_back(' ');
        result.classes.append(word);
      }
    } else if (is_ascii_alpha(c) || c == '_' || c == ':') {
      while (i < n && (is_ascii_alnum(inner[i]) || inner[i] == '_' || inner[i] == ':' ||
                       inner[i] == '.' || inner[i] == '-'))
        ++i;
      if (i >= n || inner[i] != '=') return false;
      ++i;
      if (i < n && (inner[i] == '"' || inner[i] == '\'')) {
        // A quoted value runs to the matching quote and may contain spaces.
        std::size_t close = inner.find(inner[i], i + 1);
        if (close == std::string_view::npos) return false;
        i = close + 1;
      } else {
        std::size_t start = i;
        while (i < n && is_item_char(inner[i]) && inner[i] != '"' && inner[i] != '\'') ++i;
        if (i == start) return false;
      }
    } else {
      return false;
    }
    // Each item must end at a space, a tab or the end of the block.
    if (i < n && !is_space_or_tab(inner[i])) return false;
    ++items;
  }
  // Empty braces are not attributes; out is written only on success.
  if (items == 0) return false;
  *out = std::move(result);
  return true;
}

}  // namespace

std::size_t strip_heading_attributes(std::string_view content, bool atx, HeadingAttributes* out) {
  // The return value is the length of content to keep; content.size() means there is no attribute
  // block.
  if (content.empty() || content.back() != '}') return content.size();
  std::size_t open = content.rfind('{');
  if (open == std::string_view::npos) return content.size();
  // The last opening brace must start the content or follow a space or tab.
  if (open > 0 && !is_space_or_tab(content[open - 1])) return content.size();
  std::string_view inner = content.substr(open + 1, content.size() - open - 2);
  // The attribute block must lie on one line.
  if (inner.find('\n') != std::string_view::npos) return content.size();
  if (!parse_items(inner, out)) return content.size();
  std::size_t keep = open;
  while (keep > 0 && is_space_or_tab(content[keep - 1])) --keep;
  // For ATX, a closing run of # before the attributes is trimmed too if it starts the content or
  // follows a space or tab: "Title ## {#x}" keeps 5 bytes, "Title".
  if (atx) {
    std::size_t hashes = keep;
    while (hashes > 0 && content[hashes - 1] == '#') --hashes;
    if (hashes < keep && (hashes == 0 || is_space_or_tab(content[hashes - 1]))) {
      keep = hashes;
      while (keep > 0 && is_space_or_tab(content[keep - 1])) --keep;
    }
  }
  return keep;
}

}  // namespace vorlen::commonmark::helpers
