// Scanners shared by the block and inline parsers for labels, destinations, titles, autolinks and raw HTML.
#include "commonmark/helpers/link_syntax.hpp"

#include <algorithm>
#include <array>

#include "commonmark/helpers/chars.hpp"
#include "commonmark/helpers/entities.hpp"

namespace vorlen::commonmark::helpers {
namespace {

// True only for a backslash followed by ASCII punctuation, so a backslash at the last byte or
// before a letter stays literal and callers advance by one byte; the i + 1 check keeps the
// lookahead inside s.
bool is_escapable_at(std::string_view s, std::size_t i) {
  return s[i] == '\\' && i + 1 < s.size() && is_ascii_punctuation(s[i + 1]);
}

// Only the text is lowered, so `word` must already be lowercase to match.
bool starts_with_ci(std::string_view s, std::size_t pos, std::string_view word) {
  // Subtracting min(pos, size) gives the bytes left without underflow when pos is past the end.
  if (s.size() - std::min(pos, s.size()) < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (ascii_lower(s[pos + i]) != word[i]) return false;
  return true;
}

// `memo` holds the smallest start from which `what` was found absent, and any later start searches
// a suffix of that range, so it must fail too and returns npos without scanning. Example: a search
// for "-->" from 10 fails and sets memo to 10, and a later call from 25 returns at once. The same
// memo must only be used with the same s.
std::size_t find_from(std::string_view s, std::size_t from, std::string_view what,
                      std::size_t& memo) {
  if (memo != npos && from >= memo) return npos;
  std::size_t found = s.find(what, from);
  // min keeps the earliest failing start, which covers the widest suffix.
  if (found == npos) memo = std::min(memo, from);
  return found;
}

bool is_tag_whitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Tag name at `pos`: offset after it or npos.
std::size_t scan_tag_name(std::string_view s, std::size_t pos) {
  if (pos >= s.size() || !is_ascii_alpha(s[pos])) return npos;
  std::size_t i = pos + 1;
  while (i < s.size() && (is_ascii_alnum(s[i]) || s[i] == '-')) ++i;
  return i;
}

// An open tag starting at `<`: offset after `>` or npos.
std::size_t scan_open_tag(std::string_view s, std::size_t pos) {
  // `pos` holds `<`, so the name begins one byte later.
  std::size_t i = scan_tag_name(s, pos + 1);
  if (i == npos) return npos;
  const std::size_t n = s.size();
  // Each round skips whitespace, then either ends the tag at `>` or `/>` or reads one attribute.
  while (true) {
    std::size_t ws = i;
    while (ws < n && is_tag_whitespace(s[ws])) ++ws;
    if (ws >= n) return npos;
    if (s[ws] == '>') return ws + 1;
    if (s[ws] == '/') return (ws + 1 < n && s[ws + 1] == '>') ? ws + 2 : npos;
    // No whitespace since the name or the previous attribute rejects the tag, e.g. `<a b="1"c>`
    // fails at c.
    if (ws == i) return npos;  // an attribute needs whitespace before it
    char c = s[ws];
    if (!(is_ascii_alpha(c) || c == '_' || c == ':')) return npos;
    std::size_t j = ws + 1;
    while (j < n && (is_ascii_alnum(s[j]) || s[j] == '_' || s[j] == '.' || s[j] == ':' || s[j] == '-'))
      ++j;
    // The optional value part.
    std::size_t k = j;
    while (k < n && is_tag_whitespace(s[k])) ++k;
    // Whitespace before `=` is only looked past through k; without `=`, j stays at the name's end
    // so that whitespace serves as the separator for the next attribute.
    if (k < n && s[k] == '=') {
      ++k;
      while (k < n && is_tag_whitespace(s[k])) ++k;
      if (k >= n) return npos;
      if (s[k] == '"' || s[k] == '\'') {
        // A quoted value ends at the first matching quote and may contain `>` and line endings.
        std::size_t close = s.find(s[k], k + 1);
        if (close == npos) return npos;
        j = close + 1;
      } else {
        std::size_t v = k;
        while (v < n && !is_tag_whitespace(s[v]) && s[v] != '"' && s[v] != '\'' && s[v] != '=' &&
               s[v] != '<' && s[v] != '>' && s[v] != '`')
          ++v;
        // An empty unquoted value such as `<a b=>` rejects the tag.
        if (v == k) return npos;
        j = v;
      }
    }
    i = j;
  }
}

// `pos` holds `<` and pos + 1 holds `/`, so the name starts at pos + 2; a closing tag allows only
// whitespace before `>`.
std::size_t scan_closing_tag(std::string_view s, std::size_t pos) {
  std::size_t i = scan_tag_name(s, pos + 2);
  if (i == npos) return npos;
  while (i < s.size() && is_tag_whitespace(s[i])) ++i;
  return (i < s.size() && s[i] == '>') ? i + 1 : npos;
}

// Lowercase names for block start condition 6, searched linearly after the candidate name is
// lowered; the array size must equal the entry count.
constexpr std::array<std::string_view, 62> kBlockTags{
    "address",  "article", "aside",    "base",     "basefont", "blockquote", "body",
    "caption",  "center",  "col",      "colgroup", "dd",       "details",    "dialog",
    "dir",      "div",     "dl",       "dt",       "fieldset", "figcaption", "figure",
    "footer",   "form",    "frame",    "frameset", "h1",       "h2",         "h3",
    "h4",       "h5",      "h6",       "head",     "header",   "hr",         "html",
    "iframe",   "legend",  "li",       "link",     "main",     "menu",       "menuitem",
    "nav",      "noframes", "ol",      "optgroup", "option",   "p",          "param",
    "search",   "section", "summary",  "table",    "tbody",    "td",         "tfoot",
    "th",       "thead",   "title",    "tr",       "track",    "ul"};

}  // namespace

// Counts characters, not bytes: UTF-8 continuation bytes (10xxxxxx) are not counted, so a two-byte
// letter counts once, while an escape pair counts two. An unescaped `[` fails, so nested brackets
// never form a label, though `\[` passes through the escape branch.
std::size_t scan_link_label(std::string_view s, std::size_t pos, bool require_nonblank) {
  std::size_t i = pos + 1;
  std::size_t chars = 0;
  bool nonblank = false;
  while (i < s.size()) {
    char c = s[i];
    if (c == ']') {
      // With require_nonblank, both `[]` and `[ \n]` give npos because no non-whitespace byte set
      // nonblank.
      return ((nonblank || !require_nonblank) && chars <= 999) ? i + 1 : npos;
    }
    if (c == '[') return npos;
    if (is_escapable_at(s, i)) {
      nonblank = true;
      chars += 2;
      i += 2;
    } else {
      if (!(c == ' ' || c == '\t' || c == '\n' || c == '\r')) nonblank = true;
      if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++chars;
      ++i;
    }
    // Stops at once past the limit instead of scanning the rest of a long text.
    if (chars > 999) return npos;
  }
  return npos;
}

// Bracketed form: ends at the first unescaped `>`, may not hold `<` or a line ending, and `<>`
// gives an empty raw. Plain form: runs until space, a control byte or an unmatched `)`, with
// escaped parentheses not counted. raw is written only on success.
std::size_t scan_link_destination(std::string_view s, std::size_t pos, std::string_view* raw) {
  const std::size_t n = s.size();
  if (pos >= n) return npos;
  if (s[pos] == '<') {
    std::size_t i = pos + 1;
    while (i < n) {
      char c = s[i];
      if (c == '>') {
        *raw = s.substr(pos + 1, i - pos - 1);
        return i + 1;
      }
      if (c == '<' || c == '\n' || c == '\r') return npos;
      i += is_escapable_at(s, i) ? 2 : 1;
    }
    return npos;
  }
  std::size_t i = pos;
  int depth = 0;
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (is_escapable_at(s, i)) {
      i += 2;
    } else if (c == '(') {
      // Nesting deeper than 32 fails the whole destination rather than ending it there.
      if (++depth > 32) return npos;
      ++i;
    } else if (c == ')') {
      // An unmatched `)` ends the destination and is left for the caller.
      if (depth == 0) break;
      --depth;
      ++i;
    } else if (c <= 0x20 || c == 0x7F) {
      break;
    } else {
      ++i;
    }
  }
  // A plain destination must be non-empty and balanced, so `a(b` fails.
  if (i == pos || depth != 0) return npos;
  *raw = s.substr(pos, i - pos);
  return i;
}

// Quotes close with the same quote, `(` with `)`; only the parenthesised form rejects an unescaped
// opening delimiter inside, and any other byte, line endings included, is taken.
std::size_t scan_link_title(std::string_view s, std::size_t pos, std::string_view* raw) {
  if (pos >= s.size()) return npos;
  char open = s[pos];
  char close = open == '(' ? ')' : open;
  if (open != '"' && open != '\'' && open != '(') return npos;
  std::size_t i = pos + 1;
  while (i < s.size()) {
    char c = s[i];
    if (is_escapable_at(s, i)) {
      i += 2;
    } else if (c == close) {
      *raw = s.substr(pos + 1, i - pos - 1);
      return i + 1;
    } else if (open == '(' && c == '(') {
      return npos;
    } else {
      ++i;
    }
  }
  return npos;
}

// `\r\n`, a lone `\r` and a lone `\n` each count as one line ending; e.g. "  \r\n  x" from 0
// returns 6.
std::size_t skip_spaces_and_one_newline(std::string_view s, std::size_t pos) {
  while (pos < s.size() && is_space_or_tab(s[pos])) ++pos;
  if (pos < s.size() && s[pos] == '\r') ++pos;
  if (pos < s.size() && s[pos] == '\n') ++pos;
  while (pos < s.size() && is_space_or_tab(s[pos])) ++pos;
  return pos;
}

// Numeric references take at most 7 decimal or 6 hex digits, which keeps the value within uint32;
// the digit loop stops at that limit and a `;` must follow at once, so an eighth digit fails.
// Names take at most 32 alphanumerics and must be known to lookup_entity. `out` is untouched on
// failure.
std::size_t scan_entity(std::string_view s, std::size_t pos, std::string& out) {
  const std::size_t n = s.size();
  std::size_t i = pos + 1;
  if (i < n && s[i] == '#') {
    ++i;
    bool hex = i < n && (s[i] == 'x' || s[i] == 'X');
    if (hex) ++i;
    std::size_t digits_start = i;
    std::uint32_t value = 0;
    std::size_t max_digits = hex ? 6 : 7;
    while (i < n && (hex ? is_ascii_hex(s[i]) : is_ascii_digit(s[i])) &&
           i - digits_start < max_digits) {
      char c = s[i];
      std::uint32_t d = is_ascii_digit(c) ? c - '0' : (ascii_lower(c) - 'a' + 10);
      value = value * (hex ? 16 : 10) + d;
      ++i;
    }
    // `&#;` and `&#x;` fail for lack of digits.
    if (i == digits_start || i >= n || s[i] != ';') return 0;
    char32_t cp = value;
    // Zero, surrogates and values past U+10FFFF become U+FFFD.
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    append_utf8(out, cp);
    // The length counts `&` through `;`; e.g. "&#x41;" at 0 returns 6.
    return i + 1 - pos;
  }
  std::size_t name_start = i;
  while (i < n && is_ascii_alnum(s[i]) && i - name_start < 32) ++i;
  if (i == name_start || i >= n || s[i] != ';') return 0;
  auto text = lookup_entity(s.substr(name_start, i - name_start));
  if (!text) return 0;
  out.append(*text);
  return i + 1 - pos;
}

// A failed reference copies `&` and resumes at the next byte, so "&foo" passes through unchanged.
void append_unescaped(std::string& out, std::string_view raw) {
  std::size_t i = 0;
  while (i < raw.size()) {
    char c = raw[i];
    if (is_escapable_at(raw, i)) {
      out.push_back(raw[i + 1]);
      i += 2;
    } else if (c == '&') {
      std::size_t length = scan_entity(raw, i, out);
      if (length == 0) {
        out.push_back('&');
        ++i;
      } else {
        i += length;
      }
    } else if (c == '\0') {
      // A NUL byte becomes the UTF-8 bytes of U+FFFD.
      out.append("\xEF\xBF\xBD");
      ++i;
    } else {
      out.push_back(c);
      ++i;
    }
  }
}

// Scheme: a letter then letters, digits, `+`, `.` or `-`, 2 to 32 bytes in all, then `:`; after it
// any bytes but `<`, space, controls or DEL up to `>`. E.g. "<a:b>" fails on its one-letter
// scheme, "<ab:c>" returns 6.
std::size_t scan_autolink_uri(std::string_view s, std::size_t pos) {
  const std::size_t n = s.size();
  std::size_t i = pos + 1;
  if (i >= n || !is_ascii_alpha(s[i])) return 0;
  std::size_t scheme_start = i;
  ++i;
  while (i < n && (is_ascii_alnum(s[i]) || s[i] == '+' || s[i] == '.' || s[i] == '-')) ++i;
  std::size_t scheme_length = i - scheme_start;
  if (scheme_length < 2 || scheme_length > 32 || i >= n || s[i] != ':') return 0;
  ++i;
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '>') return i + 1 - pos;
    if (c == '<' || c <= 0x20 || c == 0x7F) return 0;
    ++i;
  }
  return 0;
}

// After `@`, dot-separated labels each start alphanumeric, hold at most 63 bytes and do not end in
// `-`.
std::size_t scan_autolink_email(std::string_view s, std::size_t pos) {
  static constexpr std::string_view kLocal = ".!#$%&'*+/=?^_`{|}~-";
  const std::size_t n = s.size();
  std::size_t i = pos + 1;
  std::size_t local_start = i;
  while (i < n && (is_ascii_alnum(s[i]) || kLocal.find(s[i]) != std::string_view::npos)) ++i;
  if (i == local_start || i >= n || s[i] != '@') return 0;
  ++i;
  while (true) {
    std::size_t label_start = i;
    if (i >= n || !is_ascii_alnum(s[i])) return 0;
    while (i < n && (is_ascii_alnum(s[i]) || s[i] == '-') && i - label_start < 63) ++i;
    // At least one byte was taken above, so i - 1 lies inside the label.
    if (s[i - 1] == '-') return 0;
    if (i < n && s[i] == '.') {
      ++i;
      continue;
    }
    if (i < n && s[i] == '>') return i + 1 - pos;
    return 0;
  }
}

// Chooses the construct by the byte after `<`; memo must belong to this same s, since it only
// records misses.
std::size_t scan_inline_html(std::string_view s, std::size_t pos, HtmlScanMemo& memo) {
  const std::size_t n = s.size();
  if (pos + 1 >= n) return 0;
  char c = s[pos + 1];
  std::size_t end = npos;
  if (c == '/') {
    end = scan_closing_tag(s, pos);
  } else if (c == '?') {
    std::size_t found = find_from(s, pos + 2, "?>", memo.no_pi_end_after);
    if (found != npos) end = found + 2;
  } else if (c == '!') {
    if (s.compare(pos, 4, "<!--") == 0) {
      // `<!-->` and `<!--->` are complete comments on their own.
      if (s.compare(pos, 5, "<!-->") == 0) return 5;
      if (s.compare(pos, 6, "<!--->") == 0) return 6;
      std::size_t found = find_from(s, pos + 4, "-->", memo.no_comment_end_after);
      if (found != npos) end = found + 3;
    } else if (s.compare(pos, 9, "<![CDATA[") == 0) {
      std::size_t found = find_from(s, pos + 9, "]]>", memo.no_cdata_end_after);
      if (found != npos) end = found + 3;
    } else if (pos + 2 < n && is_ascii_alpha(s[pos + 2])) {
      // A declaration is `<!` plus a letter and ends at the first `>`.
      std::size_t found = find_from(s, pos + 3, ">", memo.no_decl_end_after);
      if (found != npos) end = found + 1;
    }
  } else {
    end = scan_open_tag(s, pos);
  }
  return end == npos ? 0 : end - pos;
}

// Returns the CommonMark start condition number; conditions are tried in order 1, 2, 3, 5, 4, 6,
// 7, so a line meeting several gets the first one tried.
int scan_html_block_start(std::string_view line, std::size_t pos, bool allow_seven) {
  const std::size_t n = line.size();
  if (pos >= n || line[pos] != '<') return 0;
  // A name ends at the line end, a space, a tab or `>`, and for condition 6 also at `/>`.
  auto ends_word = [&](std::size_t i, bool allow_self_close) {
    if (i >= n) return true;
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '>') return true;
    return allow_self_close && c == '/' && i + 1 < n && line[i + 1] == '>';
  };
  for (std::string_view tag : {"pre", "script", "style", "textarea"}) {
    if (starts_with_ci(line, pos + 1, tag) && ends_word(pos + 1 + tag.size(), false)) return 1;
  }
  if (line.compare(pos, 4, "<!--") == 0) return 2;
  if (line.compare(pos, 2, "<?") == 0) return 3;
  if (line.compare(pos, 9, "<![CDATA[") == 0) return 5;
  if (pos + 2 < n && line[pos + 1] == '!' && is_ascii_alpha(line[pos + 2])) return 4;
  std::size_t name = pos + 1;
  if (name < n && line[name] == '/') ++name;
  std::size_t name_end = name;
  while (name_end < n && is_ascii_alnum(line[name_end])) ++name_end;
  // Names longer than 10 bytes cannot be in kBlockTags, whose longest entries have 10.
  if (name_end > name && name_end - name <= 10) {
    std::string lower;
    for (std::size_t i = name; i < name_end; ++i) lower.push_back(ascii_lower(line[i]));
    if (std::find(kBlockTags.begin(), kBlockTags.end(), lower) != kBlockTags.end() &&
        ends_word(name_end, true))
      return 6;
  }
  // Without allow_seven only conditions 1 to 6 are reported.
  if (!allow_seven) return 0;
  bool closing = pos + 1 < n && line[pos + 1] == '/';
  std::size_t end = closing ? scan_closing_tag(line, pos) : scan_open_tag(line, pos);
  if (end == npos) return 0;
  std::size_t tag_start = pos + (closing ? 2 : 1);
  std::size_t tag_end = scan_tag_name(line, tag_start);
  std::string lower;
  for (std::size_t i = tag_start; i < tag_end; ++i) lower.push_back(ascii_lower(line[i]));
  // The condition 1 names never give condition 7.
  if (lower == "pre" || lower == "script" || lower == "style" || lower == "textarea") return 0;
  while (end < n && is_space_or_tab(line[end])) ++end;
  // For condition 7 the tag must be followed only by spaces or tabs to the end of the line.
  return end == n ? 7 : 0;
}

// Type 1 matches case-insensitively on a lowered copy, types 2 to 5 by exact substring; every
// other type, 6 and 7 included, gets false.
bool html_block_ends(int type, std::string_view line) {
  switch (type) {
    case 1: {
      std::string lower;
      lower.reserve(line.size());
      for (char c : line) lower.push_back(ascii_lower(c));
      return lower.find("</pre>") != npos || lower.find("</script>") != npos ||
             lower.find("</style>") != npos || lower.find("</textarea>") != npos;
    }
    case 2:
      return line.find("-->") != npos;
    case 3:
      return line.find("?>") != npos;
    case 4:
      return line.find('>') != npos;
    case 5:
      return line.find("]]>") != npos;
    default:
      return false;
  }
}

}  // namespace vorlen::commonmark::helpers
