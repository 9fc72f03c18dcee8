// Tokenizer following CPython's rules, f-strings tokenized as in 3.12 (start, middles, fields, end).
#include "python_parser/helpers/tokenizer.hpp"

#include <cstdio>
#include <cstring>
#include <string>

#include "python_parser/helpers/unicode.hpp"

namespace vorlen::python_parser::detail {

namespace {

namespace tf = token_flags;

enum CharClass : std::uint8_t {
  kOther = 0,
  kIdentStart = 1,  // letters, '_', and every byte >= 0x80
  kDigit = 2,
};

struct CharTable {
  std::uint8_t cls[256];
  constexpr CharTable() : cls{} {
    for (int c = 0; c < 256; ++c) {
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80) {
        cls[c] = kIdentStart;
      } else if (c >= '0' && c <= '9') {
        cls[c] = kDigit;
      } else {
        cls[c] = kOther;
      }
    }
  }
};

constexpr CharTable kChars;

inline bool is_ident_char(unsigned char c) { return kChars.cls[c] != kOther; }
inline bool is_ident_start(unsigned char c) { return kChars.cls[c] == kIdentStart; }
inline bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
inline bool is_hex(unsigned char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

struct Keyword {
  const char* text;
  TokenKind kind;
};

TokenKind keyword_kind(const char* s, std::size_t n) {
  // Switch on the length first; every keyword is at most 8 bytes long.
  static constexpr Keyword k2[] = {{"as", TokenKind::KwAs}, {"if", TokenKind::KwIf},
                                   {"in", TokenKind::KwIn}, {"is", TokenKind::KwIs},
                                   {"or", TokenKind::KwOr}};
  static constexpr Keyword k3[] = {{"and", TokenKind::KwAnd}, {"def", TokenKind::KwDef},
                                   {"del", TokenKind::KwDel}, {"for", TokenKind::KwFor},
                                   {"not", TokenKind::KwNot}, {"try", TokenKind::KwTry}};
  static constexpr Keyword k4[] = {{"None", TokenKind::KwNone}, {"True", TokenKind::KwTrue},
                                   {"elif", TokenKind::KwElif}, {"else", TokenKind::KwElse},
                                   {"from", TokenKind::KwFrom}, {"pass", TokenKind::KwPass},
                                   {"with", TokenKind::KwWith}};
  static constexpr Keyword k5[] = {{"False", TokenKind::KwFalse}, {"async", TokenKind::KwAsync},
                                   {"await", TokenKind::KwAwait}, {"break", TokenKind::KwBreak},
                                   {"class", TokenKind::KwClass}, {"raise", TokenKind::KwRaise},
                                   {"while", TokenKind::KwWhile}, {"yield", TokenKind::KwYield}};
  static constexpr Keyword k6[] = {{"assert", TokenKind::KwAssert}, {"except", TokenKind::KwExcept},
                                   {"global", TokenKind::KwGlobal}, {"import", TokenKind::KwImport},
                                   {"lambda", TokenKind::KwLambda}, {"return", TokenKind::KwReturn}};
  static constexpr Keyword k7[] = {{"finally", TokenKind::KwFinally}};
  static constexpr Keyword k8[] = {{"continue", TokenKind::KwContinue}, {"nonlocal", TokenKind::KwNonlocal}};
  auto find = [&](const Keyword* table, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      if (std::memcmp(table[i].text, s, n) == 0) return table[i].kind;
    }
    return TokenKind::Name;
  };
  switch (n) {
    case 2: return find(k2, std::size(k2));
    case 3: return find(k3, std::size(k3));
    case 4: return find(k4, std::size(k4));
    case 5: return find(k5, std::size(k5));
    case 6: return find(k6, std::size(k6));
    case 7: return find(k7, std::size(k7));
    case 8: return find(k8, std::size(k8));
    default: return TokenKind::Name;
  }
}

// Prefix letters seen before a quote, following CPython's legal combinations.
struct Prefix {
  bool b = false, r = false, u = false, f = false, t = false;
  // Adds a letter; false when the letter cannot extend the prefix.
  bool add(char c) {
    switch (c) {
      case 'b': case 'B':
        if (b || u || f || t) return false;
        b = true;
        return true;
      case 'u': case 'U':
        if (b || u || r || f || t) return false;
        u = true;
        return true;
      case 'r': case 'R':
        if (r || u) return false;
        r = true;
        return true;
      case 'f': case 'F':
        if (f || b || u || t) return false;
        f = true;
        return true;
      case 't': case 'T':
        if (t || b || u || f) return false;
        t = true;
        return true;
      default:
        return false;
    }
  }
};

// One open replacement field of an f-string.
struct Field {
  std::uint32_t paren_depth;  // size of the bracket stack with this field's `{` on top
  bool in_spec;               // the `:` of the field was seen: scanning the format spec
  // A line break ended the format spec's text (single-quoted f-strings): what follows
  // up to the field's `}` is ordinary tokens.
  bool spec_closed;
  // From 3.13 on: a nested field of the format specifier has closed, and the specifier's remaining text
  // is read as top-level f-string text (`{{` is an escape, a line break ends a single-quoted
  // string), except that a `}` still closes the field.
  bool after_nested;
};

// One f-string (or t-string) being tokenized.
struct FMode {
  std::uint32_t start;  // offset of the prefix
  char quote;
  bool triple;
  bool raw;
  bool tstring;
  std::uint32_t field_base;  // index of this f-string's first entry in the field stack
};

struct Bracket {
  char ch;
  std::uint32_t offset;
};

class Tokenizer {
 public:
  Tokenizer(std::string_view source, std::uint32_t begin, std::uint32_t limit, TokenizerOutput& out, int minor,
            bool expression)
      : s_(source.data()),
        limit_(limit),
        truncated_(limit < source.size()),
        continuation_at_end_(minor <= 7),
        crlf_padded_(minor >= 8 && minor <= 11 && !truncated_ && limit >= 2 && source[limit - 2] == '\r' &&
                     source[limit - 1] == '\n'),
        minor_(minor),
        expression_(expression),
        pos_(begin),
        out_(out) {
    indents_.push_back(0);
    alt_indents_.push_back(0);
    line_start_ = begin;
  }

  void run() {
    out_.tokens.reserve(static_cast<std::size_t>(limit_ - pos_) / 4 + 16);
    while (!done_) step();
  }

 private:
  // ---- output -------------------------------------------------------------------------
  void emit(TokenKind kind, std::uint32_t start, std::uint32_t end, std::uint8_t flags = 0,
            std::uint16_t extra = 0) {
    out_.tokens.push_back(Token{start, end, kind, flags, extra});
  }

  // Records the error, ends the tokens with an Error token and stops.
  void error(std::uint32_t start, std::uint32_t end, std::string message) {
    if (done_) return;
    if (!truncated_ || start < limit_) {
      out_.errors.push_back(Problem{start, end, std::move(message)});
    }
    emit(TokenKind::Error, start, start);
    done_ = true;
  }

  // The source was cut at an unreadable byte: stop quietly, the caller reported it.
  void stop_at_limit() {
    emit(TokenKind::Error, limit_, limit_);
    done_ = true;
  }

  // ---- character access -----------------------------------------------------------------
  unsigned char at(std::uint32_t i) const { return i < limit_ ? static_cast<unsigned char>(s_[i]) : 0; }
  bool eof(std::uint32_t i) const { return i >= limit_; }

  // Length of a line break at i (\n, \r\n or a lone \r), or 0.
  std::uint32_t newline_length(std::uint32_t i) const {
    if (i >= limit_) return 0;
    if (s_[i] == '\n') return 1;
    if (s_[i] == '\r') return (i + 1 < limit_ && s_[i + 1] == '\n') ? 2 : 1;
    return 0;
  }

  std::string char_text(std::uint32_t i) const {
    std::size_t len = 1;
    const char32_t c = unicode::decode(std::string_view(s_, limit_), i, len);
    char buf[64];
    if (c < 0x80 && c >= 0x20 && c < 0x7F) {
      std::snprintf(buf, sizeof buf, "invalid character '%c' (U+%04X)", static_cast<char>(c), static_cast<unsigned>(c));
      return buf;
    }
    if (c >= 0x80 && unicode::is_printable(c)) {
      std::snprintf(buf, sizeof buf, "invalid character '%.*s' (U+%04X)", static_cast<int>(len), s_ + i,
                    static_cast<unsigned>(c));
      return buf;
    }
    std::snprintf(buf, sizeof buf, "invalid non-printable character U+%04X", static_cast<unsigned>(c));
    return buf;
  }

  bool in_fstring() const { return !modes_.empty(); }
  bool fstring_literal_state() const {
    if (modes_.empty()) return false;
    const FMode& m = modes_.back();
    if (fields_.size() == m.field_base) return true;
    return fields_.back().in_spec && !fields_.back().spec_closed;
  }

  // ---- main loop ------------------------------------------------------------------------
  void step() {
    if (fstring_literal_state()) {
      scan_fstring_text();
      return;
    }
    if (at_bol_) {
      at_bol_ = false;
      if (!indentation()) return;
    }
    // Skip blanks.
    for (;;) {
      const unsigned char c = at(pos_);
      if (c == ' ' || c == '\t' || c == '\f') {
        ++pos_;
      } else {
        break;
      }
    }
    if (eof(pos_)) {
      end_of_input();
      return;
    }
    const std::uint32_t start = pos_;
    const unsigned char c = at(pos_);
    if (c == '#') {
      std::uint32_t e = pos_;
      while (e < limit_ && s_[e] != '\n' && s_[e] != '\r') ++e;
      out_.comments.push_back(Token{start, e, TokenKind::Comment, 0, 0});
      pos_ = e;
      return;
    }
    if (const std::uint32_t nl = newline_length(pos_)) {
      pos_ += nl;
      at_bol_ = true;
      line_start_ = pos_;
      if (brackets_.empty() && line_has_tokens_) {
        emit(TokenKind::Newline, start, pos_);
        line_has_tokens_ = false;
      }
      return;
    }
    if (c == '\\') {
      const std::uint32_t nl = newline_length(pos_ + 1);
      if (nl == 0) {
        if (eof(pos_ + 1)) {
          if (truncated_) return stop_at_limit();
          if (continuation_at_end_) {
            // 3.7 reads it as the end of the line; where it is all the line holds, the line
            // still counts, so an indented block it opens stays empty.
            line_has_tokens_ = true;
            ++pos_;
            return;
          }
          return error(pos_, pos_ + 1, "unexpected end of file after line continuation");
        }
        return error(pos_, pos_ + 1, "unexpected character after line continuation character");
      }
      pos_ += 1 + nl;
      line_start_ = pos_;
      if (eof(pos_)) {
        if (truncated_) return stop_at_limit();
        if (continues_at_end(nl)) return;
        return error(start, start + 1, "unexpected end of file after line continuation");
      }
      return;
    }
    line_has_tokens_ = true;
    if (is_ident_start(c)) return name_or_string();
    if (is_digit(c) || (c == '.' && is_digit(at(pos_ + 1)))) return number();
    if (c == '\'' || c == '"') return string_literal(start, Prefix{});
    operator_token();
  }

  // A continuation whose line break ends the source: 3.7 accepts it; 3.8 to 3.11 read a
  // source that ends in CRLF with one more line feed, so a final CRLF continues into an
  // empty line there.
  bool continues_at_end(std::uint32_t newline_length) const {
    return continuation_at_end_ || (crlf_padded_ && newline_length == 2);
  }

  // Handles the indentation at the beginning of a line; false when the tokenizer stopped.
  //
  // A line whose indentation runs into a backslash continuation is read as each version's
  // tokenizer reads it. Up to 3.8 the indentation ends at the backslash and the line counts
  // as code even when nothing follows the continuation. 3.9 takes such a line as blank: the
  // indentation stays as it was and what follows joins the current line. From 3.10 the
  // continuation is part of the indentation, whose width is the column of the first
  // backslash that stands after some whitespace, else the width of all of it.
  bool indentation() {
    std::uint32_t col = 0, altcol = 0, cont_col = 0;
    bool at_backslash = false;
    for (;;) {
      const unsigned char c = at(pos_);
      if (c == ' ') {
        ++col;
        ++altcol;
        ++pos_;
      } else if (c == '\t') {
        col = (col / 8 + 1) * 8;
        ++altcol;
        ++pos_;
      } else if (c == '\f') {
        col = altcol = 0;
        ++pos_;
      } else if (c == '\\') {
        const std::uint32_t nl = newline_length(pos_ + 1);
        if (nl == 0) break;  // reported as an ordinary token
        if (minor_ <= 9) {
          at_backslash = true;  // the continuation is read as an ordinary token
          break;
        }
        if (cont_col == 0) cont_col = col;
        pos_ += 1 + nl;
        line_start_ = pos_;
        if (eof(pos_)) {
          if (truncated_) {
            stop_at_limit();
            return false;
          }
          if (continues_at_end(nl)) return true;
          error(pos_ - 1 - nl, pos_ - nl, "unexpected end of file after line continuation");
          return false;
        }
      } else {
        break;
      }
    }
    if (!brackets_.empty()) return true;
    if (at_backslash && minor_ == 9) return true;
    if (!at_backslash) {
      const unsigned char c = at(pos_);
      if (c == '#' || c == '\n' || c == '\r') return true;
      // A module's text ends in a line break as CPython reads it, so its last line is blank
      // when only blanks are left; an expression's text is read as it is, and indented
      // blanks at its very end are an indent.
      if (eof(pos_) && (!expression_ || col == 0)) return true;
      if (cont_col != 0) {
        col = cont_col;
        altcol = cont_col;
      }
    }
    if (col == indents_.back()) {
      if (altcol != alt_indents_.back()) {
        error(pos_, pos_, "inconsistent use of tabs and spaces in indentation");
        return false;
      }
    } else if (col > indents_.back()) {
      // The indent that would make the stack reach its limit is refused.
      if (indents_.size() >= kMaxIndentLevel) {
        error(line_start_, pos_, "too many levels of indentation");
        return false;
      }
      if (altcol <= alt_indents_.back()) {
        error(pos_, pos_, "inconsistent use of tabs and spaces in indentation");
        return false;
      }
      indents_.push_back(col);
      alt_indents_.push_back(altcol);
      emit(TokenKind::Indent, line_start_, pos_);
    } else {
      while (indents_.size() > 1 && col < indents_.back()) {
        indents_.pop_back();
        alt_indents_.pop_back();
        emit(TokenKind::Dedent, pos_, pos_);
      }
      if (col != indents_.back()) {
        error(line_start_, pos_, "unindent does not match any outer indentation level");
        return false;
      }
      if (altcol != alt_indents_.back()) {
        error(pos_, pos_, "inconsistent use of tabs and spaces in indentation");
        return false;
      }
    }
    // Up to 3.8 the line ends in a NEWLINE token even when the continuation leads to nothing:
    // harmless in the module body, a syntax error where a block's statements or its indent
    // are due.
    if (at_backslash) line_has_tokens_ = true;
    return true;
  }

  void end_of_input() {
    if (truncated_) return stop_at_limit();
    if (!modes_.empty()) {
      const FMode& m = modes_.back();
      return error(m.start, m.start + 1,
                   m.triple ? "unterminated triple-quoted f-string literal" : "unterminated f-string literal");
    }
    if (!brackets_.empty()) {
      // Reported where it is found, the end: syntax the target lacks inside the brackets
      // comes earlier and wins.
      const Bracket& b = brackets_.back();
      return error(pos_, pos_, std::string("'") + b.ch + "' was never closed");
    }
    if (line_has_tokens_) {
      emit(TokenKind::Newline, pos_, pos_);
      line_has_tokens_ = false;
    }
    while (indents_.size() > 1) {
      indents_.pop_back();
      alt_indents_.pop_back();
      emit(TokenKind::Dedent, pos_, pos_);
    }
    emit(TokenKind::EndMarker, pos_, pos_);
    done_ = true;
  }

  // ---- names and string prefixes ----------------------------------------------------------
  void name_or_string() {
    const std::uint32_t start = pos_;
    // A string prefix is at most two letters followed by a quote.
    Prefix prefix;
    std::uint32_t p = pos_;
    while (p - start < 2 && prefix.add(static_cast<char>(at(p)))) {
      ++p;
      const unsigned char q = at(p);
      if (q == '\'' || q == '"') {
        pos_ = p;
        return string_literal(start, prefix);
      }
    }
    std::uint32_t e = pos_;
    bool non_ascii = false;
    while (!eof(e)) {
      const unsigned char c = static_cast<unsigned char>(s_[e]);
      if (!is_ident_char(c)) break;
      if (c >= 0x80) non_ascii = true;
      ++e;
    }
    if (non_ascii) {
      const std::string_view text(s_ + start, e - start);
      const std::size_t bad = unicode::scan_identifier(text);
      if (bad < text.size()) {
        const std::uint32_t at_bad = start + static_cast<std::uint32_t>(bad);
        std::size_t len = 1;
        unicode::decode(std::string_view(s_, limit_), at_bad, len);
        return error(at_bad, at_bad + static_cast<std::uint32_t>(len), char_text(at_bad));
      }
      pos_ = e;
      emit(TokenKind::Name, start, e, tf::kNonAscii);
      return;
    }
    pos_ = e;
    emit(keyword_kind(s_ + start, e - start), start, e);
  }

  // ---- numbers --------------------------------------------------------------------------
  // Reads digits with single underscores between them; false after reporting an error.
  bool decimal_tail() {
    for (;;) {
      while (is_digit(at(pos_))) ++pos_;
      if (at(pos_) != '_') return true;
      ++pos_;
      if (!is_digit(at(pos_))) {
        error(pos_ - 1, pos_, "invalid decimal literal");
        return false;
      }
    }
  }

  // After a number: a letter right behind it is an error unless it starts one of the
  // keywords that may follow a number in valid code.
  bool end_of_number(const char* kind) {
    const unsigned char c = at(pos_);
    auto ahead = [&](const char* rest) {
      const std::size_t n = std::strlen(rest);
      for (std::size_t i = 0; i < n; ++i) {
        if (at(pos_ + 1 + static_cast<std::uint32_t>(i)) != static_cast<unsigned char>(rest[i])) return false;
      }
      return true;
    };
    bool keyword = false;
    switch (c) {
      case 'a': keyword = ahead("nd"); break;
      case 'e': keyword = ahead("lse"); break;
      case 'f': keyword = ahead("or"); break;
      case 'i': {
        const unsigned char c2 = at(pos_ + 1);
        keyword = c2 == 'f' || c2 == 'n' || c2 == 's';
        break;
      }
      case 'o': keyword = ahead("r"); break;
      case 'n': keyword = ahead("ot"); break;
      default: break;
    }
    if (keyword) return true;
    if (c < 0x80 && is_ident_char(c)) {
      error(pos_, pos_ + 1, std::string("invalid ") + kind + " literal");
      return false;
    }
    return true;
  }

  void number() {
    const std::uint32_t start = pos_;
    std::uint8_t flags = 0;
    auto finish = [&]() { emit(TokenKind::Number, start, pos_, flags); };
    if (at(pos_) == '0') {
      ++pos_;
      const unsigned char c = at(pos_);
      if (c == 'x' || c == 'X' || c == 'o' || c == 'O' || c == 'b' || c == 'B') {
        const char base = static_cast<char>(c | 0x20);
        const char* kind = base == 'x' ? "hexadecimal" : base == 'o' ? "octal" : "binary";
        auto valid = [&](unsigned char d) {
          if (base == 'x') return is_hex(d);
          if (base == 'o') return d >= '0' && d <= '7';
          return d == '0' || d == '1';
        };
        ++pos_;
        for (;;) {
          if (at(pos_) == '_') ++pos_;
          if (!valid(at(pos_))) {
            if (base != 'x' && is_digit(at(pos_))) {
              return error(pos_, pos_ + 1, std::string("invalid digit '") + static_cast<char>(at(pos_)) +
                                               "' in " + kind + " literal");
            }
            return error(start, pos_, std::string("invalid ") + kind + " literal");
          }
          while (valid(at(pos_))) ++pos_;
          if (at(pos_) != '_') break;
        }
        if (base != 'x' && is_digit(at(pos_))) {
          return error(pos_, pos_ + 1, std::string("invalid digit '") + static_cast<char>(at(pos_)) + "' in " +
                                           kind + " literal");
        }
        if (!end_of_number(kind)) return;
        return finish();
      }
      // Zeros, maybe followed by a float or an imaginary part.
      bool nonzero = false;
      for (;;) {
        if (at(pos_) == '_') {
          ++pos_;
          if (!is_digit(at(pos_))) return error(pos_ - 1, pos_, "invalid decimal literal");
        }
        if (at(pos_) != '0') break;
        ++pos_;
      }
      const std::uint32_t zeros_end = pos_;
      if (is_digit(at(pos_))) {
        nonzero = true;
        if (!decimal_tail()) return;
      }
      const unsigned char d = at(pos_);
      if (d == '.') {
        ++pos_;
        return fraction(start);
      }
      if (d == 'e' || d == 'E') return exponent(start);
      if (d == 'j' || d == 'J') return imaginary(start, flags);
      if (nonzero) {
        return error(start, zeros_end,
                     "leading zeros in decimal integer literals are not permitted; use an 0o prefix for octal integers");
      }
      if (!end_of_number("decimal")) return;
      return finish();
    }
    if (at(pos_) == '.') {
      // ".5": the caller saw a digit after the dot.
      ++pos_;
      return fraction(start);
    }
    if (!decimal_tail()) return;
    const unsigned char d = at(pos_);
    if (d == '.') {
      ++pos_;
      return fraction(start);
    }
    if (d == 'e' || d == 'E') return exponent(start);
    if (d == 'j' || d == 'J') return imaginary(start, flags);
    if (!end_of_number("decimal")) return;
    finish();
  }

  void fraction(std::uint32_t start) {
    if (is_digit(at(pos_))) {
      if (!decimal_tail()) return;
    }
    const unsigned char d = at(pos_);
    if (d == 'e' || d == 'E') return exponent(start);
    if (d == 'j' || d == 'J') return imaginary(start, tf::kFloat);
    if (!end_of_number("decimal")) return;
    emit(TokenKind::Number, start, pos_, tf::kFloat);
  }

  void exponent(std::uint32_t start) {
    const std::uint32_t e_at = pos_;
    ++pos_;
    unsigned char c = at(pos_);
    if (c == '+' || c == '-') {
      ++pos_;
      if (!is_digit(at(pos_))) return error(pos_, pos_ + 1, "invalid decimal literal");
    } else if (!is_digit(c)) {
      // `1else`: the number ends before the letter.
      pos_ = e_at;
      if (!end_of_number("decimal")) return;
      emit(TokenKind::Number, start, pos_, number_flags_before(start, pos_));
      return;
    }
    if (!decimal_tail()) return;
    const unsigned char d = at(pos_);
    if (d == 'j' || d == 'J') return imaginary(start, tf::kFloat);
    if (!end_of_number("decimal")) return;
    emit(TokenKind::Number, start, pos_, tf::kFloat);
  }

  // Whether the digits in [start, end) contain a '.', for a number cut before an exponent.
  std::uint8_t number_flags_before(std::uint32_t start, std::uint32_t end) const {
    for (std::uint32_t i = start; i < end; ++i) {
      if (s_[i] == '.') return tf::kFloat;
    }
    return 0;
  }

  void imaginary(std::uint32_t start, std::uint8_t flags) {
    ++pos_;
    if (!end_of_number("imaginary")) return;
    emit(TokenKind::Number, start, pos_, static_cast<std::uint8_t>(flags | tf::kImaginary));
  }

  // ---- strings --------------------------------------------------------------------------
  // pos_ is at the opening quote; `start` at the first prefix letter.
  void string_literal(std::uint32_t start, Prefix prefix) {
    const char quote = static_cast<char>(at(pos_));
    const bool triple = at(pos_ + 1) == static_cast<unsigned char>(quote) &&
                        at(pos_ + 2) == static_cast<unsigned char>(quote);
    const std::uint32_t quote_size = triple ? 3 : 1;
    std::uint8_t flags = 0;
    if (prefix.r) flags |= tf::kRaw;
    if (prefix.b) flags |= tf::kBytes;
    if (prefix.u) flags |= tf::kUnicode;
    if (triple) flags |= tf::kTriple;
    const auto prefix_len = static_cast<std::uint16_t>(pos_ - start);
    if (prefix.f || prefix.t) {
      if (modes_.size() + 1 >= kMaxFStringLevel) {
        return error(start, pos_ + quote_size, "too many nested f-strings");
      }
      pos_ += quote_size;
      modes_.push_back(FMode{start, quote, triple, prefix.r, prefix.t, static_cast<std::uint32_t>(fields_.size())});
      emit(prefix.t ? TokenKind::TStringStart : TokenKind::FStringStart, start, pos_, flags, prefix_len);
      return;
    }
    pos_ += quote_size;
    for (;;) {
      // Skip ordinary text quickly.
      while (pos_ < limit_) {
        const char c = s_[pos_];
        if (c == quote || c == '\\' || c == '\n' || c == '\r') break;
        ++pos_;
      }
      if (eof(pos_)) {
        if (truncated_) return stop_at_limit();
        return error(start, start + 1,
                     triple ? "unterminated triple-quoted string literal" : "unterminated string literal");
      }
      const char c = s_[pos_];
      if (c == quote) {
        if (!triple) {
          ++pos_;
          break;
        }
        if (at(pos_ + 1) == static_cast<unsigned char>(quote) && at(pos_ + 2) == static_cast<unsigned char>(quote)) {
          pos_ += 3;
          break;
        }
        ++pos_;
        continue;
      }
      if (c == '\\') {
        flags |= tf::kEscapes;
        ++pos_;
        if (eof(pos_)) continue;
        const std::uint32_t nl = newline_length(pos_);
        pos_ += nl ? nl : 1;
        continue;
      }
      if (c == '\n' || c == '\r') {
        if (!triple) {
          return error(start, start + 1, "unterminated string literal");
        }
        if (c == '\r') flags |= tf::kEscapes;
        ++pos_;
        continue;
      }
      ++pos_;
    }
    emit(TokenKind::String, start, pos_, flags, prefix_len);
  }

  // Literal text of the innermost f-string, at top level or inside a format specification.
  void scan_fstring_text() {
    const FMode mode = modes_.back();
    const bool in_spec = fields_.size() > mode.field_base && fields_.back().in_spec;
    const bool plain = !in_spec || fields_.back().after_nested;
    const TokenKind middle = mode.tstring ? TokenKind::TStringMiddle : TokenKind::FStringMiddle;
    std::uint8_t middle_flags = 0;
    if (!plain) middle_flags |= tf::kFormatSpec;
    if (mode.raw) middle_flags |= tf::kRawMiddle;
    const std::uint32_t start = pos_;
    auto flush = [&](std::uint32_t end) {
      if (end > start) emit(middle, start, end, middle_flags);
    };
    for (;;) {
      if (eof(pos_)) {
        if (truncated_) return stop_at_limit();
        return error(mode.start, mode.start + 1,
                     mode.triple ? "unterminated triple-quoted f-string literal" : "unterminated f-string literal");
      }
      const char c = s_[pos_];
      if (c == mode.quote) {
        const bool closes = !mode.triple || (at(pos_ + 1) == static_cast<unsigned char>(mode.quote) &&
                                             at(pos_ + 2) == static_cast<unsigned char>(mode.quote));
        if (closes) {
          if (in_spec) return error(pos_, pos_ + 1, "f-string: expecting '}'");
          flush(pos_);
          const std::uint32_t qs = mode.triple ? 3 : 1;
          emit(mode.tstring ? TokenKind::TStringEnd : TokenKind::FStringEnd, pos_, pos_ + qs, 0,
               static_cast<std::uint16_t>(qs));
          pos_ += qs;
          modes_.pop_back();
          return;
        }
        ++pos_;
        continue;
      }
      if (c == '\n' || c == '\r') {
        if (!mode.triple) {
          // In a single-quoted f-string a line break ends the specifier's text.
          if (plain) return error(mode.start, mode.start + 1, "unterminated f-string literal");
          flush(pos_);
          fields_.back().spec_closed = true;
          return;
        }
        ++pos_;
        continue;
      }
      if (c == '{') {
        if (plain && at(pos_ + 1) == '{') {
          pos_ += 2;
          continue;
        }
        flush(pos_);
        if (fields_.size() - mode.field_base >= kMaxFieldNesting) {
          return error(pos_, pos_ + 1, "f-string: expressions nested too deeply");
        }
        if (brackets_.size() >= kMaxParenLevel) {
          return error(pos_, pos_ + 1, "too many nested parentheses");
        }
        brackets_.push_back(Bracket{'{', pos_});
        fields_.push_back(Field{static_cast<std::uint32_t>(brackets_.size()), false, false, false});
        emit(TokenKind::LBrace, pos_, pos_ + 1);
        ++pos_;
        return;
      }
      if (c == '}') {
        if (in_spec) {
          flush(pos_);
          close_field();
          return;
        }
        if (at(pos_ + 1) == '}') {
          pos_ += 2;
          continue;
        }
        return error(pos_, pos_ + 1, "f-string: single '}' is not allowed");
      }
      if (c == '\\') {
        const unsigned char next = at(pos_ + 1);
        if (next == '{' || next == '}') {
          ++pos_;
          continue;
        }
        if (!mode.raw && next == 'N' && at(pos_ + 2) == '{') {
          // A named escape: its braces are no field.
          std::uint32_t e = pos_ + 3;
          while (!eof(e) && s_[e] != '}' && s_[e] != mode.quote && s_[e] != '\n' && s_[e] != '\r') ++e;
          pos_ = (!eof(e) && s_[e] == '}') ? e + 1 : e;
          continue;
        }
        if (eof(pos_ + 1)) {
          ++pos_;
          continue;
        }
        const std::uint32_t nl = newline_length(pos_ + 1);
        pos_ += 1 + (nl ? nl : 1);
        continue;
      }
      ++pos_;
    }
  }

  // Closes the innermost replacement field at its `}` (pos_).
  void close_field() {
    brackets_.pop_back();
    fields_.pop_back();
    if (minor_ >= 13 && fields_.size() > modes_.back().field_base && fields_.back().in_spec) {
      fields_.back().after_nested = true;
    }
    emit(TokenKind::RBrace, pos_, pos_ + 1);
    ++pos_;
  }

  // ---- operators ------------------------------------------------------------------------
  void open_bracket(char ch, TokenKind kind) {
    if (brackets_.size() >= kMaxParenLevel) {
      return error(pos_, pos_ + 1, "too many nested parentheses");
    }
    brackets_.push_back(Bracket{ch, pos_});
    emit(kind, pos_, pos_ + 1);
    ++pos_;
  }

  void close_bracket(char ch, TokenKind kind) {
    const char open = ch == ')' ? '(' : ch == ']' ? '[' : '{';
    // The `}` of a replacement field at its own level.
    if (ch == '}' && !fields_.empty() && !modes_.empty() && fields_.size() > modes_.back().field_base &&
        fields_.back().paren_depth == brackets_.size()) {
      close_field();
      return;
    }
    if (brackets_.empty()) {
      return error(pos_, pos_ + 1, std::string("unmatched '") + ch + "'");
    }
    // A field's own `{` can only be closed by the field's `}`.
    if (!fields_.empty() && !modes_.empty() && fields_.size() > modes_.back().field_base &&
        fields_.back().paren_depth == brackets_.size()) {
      return error(pos_, pos_ + 1, std::string("f-string: unmatched '") + ch + "'");
    }
    if (brackets_.back().ch != open) {
      return error(pos_, pos_ + 1,
                   std::string("closing parenthesis '") + ch + "' does not match opening parenthesis '" +
                       brackets_.back().ch + "'");
    }
    brackets_.pop_back();
    emit(kind, pos_, pos_ + 1);
    ++pos_;
  }

  bool at_field_level() const {
    return !modes_.empty() && fields_.size() > modes_.back().field_base && !fields_.back().in_spec &&
           fields_.back().paren_depth == brackets_.size();
  }

  void operator_token() {
    const std::uint32_t start = pos_;
    const unsigned char c = at(pos_);
    const unsigned char c1 = at(pos_ + 1);
    const unsigned char c2 = at(pos_ + 2);
    auto op = [&](TokenKind kind, std::uint32_t len) {
      pos_ += len;
      emit(kind, start, pos_);
    };
    switch (c) {
      case '(': return open_bracket('(', TokenKind::LPar);
      case '[': return open_bracket('[', TokenKind::LSqb);
      case '{': return open_bracket('{', TokenKind::LBrace);
      case ')': return close_bracket(')', TokenKind::RPar);
      case ']': return close_bracket(']', TokenKind::RSqb);
      case '}': return close_bracket('}', TokenKind::RBrace);
      case ':':
        if (at_field_level()) {
          // The format specification of the field starts here, even before '='.
          fields_.back().in_spec = true;
          return op(TokenKind::Colon, 1);
        }
        if (c1 == '=') return op(TokenKind::ColonEqual, 2);
        return op(TokenKind::Colon, 1);
      case ',': return op(TokenKind::Comma, 1);
      case ';': return op(TokenKind::Semi, 1);
      case '.':
        if (c1 == '.' && c2 == '.') return op(TokenKind::Ellipsis, 3);
        return op(TokenKind::Dot, 1);
      case '@':
        if (c1 == '=') return op(TokenKind::AtEqual, 2);
        return op(TokenKind::At, 1);
      case '-':
        if (c1 == '>') return op(TokenKind::RArrow, 2);
        if (c1 == '=') return op(TokenKind::MinusEqual, 2);
        return op(TokenKind::Minus, 1);
      case '=':
        if (c1 == '=') return op(TokenKind::EqEqual, 2);
        return op(TokenKind::Equal, 1);
      case '!':
        if (c1 == '=') return op(TokenKind::NotEqual, 2);
        return op(TokenKind::Exclamation, 1);
      case '+':
        if (c1 == '=') return op(TokenKind::PlusEqual, 2);
        return op(TokenKind::Plus, 1);
      case '*':
        if (c1 == '*') {
          if (c2 == '=') return op(TokenKind::DoubleStarEqual, 3);
          return op(TokenKind::DoubleStar, 2);
        }
        if (c1 == '=') return op(TokenKind::StarEqual, 2);
        return op(TokenKind::Star, 1);
      case '/':
        if (c1 == '/') {
          if (c2 == '=') return op(TokenKind::DoubleSlashEqual, 3);
          return op(TokenKind::DoubleSlash, 2);
        }
        if (c1 == '=') return op(TokenKind::SlashEqual, 2);
        return op(TokenKind::Slash, 1);
      case '%':
        if (c1 == '=') return op(TokenKind::PercentEqual, 2);
        return op(TokenKind::Percent, 1);
      case '|':
        if (c1 == '=') return op(TokenKind::VBarEqual, 2);
        return op(TokenKind::VBar, 1);
      case '&':
        if (c1 == '=') return op(TokenKind::AmperEqual, 2);
        return op(TokenKind::Amper, 1);
      case '^':
        if (c1 == '=') return op(TokenKind::CircumflexEqual, 2);
        return op(TokenKind::Circumflex, 1);
      case '~': return op(TokenKind::Tilde, 1);
      case '<':
        if (c1 == '<') {
          if (c2 == '=') return op(TokenKind::LeftShiftEqual, 3);
          return op(TokenKind::LeftShift, 2);
        }
        if (c1 == '=') return op(TokenKind::LessEqual, 2);
        if (c1 == '>') return op(TokenKind::LessGreater, 2);
        return op(TokenKind::Less, 1);
      case '>':
        if (c1 == '>') {
          if (c2 == '=') return op(TokenKind::RightShiftEqual, 3);
          return op(TokenKind::RightShift, 2);
        }
        if (c1 == '=') return op(TokenKind::GreaterEqual, 2);
        return op(TokenKind::Greater, 1);
      default:
        break;
    }
    std::size_t len = 1;
    unicode::decode(std::string_view(s_, limit_), pos_, len);
    error(pos_, pos_ + static_cast<std::uint32_t>(len), char_text(pos_));
  }

  const char* s_;
  const std::uint32_t limit_;
  const bool truncated_;
  const bool continuation_at_end_;
  const bool crlf_padded_;
  const int minor_;
  const bool expression_;
  std::uint32_t pos_;
  std::uint32_t line_start_ = 0;
  TokenizerOutput& out_;
  bool done_ = false;
  bool at_bol_ = true;
  bool line_has_tokens_ = false;
  std::vector<std::uint32_t> indents_;
  std::vector<std::uint32_t> alt_indents_;
  std::vector<Bracket> brackets_;
  std::vector<FMode> modes_;
  std::vector<Field> fields_;
};

}  // namespace

void tokenize(std::string_view source, std::uint32_t begin, std::uint32_t limit, TokenizerOutput& out,
              int minor, bool expression) {
  Tokenizer(source, begin, limit, out, minor, expression).run();
}

bool is_string_prefix(std::string_view prefix) {
  Prefix p;
  for (char c : prefix) {
    if (!p.add(c)) return false;
  }
  return true;
}

}  // namespace vorlen::python_parser::detail
