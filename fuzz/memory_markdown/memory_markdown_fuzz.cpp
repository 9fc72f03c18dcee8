// Fuzz target: parses any bytes and aborts when a span leaves the text or a slice's plain text differs from its own parse.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "memory/markdown/helpers/line_index.hpp"
#include "memory/markdown/helpers/text.hpp"
#include "memory/markdown/main/parse.hpp"

namespace {

using namespace vorlen::memory::markdown;

// Prints a label with two numbers for the failing check, then aborts, so the fuzzer keeps the
// input as a crash.
[[noreturn]] void fail(const char* what, std::uint64_t a, std::uint64_t b) {
  std::fprintf(stderr, "unsound %s: %llu %llu\n", what, static_cast<unsigned long long>(a),
               static_cast<unsigned long long>(b));
  std::abort();
}

// A record covering bytes 2 to 6 whose last byte, 5, lies on line L must have start_line equal to
// the line of byte 2 and end_line L+1; an empty range at byte 2 must have end_line equal to
// start_line.
template <typename Record>
void check(const char* what, const Record& r, std::string_view text, const LineIndex& lines) {
  if (r.start_byte > r.end_byte || r.end_byte > text.size()) fail(what, r.start_byte, r.end_byte);
  if (r.start_line != lines.line_number(r.start_byte)) fail(what, r.start_line, r.start_byte);
  // The empty case is handled apart, so end_byte - 1 is computed only when end_byte is above
  // start_byte and cannot go below zero.
  const std::uint64_t end_line =
      r.end_byte == r.start_byte ? r.start_line : lines.line_number(r.end_byte - 1) + 1;
  if (r.end_line != end_line) fail(what, r.end_line, end_line);
}

template <typename Records>
void check_all(const char* what, const Records& records, std::string_view text, const LineIndex& lines) {
  for (const auto& r : records) check(what, r, text, lines);
}

}  // namespace

// The first byte is not special here: the whole input is the markdown text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const ParsedMarkdown parsed = parse(text);
  const LineIndex lines(text);
  // The parse must keep the whole input as its source, byte for byte.
  if (parsed.source != text) fail("source", parsed.source.size(), size);
  check_all("heading", parsed.headings, text, lines);
  check_all("section", parsed.sections, text, lines);
  check_all("list item", parsed.list_items, text, lines);
  check_all("code block", parsed.code_blocks, text, lines);
  check_all("link", parsed.links, text, lines);
  check_all("tag", parsed.tags, text, lines);
  // Link ordinals count from 1 in list order, so the third link must carry 3.
  for (std::size_t i = 0; i < parsed.links.size(); ++i) {
    if (parsed.links[i].ordinal != i + 1) fail("link ordinal", parsed.links[i].ordinal, i + 1);
  }
  // Slice texts read from the document's events must be those of the slices parsed alone.
  if (parsed.preamble_plain_text != text::plain_text(parsed.preamble_raw_markdown)) fail("preamble text", 0, 0);
  // Each section's text must equal the text of its raw markdown parsed alone; the section ordinal
  // identifies the failure.
  for (const auto& section : parsed.sections) {
    if (section.plain_text != text::plain_text(section.raw_markdown)) fail("section text", section.ordinal, 0);
  }
  for (const auto& item : parsed.list_items) {
    // An item's raw end must lie within its own byte span.
    if (item.raw_end_byte < item.start_byte || item.raw_end_byte > item.end_byte) fail("item raw end", item.raw_end_byte, item.end_byte);
  }
  return 0;
}
