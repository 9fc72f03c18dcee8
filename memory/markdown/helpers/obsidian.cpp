// A byte mask over the regions where nothing is recognised, then one scan each for wikilinks, bare URLs and tags.
#include "memory/markdown/helpers/obsidian.hpp"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "memory/markdown/helpers/unicode.hpp"

namespace vorlen::memory::markdown::obsidian {
namespace {

using commonmark::EventKind;
using commonmark::Tag;

class Mask {
 public:
  explicit Mask(std::size_t size) : bits_(size, 0) {}
  void set(std::uint64_t start, std::uint64_t end) {
    end = std::min<std::uint64_t>(end, bits_.size());
    if (start < end) std::memset(bits_.data() + start, 1, end - start);
  }
  bool operator[](std::size_t at) const { return bits_[at] != 0; }
  // The first masked position at or after `from`, or the size when there is none.
  std::size_t next(std::size_t from) const {
    if (from >= bits_.size()) return bits_.size();
    const void* found = std::memchr(bits_.data() + from, 1, bits_.size() - from);
    return found == nullptr ? bits_.size() : static_cast<std::size_t>(static_cast<const char*>(found) - bits_.data());
  }

 private:
  std::vector<char> bits_;
};

// A line's content without its trailing carriage returns and line feeds.
std::string_view line_content(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

// The line that starts at `from`: up to and including its line feed.
std::string_view line_at(std::string_view text, std::size_t from) {
  const std::size_t feed = text.find('\n', from);
  return text.substr(from, feed == std::string_view::npos ? std::string_view::npos : feed + 1 - from);
}

void mask_front_matter(std::string_view text, Mask& mask) {
  const std::string_view first = line_at(text, 0);
  if (line_content(first) != "---" || first.size() >= text.size()) return;
  for (std::size_t from = first.size(); from < text.size();) {
    const std::string_view line = line_at(text, from);
    const std::string_view content = line_content(line);
    if (content == "---" || content == "...") {
      mask.set(0, from + line.size());
      return;
    }
    from += line.size();
  }
}

void mask_comments(std::string_view text, Mask& mask) {
  for (std::size_t at = 0; at + 1 < text.size();) {
    if (mask[at] || text[at] != '%' || text[at + 1] != '%') {
      ++at;
      continue;
    }
    std::size_t close = std::string_view::npos;
    for (std::size_t k = at + 2; k + 1 < text.size(); ++k) {
      if (!mask[k] && text[k] == '%' && text[k + 1] == '%') {
        close = k;
        break;
      }
    }
    const std::size_t end = close == std::string_view::npos ? text.size() : close + 2;
    mask.set(at, end);
    at = end;
  }
}

bool previous_character_is(std::string_view text, std::size_t at, std::string_view extra) {
  if (at == 0) return false;
  const unicode::Decoded d = unicode::decode_before(text, at);
  if (!d.valid) return false;
  if (d.code_point < 0x80 && extra.find(static_cast<char>(d.code_point)) != std::string_view::npos) return true;
  return unicode::is_alphanumeric(d.code_point);
}

void scan_wikilinks(std::string_view text, const LineIndex& lines, Mask& mask, std::vector<MarkdownLink>& out) {
  // Where the last failed search for "]]" was stopped (a line break, a masked
  // byte or the end). A later opening whose content starts at or before it
  // would search the same bytes and stop there too, so it fails at once;
  // without this, a long line of "[" takes quadratic time.
  std::size_t stopped_at = 0;
  bool stopped = false;
  std::size_t i = 0;
  while (i + 1 < text.size()) {
    std::size_t content_start = 0;
    LinkSyntaxKind kind = LinkSyntaxKind::Wikilink;
    if (text[i] == '!' && i + 2 < text.size() && text[i + 1] == '[' && text[i + 2] == '[') {
      kind = LinkSyntaxKind::Embed;
      content_start = i + 3;
    } else if (text[i] == '[' && text[i + 1] == '[') {
      content_start = i + 2;
    }
    if (content_start == 0 || mask[i] || text.size() - content_start < 2) {
      ++i;
      continue;
    }
    if (stopped && content_start <= stopped_at) {
      ++i;
      continue;
    }
    std::size_t close = std::string_view::npos;
    std::size_t k = content_start;
    for (; k < text.size(); ++k) {
      if (text[k] == ']' && k + 1 < text.size() && text[k + 1] == ']') {
        close = k;
        break;
      }
      if (text[k] == '\n' || text[k] == '\r' || mask[k]) break;
    }
    if (close == std::string_view::npos) {
      stopped = true;
      stopped_at = k;
      ++i;
      continue;
    }
    const std::size_t end = close + 2;
    const std::string_view content = unicode::trim(text.substr(content_start, close - content_start));
    std::string_view target_part = content;
    std::optional<std::string> alias;
    if (const std::size_t bar = content.find('|'); bar != std::string_view::npos) {
      target_part = unicode::trim(content.substr(0, bar));
      const std::string_view a = unicode::trim(content.substr(bar + 1));
      if (!a.empty()) alias = std::string(a);
    }
    std::string_view target = target_part;
    std::optional<std::string> fragment;
    if (const std::size_t hash = target_part.find('#'); hash != std::string_view::npos) {
      target = unicode::trim(target_part.substr(0, hash));
      const std::string_view f = unicode::trim(target_part.substr(hash + 1));
      if (!f.empty()) fragment = std::string(f);
    }
    if (!target.empty() || fragment) {
      MarkdownLink link;
      link.syntax_kind = kind;
      link.target = std::string(target);
      link.alias = alias;
      link.display_text = std::move(alias);
      link.heading_fragment = std::move(fragment);
      link.raw_source = std::string(text.substr(i, end - i));
      link.source_line = lines.line_number(i);
      set_span(link, lines.source_range(i, end));
      out.push_back(std::move(link));
      mask.set(i, end);
    }
    i = end;
  }
}

bool ends_url(char32_t c) {
  switch (c) {
    case '"':
    case '\'':
    case ')':
    case '<':
    case '>':
    case ']':
    case '}':
      return true;
    default:
      return unicode::is_white_space(c);
  }
}

void scan_urls(std::string_view text, const LineIndex& lines, const Mask& mask, std::vector<MarkdownLink>& out) {
  // Several URLs can start inside one run of text without a terminator, and
  // all of them end where the run does; the run's end, its end without
  // trailing punctuation and the next masked byte are found once per run,
  // so the scan stays linear.
  std::size_t run_start = 0;
  std::size_t run_end = 0;
  std::size_t run_trimmed = 0;
  bool have_run = false;
  std::size_t next_masked = 0;
  bool have_masked = false;
  // "h" is ASCII, so every place it appears is a character position.
  for (std::size_t p = text.find("http"); p != std::string_view::npos; p = text.find("http", p + 1)) {
    if (text.size() - p < 7 || mask[p]) continue;
    const std::string_view at = text.substr(p);
    if (!(at.starts_with("https://") || at.starts_with("http://"))) continue;
    if (previous_character_is(text, p, "-/_")) continue;
    if (!have_run || p >= run_end || p < run_start) {
      std::size_t end = p;
      while (end < text.size()) {
        const unicode::Decoded d = unicode::decode(text, end);
        if (d.valid && ends_url(d.code_point)) break;
        end += d.length;
      }
      std::size_t trimmed = end;
      while (trimmed > p && std::string_view(",.!:;?").find(text[trimmed - 1]) != std::string_view::npos) --trimmed;
      have_run = true;
      run_start = p;
      run_end = end;
      run_trimmed = trimmed;
    }
    // The URL starts with a letter, so trailing punctuation never reaches back past p.
    const std::size_t end = std::max(run_trimmed, p);
    if (!have_masked || next_masked < p) {
      next_masked = mask.next(p);
      have_masked = true;
    }
    if (end == p || next_masked < end) continue;
    MarkdownLink link;
    link.syntax_kind = LinkSyntaxKind::ExternalUrl;
    link.target = std::string(text.substr(p, end - p));
    link.display_text = link.target;
    link.raw_source = link.target;
    link.source_line = lines.line_number(p);
    set_span(link, lines.source_range(p, end));
    out.push_back(std::move(link));
  }
}

bool in_tag_word(char32_t c) { return c == '-' || c == '/' || c == '_' || unicode::is_alphanumeric(c); }

void scan_tags(std::string_view text, const LineIndex& lines, const Mask& mask, std::vector<MarkdownTag>& out) {
  for (std::size_t p = text.find('#'); p != std::string_view::npos; p = text.find('#', p + 1)) {
    if (mask[p] || p + 1 >= text.size() || previous_character_is(text, p, "#-/\\_")) continue;
    std::size_t end = p + 1;
    bool all_numeric_or_slash = true;
    while (end < text.size()) {
      const unicode::Decoded d = unicode::decode(text, end);
      if (!d.valid || !in_tag_word(d.code_point)) break;
      if (d.code_point != '/' && !unicode::is_numeric(d.code_point)) all_numeric_or_slash = false;
      end += d.length;
    }
    const std::string_view word = text.substr(p + 1, end - p - 1);
    if (word.empty() || all_numeric_or_slash) continue;
    if (word.front() == '/' || word.back() == '/' || word.find("//") != std::string_view::npos) continue;
    MarkdownTag tag;
    tag.ordinal = out.size() + 1;
    tag.name = std::string(word);
    tag.raw_source = std::string(text.substr(p, end - p));
    tag.source_line = lines.line_number(p);
    set_span(tag, lines.source_range(p, end));
    out.push_back(std::move(tag));
  }
}

}  // namespace

Scan extract(std::string_view text, std::span<const commonmark::Event> events, const LineIndex& lines) {
  Mask mask(text.size());
  for (const commonmark::Event& e : events) {
    const bool masked = e.kind == EventKind::code ||
                        (e.kind == EventKind::start && (e.tag == Tag::code_block || e.tag == Tag::link));
    if (masked) mask.set(e.start, e.end);
  }
  mask_front_matter(text, mask);
  Scan out;
  if (text.size() >= 2) {
    mask_comments(text, mask);
    scan_wikilinks(text, lines, mask, out.links);
  }
  scan_urls(text, lines, mask, out.links);
  scan_tags(text, lines, mask, out.tags);
  return out;
}

}  // namespace vorlen::memory::markdown::obsidian
