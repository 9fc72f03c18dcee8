// Unicode questions of the parser, answered by ICU: identifier classes, NFKC and character names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorlen::python_parser::unicode {

// Decodes one UTF-8 sequence at `text[i]` (the text is known to be valid UTF-8); sets `length`.
char32_t decode(std::string_view text, std::size_t i, std::size_t& length);

// Appends the UTF-8 form of a code point; surrogates get their generalised three-byte form.
void append_utf8(std::string& out, char32_t c);

bool is_xid_start(char32_t c);
bool is_xid_continue(char32_t c);

// Offset of the first character that cannot be part of an identifier (first: XID_Start or
// '_'; then XID_Continue), or text.size() when the whole text is an identifier.
std::size_t scan_identifier(std::string_view text);

// NFKC normal form of an identifier.
std::string nfkc(std::string_view text);

// The character named by `\N{name}`: formal names, aliases and algorithmic names, matched
// without regard to ASCII case.
std::optional<char32_t> character_named(std::string_view name);

// Offset of the first byte that does not belong to a well-formed UTF-8 sequence (surrogates
// and overlong forms are ill-formed), or text.size().
std::size_t first_invalid_utf8(std::string_view text);

// Whether the character is printable in Python's sense (for error texts only).
bool is_printable(char32_t c);

}  // namespace vorlen::python_parser::unicode
