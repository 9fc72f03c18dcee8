// The f-string reading of CPython 3.7 to 3.11: string token end, then literal and field scans.
#include "python_parser/helpers/legacy_fstrings.hpp"

#include <vector>

namespace vorlen::python_parser::detail {

namespace {

// Problem texts, each naming the construct the older reading rejects; kGeneral covers any other
// malformed piece.
constexpr const char* kQuotes = "reused quotes and line breaks inside f-strings";
constexpr const char* kBackslash = "backslashes in f-string replacement fields";
constexpr const char* kComment = "comments in f-string replacement fields";
constexpr const char* kNesting = "deeply nested f-string format specifications";
constexpr const char* kGeneral = "this f-string syntax";

// Works on the content between the quotes only: positions are relative to s, and fail adds base to
// turn them into source offsets.
struct Scanner {
  const char* s;
  std::uint32_t base;  // offset of s[0] in the source
  std::uint32_t end;   // end of the content (before the closing quote)
  bool raw;
  int minor;
  std::optional<LegacyFStringProblem> problem;

  // Records the problem and returns false, so callers can write return fail(...).
  bool fail(std::uint32_t at, const char* what) {
    problem = LegacyFStringProblem{base + at, what};
    return false;
  }

  // Literal text up to a field or, inside a format spec, its end; returns false on
  // an error. `i` ends at '{' (field), '}' (end of a format spec) or at the end.
  bool literal(std::uint32_t& i, int level) {
    while (i < end) {
      char ch = s[i++];
      // Outside raw strings a backslash takes the next character with it; \N{...} is skipped
      // through its closing brace, so the name's braces never open a field.
      if (!raw && ch == '\\' && i < end) {
        ch = s[i++];
        if (ch == 'N') {
          if (i < end && s[i++] == '{') {
            while (i < end && s[i++] != '}') {
            }
          }
          continue;
        }
      }
      if (ch == '{' || ch == '}') {
        if (level == 0) {
          // At level 0, doubled braces are literal text, so "a{{b" passes through. A lone } is an
          // error.
          if (i < end && s[i] == ch) {
            ++i;
            continue;
          }
          if (ch == '}') return fail(i - 1, kGeneral);
        }
        // Steps back so i rests on the brace for the caller; inside a format spec, any brace stops
        // the literal.
        --i;
        return true;
      }
    }
    return true;
  }

  // One replacement field starting at '{' (s[i]).
  bool field(std::uint32_t& i, int level) {
    // Level 0 is the string and level 1 a format spec, so "{x:{y:{z}}}" fails when z's field opens
    // at level 2.
    if (level >= 2) return fail(i, kNesting);
    ++i;
    const std::uint32_t expr_start = i;
    char quote = 0;
    int string_type = 0;
    std::vector<char> brackets;
    for (; i < end; ++i) {
      const char ch = s[i];
      // Any backslash in the expression fails, even one inside a quoted string there.
      if (ch == '\\') return fail(i, kBackslash);
      // Inside a quoted string of the expression, only its closing quote (or the closing triple
      // quote) matters.
      if (quote) {
        if (ch == quote) {
          if (string_type == 3) {
            if (i + 2 < end && s[i + 1] == ch && s[i + 2] == ch) {
              i += 2;
              string_type = 0;
              quote = 0;
            }
          } else {
            string_type = 0;
            quote = 0;
          }
        }
        continue;
      }
      if (ch == '\'' || ch == '"') {
        if (i + 2 < end && s[i + 1] == ch && s[i + 2] == ch) {
          string_type = 3;
          i += 2;
        } else {
          string_type = 1;
        }
        quote = ch;
      } else if (ch == '[' || ch == '{' || ch == '(') {
        if (brackets.size() >= 200) return fail(i, kGeneral);
        brackets.push_back(ch);
      } else if (ch == '#') {
        return fail(i, kComment);
      } else if (brackets.empty() &&
                 (ch == '!' || ch == ':' || ch == '}' || (minor >= 8 && (ch == '=' || ch == '>' || ch == '<')))) {
        // The operators !=, ==, <= and >= are skipped whole, so "{a<=b}" does not end at '='. A
        // lone < or > stays part of the expression.
        if (i + 1 < end) {
          const char next = s[i + 1];
          if ((ch == '!' && next == '=') || (ch == '=' && next == '=') || (ch == '<' && next == '=') ||
              (ch == '>' && next == '=')) {
            ++i;
            continue;
          }
        }
        if (ch == '>' || ch == '<') continue;
        break;
      } else if (ch == ']' || ch == '}' || ch == ')') {
        if (brackets.empty()) return fail(i, kGeneral);
        const char open = brackets.back();
        brackets.pop_back();
        if (!((open == '(' && ch == ')') || (open == '[' && ch == ']') || (open == '{' && ch == '}'))) {
          return fail(i, kGeneral);
        }
      }
    }
    // Reaching the end with a quote or bracket still open, or with no terminator, fails.
    if (quote || !brackets.empty() || i >= end) return fail(i < end ? i : end, kGeneral);
    // The expression must hold more than blanks.
    bool blank = true;
    for (std::uint32_t k = expr_start; k < i; ++k) {
      const char c = s[k];
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v') blank = false;
    }
    if (blank) return fail(expr_start, kGeneral);
    // From minor 8 on, '=' is the self-documenting marker; blanks after it are skipped before a
    // conversion, spec or '}'.
    if (s[i] == '=') {
      ++i;
      while (i < end && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r' || s[i] == '\f' || s[i] == '\v')) ++i;
      if (i >= end) return fail(end, kGeneral);
    }
    if (s[i] == '!') {
      ++i;
      if (i >= end) return fail(end, kGeneral);
      const char conversion = s[i++];
      // Only s, r and a are conversions.
      if (conversion != 's' && conversion != 'r' && conversion != 'a') return fail(i - 1, kGeneral);
    }
    if (i >= end) return fail(end, kGeneral);
    if (s[i] == ':') {
      ++i;
      if (i >= end) return fail(end, kGeneral);
      // The spec is read at level + 1 and stops before its '}', which the check below then
      // requires.
      if (!content(i, level + 1)) return false;
    }
    if (i >= end || s[i] != '}') return fail(i < end ? i : end, kGeneral);
    ++i;
    return true;
  }

  // Literal text and fields; at level > 0 (a format spec) stops before its '}'.
  bool content(std::uint32_t& i, int level) {
    for (;;) {
      if (!literal(i, level)) return false;
      if (i >= end) return true;
      if (s[i] == '}') {
        if (level > 0) return true;
        return fail(i, kGeneral);
      }
      if (!field(i, level)) return false;
    }
  }
};

}  // namespace

std::optional<LegacyFStringProblem> check_legacy_fstring(std::string_view source, std::uint32_t start,
                                                          std::uint32_t end, std::uint32_t prefix_length,
                                                          bool triple, bool raw, int minor) {
  const char* s = source.data();
  const std::uint32_t open = start + prefix_length;
  const char quote = s[open];
  const std::uint32_t qs = triple ? 3 : 1;
  // Where the string token ended under the old rules.
  std::uint32_t i = open + qs;
  std::uint32_t old_end = 0;
  while (i < source.size()) {
    const char c = s[i];
    if (c == '\\') {
      // A backslash before CR LF skips all three characters, so the pair counts as one line
      // continuation.
      i += (i + 2 < source.size() && s[i + 1] == '\r' && s[i + 2] == '\n') ? 3 : 2;
      continue;
    }
    // A single-quoted string cannot span lines; stopping here leaves old_end at 0, which never
    // matches end.
    if (!triple && (c == '\n' || c == '\r')) break;
    if (c == quote) {
      if (!triple) {
        old_end = i + 1;
        break;
      }
      if (i + 2 < source.size() && s[i + 1] == quote && s[i + 2] == quote) {
        old_end = i + 3;
        break;
      }
    }
    ++i;
  }
  // For f"{"a"}" the old reading ends at the second quote, before the current token's end, so the
  // string is reported at start with kQuotes.
  if (old_end != end) return LegacyFStringProblem{start, kQuotes};
  // Content length is end minus the closing quotes minus where the content starts.
  Scanner scanner{s + open + qs, open + qs, end - qs - (open + qs), raw, minor, std::nullopt};
  std::uint32_t pos = 0;
  if (!scanner.content(pos, 0)) return scanner.problem;
  return std::nullopt;
}

}  // namespace vorlen::python_parser::detail
