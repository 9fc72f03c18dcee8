// Git's wildmatch, with the matcher's recursion replaced by an explicit stack of frames.
#include "memory/tracking/helpers/wildmatch.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace vorlen::memory::tracking {
namespace {

// Git's matcher distinguishes two kinds of failure so that a "*" can give up
// early when no later position can match.
enum class Outcome : std::uint8_t { Match, NoMatch, AbortAll, AbortToStarStar };

// Git's character classes are ASCII only, whatever the locale.
bool is_upper(unsigned char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(unsigned char c) { return c >= 'a' && c <= 'z'; }
bool is_alpha(unsigned char c) { return is_upper(c) || is_lower(c); }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
bool is_alnum(unsigned char c) { return is_alpha(c) || is_digit(c); }
bool is_graph(unsigned char c) { return c >= 0x21 && c <= 0x7e; }
bool is_print(unsigned char c) { return c >= 0x20 && c <= 0x7e; }
bool is_punct(unsigned char c) { return is_graph(c) && !is_alnum(c); }
bool is_cntrl(unsigned char c) { return c < 0x20 || c == 0x7f; }
// Git's own table: vertical tab and form feed are no spaces.
bool is_space(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_blank(unsigned char c) { return c == ' ' || c == '\t'; }
bool is_xdigit(unsigned char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
unsigned char to_lower(unsigned char c) { return is_upper(c) ? static_cast<unsigned char>(c + 32) : c; }
unsigned char to_upper(unsigned char c) { return is_lower(c) ? static_cast<unsigned char>(c - 32) : c; }
bool is_glob_special(unsigned char c) { return c == '*' || c == '?' || c == '[' || c == '\\'; }

// A view that reads NUL past its end, so the matcher can look ahead as on a C string.
class CString {
 public:
  explicit CString(std::string_view s) : s_(s.substr(0, s.find('\0'))) {}
  unsigned char operator[](std::size_t i) const {
    return i < s_.size() ? static_cast<unsigned char>(s_[i]) : 0;
  }
  bool has_slash_from(std::size_t i) const { return i < s_.size() && s_.find('/', i) != std::string_view::npos; }
  std::optional<std::size_t> slash_from(std::size_t i) const {
    if (i >= s_.size()) return std::nullopt;
    const auto at = s_.find('/', i);
    if (at == std::string_view::npos) return std::nullopt;
    return at;
  }
  std::string_view slice(std::size_t from, std::size_t length) const { return s_.substr(from, length); }

 private:
  std::string_view s_;
};

enum class Resume : std::uint8_t { Enter, AfterSlashProbe, AfterStarCall };

// One activation of Git's recursive matcher.
struct Frame {
  std::size_t p = 0;      // position in the pattern
  std::size_t text = 0;   // position in the text
  std::size_t start = 0;  // where this activation's pattern begins
  unsigned char t_ch = 0;
  bool match_slash = false;
  Resume resume = Resume::Enter;
};

// What running a frame asks for: either its outcome or a nested match.
struct Step {
  bool call = false;
  Outcome outcome = Outcome::NoMatch;
  std::size_t p = 0;
  std::size_t text = 0;

  static Step done(Outcome o) { return Step{false, o, 0, 0}; }
  static Step nested(std::size_t p, std::size_t text) { return Step{true, Outcome::NoMatch, p, text}; }
};

class Matcher {
 public:
  Matcher(std::string_view pattern, std::string_view text, unsigned flags)
      : p_(pattern), t_(text), pathname_((flags & kWildmatchPathname) != 0),
        casefold_((flags & kWildmatchCasefold) != 0) {}

  Outcome run() {
    std::vector<Frame> stack;
    stack.push_back(Frame{});
    Outcome returned = Outcome::NoMatch;
    for (;;) {
      const Step step = advance(stack.back(), returned);
      if (step.call) {
        stack.push_back(Frame{step.p, step.text, step.p, 0, false, Resume::Enter});
        continue;
      }
      stack.pop_back();
      if (stack.empty()) return step.outcome;
      returned = step.outcome;
    }
  }

 private:
  unsigned char fold(unsigned char c) const { return casefold_ ? to_lower(c) : c; }

  Step advance(Frame& f, Outcome child) {
    switch (f.resume) {
      case Resume::Enter:
        break;
      case Resume::AfterSlashProbe: {
        // "**/" first tried matching no directory at all.
        if (child == Outcome::Match) return Step::done(Outcome::Match);
        f.match_slash = true;
        if (auto step = star_tail(f)) return *step;
        ++f.text;
        ++f.p;
        break;
      }
      case Resume::AfterStarCall: {
        if (child != Outcome::NoMatch) {
          if (!f.match_slash || child != Outcome::AbortToStarStar) return Step::done(child);
        } else if (!f.match_slash && f.t_ch == '/') {
          return Step::done(Outcome::AbortToStarStar);
        }
        f.t_ch = t_[++f.text];
        return star_loop(f);
      }
    }
    return main_loop(f);
  }

  Step main_loop(Frame& f) {
    for (;; ++f.text, ++f.p) {
      unsigned char p_ch = p_[f.p];
      if (p_ch == 0) break;
      unsigned char t_ch = t_[f.text];
      if (t_ch == 0 && p_ch != '*') return Step::done(Outcome::AbortAll);
      t_ch = fold(t_ch);
      p_ch = fold(p_ch);
      switch (p_ch) {
        case '\\':
          // The escaped character is compared as written, not folded.
          p_ch = p_[++f.p];
          [[fallthrough]];
        default:
          if (t_ch != p_ch) return Step::done(Outcome::NoMatch);
          continue;
        case '?':
          if (pathname_ && t_ch == '/') return Step::done(Outcome::NoMatch);
          continue;
        case '*': {
          f.t_ch = t_ch;
          if (p_[++f.p] == '*') {
            const bool after_boundary = f.p < f.start + 2 || p_[f.p - 2] == '/';
            while (p_[++f.p] == '*') {
            }
            const unsigned char next = p_[f.p];
            if (after_boundary && (next == 0 || next == '/' || (next == '\\' && p_[f.p + 1] == '/'))) {
              if (next == '/') {
                f.resume = Resume::AfterSlashProbe;
                return Step::nested(f.p + 1, f.text);
              }
              f.match_slash = true;
            } else {
              f.match_slash = false;
            }
          } else {
            f.match_slash = !pathname_;
          }
          if (auto step = star_tail(f)) return *step;
          break;
        }
        case '[': {
          if (auto outcome = bracket(f, t_ch)) return Step::done(*outcome);
          continue;
        }
      }
    }
    return Step::done(t_[f.text] != 0 ? Outcome::NoMatch : Outcome::Match);
  }

  // After the stars: a trailing star, a single star before "/", or the star loop.
  // Nothing means the frame goes on with the main loop's next position.
  std::optional<Step> star_tail(Frame& f) {
    if (p_[f.p] == 0) {
      if (!f.match_slash && t_.has_slash_from(f.text)) return Step::done(Outcome::NoMatch);
      return Step::done(Outcome::Match);
    }
    if (!f.match_slash && p_[f.p] == '/') {
      const auto slash = t_.slash_from(f.text);
      if (!slash) return Step::done(Outcome::NoMatch);
      f.text = *slash;  // the main loop consumes the slash
      return std::nullopt;
    }
    return star_loop(f);
  }

  Step star_loop(Frame& f) {
    for (;;) {
      if (f.t_ch == 0) break;
      if (!is_glob_special(p_[f.p])) {
        // Skip ahead to the next occurrence of the literal after the star.
        const unsigned char p_ch = fold(p_[f.p]);
        unsigned char t_ch = 0;
        while ((t_ch = t_[f.text]) != 0 && (f.match_slash || t_ch != '/')) {
          t_ch = fold(t_ch);
          if (t_ch == p_ch) break;
          ++f.text;
        }
        f.t_ch = t_ch;
        if (t_ch != p_ch) return Step::done(Outcome::NoMatch);
      }
      f.resume = Resume::AfterStarCall;
      return Step::nested(f.p, f.text);
    }
    return Step::done(Outcome::AbortAll);
  }

  // A bracket expression at f.p; nothing when it matched t_ch (f.p is left on its "]").
  std::optional<Outcome> bracket(Frame& f, unsigned char t_ch) {
    unsigned char p_ch = p_[++f.p];
    if (p_ch == '^') p_ch = '!';
    const bool negated = p_ch == '!';
    if (negated) p_ch = p_[++f.p];
    unsigned char prev_ch = 0;
    bool matched = false;
    do {
      if (p_ch == 0) return Outcome::AbortAll;
      if (p_ch == '\\') {
        p_ch = p_[++f.p];
        if (p_ch == 0) return Outcome::AbortAll;
        if (t_ch == p_ch) matched = true;
      } else if (p_ch == '-' && prev_ch != 0 && p_[f.p + 1] != 0 && p_[f.p + 1] != ']') {
        p_ch = p_[++f.p];
        if (p_ch == '\\') {
          p_ch = p_[++f.p];
          if (p_ch == 0) return Outcome::AbortAll;
        }
        if (t_ch <= p_ch && t_ch >= prev_ch) {
          matched = true;
        } else if (casefold_ && is_lower(t_ch)) {
          const unsigned char upper = to_upper(t_ch);
          if (upper <= p_ch && upper >= prev_ch) matched = true;
        }
        p_ch = 0;  // a range never starts another range
      } else if (p_ch == '[' && p_[f.p + 1] == ':') {
        f.p += 2;
        const std::size_t name_start = f.p;
        while ((p_ch = p_[f.p]) != 0 && p_ch != ']') ++f.p;
        if (p_ch == 0) return Outcome::AbortAll;
        if (f.p == name_start || p_[f.p - 1] != ':') {
          // No ":]": the "[" is an ordinary member.
          f.p = name_start - 2;
          p_ch = '[';
          if (t_ch == p_ch) matched = true;
          continue;
        }
        const std::string_view name = p_.slice(name_start, f.p - name_start - 1);
        bool member = false;
        if (name == "alnum") {
          member = is_alnum(t_ch);
        } else if (name == "alpha") {
          member = is_alpha(t_ch);
        } else if (name == "blank") {
          member = is_blank(t_ch);
        } else if (name == "cntrl") {
          member = is_cntrl(t_ch);
        } else if (name == "digit") {
          member = is_digit(t_ch);
        } else if (name == "graph") {
          member = is_graph(t_ch);
        } else if (name == "lower") {
          member = is_lower(t_ch);
        } else if (name == "print") {
          member = is_print(t_ch);
        } else if (name == "punct") {
          member = is_punct(t_ch);
        } else if (name == "space") {
          member = is_space(t_ch);
        } else if (name == "upper") {
          member = is_upper(t_ch) || (casefold_ && is_lower(t_ch));
        } else if (name == "xdigit") {
          member = is_xdigit(t_ch);
        } else {
          return Outcome::AbortAll;  // an unknown class spoils the whole pattern
        }
        if (member) matched = true;
        p_ch = 0;
      } else if (t_ch == p_ch) {
        matched = true;
      }
    } while (prev_ch = p_ch, (p_ch = p_[++f.p]) != ']');
    if (matched == negated || (pathname_ && t_ch == '/')) return Outcome::NoMatch;
    return std::nullopt;
  }

  CString p_;
  CString t_;
  bool pathname_;
  bool casefold_;
};

}  // namespace

bool wildmatch(std::string_view pattern, std::string_view text, unsigned flags) {
  return Matcher(pattern, text, flags).run() == Outcome::Match;
}

}  // namespace vorlen::memory::tracking
