// The Unicode questions of the memory side, answered by ICU in the root locale.
#pragma once

#include <string>
#include <string_view>

namespace vorlen::memory::source {

// The White_Space property.
bool is_white_space(char32_t code_point);

// The Alphabetic property, or a general category of Nd, Nl or No.
bool is_alphanumeric(char32_t code_point);

// The text without leading and trailing White_Space characters. Ill-formed
// bytes count as ordinary characters.
std::string_view trim(std::string_view text);

// The full lower-case mapping of one character on its own, without context
// ("Σ" always gives "σ", "İ" gives "i̇"), appended as UTF-8.
void append_lowercase_context_free(std::string& out, char32_t code_point);

// Every character of a UTF-8 text mapped on its own, as above.
std::string lowercase_context_free(std::string_view text);

// The default full lower-case conversion of a whole UTF-8 text, with the
// context of Final_Sigma ("ΟΔΟΣ" gives "οδος").
std::string lowercase_full(std::string_view text);

}  // namespace vorlen::memory::source
