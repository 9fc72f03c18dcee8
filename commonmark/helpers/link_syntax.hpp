// Scanners for the parts of links and definitions: labels, destinations, titles, autolinks, raw HTML, entities.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vorlen::commonmark::helpers {

inline constexpr std::size_t npos = static_cast<std::size_t>(-1);

// `[label]` at `pos` (which holds `[`): the offset just after `]`, or npos. The label has at
// most 999 characters, no unescaped bracket and (when `require_nonblank`) at least one
// non-whitespace character.
std::size_t scan_link_label(std::string_view s, std::size_t pos, bool require_nonblank = true);

// A link destination at `pos`: the offset after it, or npos. Sets the raw destination (the
// part inside angle brackets for the bracketed form). `allow_empty` admits a missing plain
// destination (inline links).
std::size_t scan_link_destination(std::string_view s, std::size_t pos, std::string_view* raw);

// A link title at `pos` (which holds `"`, `'` or `(`): the offset after it, or npos; sets
// the raw title without its delimiters.
std::size_t scan_link_title(std::string_view s, std::size_t pos, std::string_view* raw);

// Skips spaces, tabs and at most one line ending; returns the new offset.
std::size_t skip_spaces_and_one_newline(std::string_view s, std::size_t pos);

// An entity or numeric character reference at `pos` (which holds `&`): its length, or 0;
// appends its text to `out` when found.
std::size_t scan_entity(std::string_view s, std::size_t pos, std::string& out);

// Appends `raw` with backslash escapes and entity references resolved.
void append_unescaped(std::string& out, std::string_view raw);

// Autolinks at `pos` (which holds `<`): the length including the angle brackets, or 0.
std::size_t scan_autolink_uri(std::string_view s, std::size_t pos);
std::size_t scan_autolink_email(std::string_view s, std::size_t pos);

// Remembers, per paragraph, which closing sequences no longer occur, so that unclosed
// comments, processing instructions, declarations and CDATA sections are scanned once.
struct HtmlScanMemo {
  std::size_t no_comment_end_after = npos;
  std::size_t no_pi_end_after = npos;
  std::size_t no_decl_end_after = npos;
  std::size_t no_cdata_end_after = npos;
};

// Inline raw HTML at `pos` (which holds `<`): its length, or 0.
std::size_t scan_inline_html(std::string_view s, std::size_t pos, HtmlScanMemo& memo);

// HTML block start conditions 1 to 7 on a line (from its first non-blank byte); 0 for none.
// Condition 7 only when `allow_seven`.
int scan_html_block_start(std::string_view line, std::size_t pos, bool allow_seven);
// Whether the line holds the end condition of an HTML block of type 1 to 5.
bool html_block_ends(int type, std::string_view line);

}  // namespace vorlen::commonmark::helpers
