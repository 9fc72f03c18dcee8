// Checks of document and skill names, in the order that decides their failure codes.
#include "memory/source/helpers/document_names.hpp"

#include <array>
#include <utility>

#include "support/panic.hpp"

namespace vorlen::memory::source {
namespace {

// 8 date digits, "T", 6 time digits, "_", 6 fraction digits and "Z": 8 + 1 + 6 + 1 + 6 + 1 = 23.
constexpr std::size_t kTimestampLength = 23;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }

// Checks only the shape. Positions 8, 15 and 22 hold the fixed letters and every other position
// must be a digit. Whether the date exists is decided separately.
bool timestamp_layout(std::string_view text) {
  if (text.size() != kTimestampLength) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (i == 8) {
      if (c != 'T') return false;
    } else if (i == 15) {
      if (c != '_') return false;
    } else if (i == 22) {
      if (c != 'Z') return false;
    } else if (!is_digit(c)) {
      return false;
    }
  }
  return true;
}

// Assumes every character in the range is a digit, which timestamp_layout has already checked. No
// field has more than four digits, so the value cannot overflow.
int number(std::string_view text, std::size_t start, std::size_t length) {
  int value = 0;
  for (std::size_t i = start; i < start + length; ++i) value = value * 10 + (text[i] - '0');
  return value;
}

// A year divisible by 100 is a leap year only when it is also divisible by 400.
bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must be 1 to 12, since it indexes kDays at month - 1. real_date_and_time checks the
// month before calling this.
int days_in_month(int year, int month) {
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap_year(year) ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

// The fraction of a second is never range-checked: every six digits are valid.
bool real_date_and_time(std::string_view text) {
  // The offsets skip the "T" at position 8. Hour, minute and second sit at 9, 11 and 13.
  const int year = number(text, 0, 4);
  const int month = number(text, 4, 2);
  const int day = number(text, 6, 2);
  const int hour = number(text, 9, 2);
  const int minute = number(text, 11, 2);
  const int second = number(text, 13, 2);
  if (month < 1 || month > 12) return false;
  // The day is checked only after the month is known to be valid, so days_in_month never indexes
  // outside its table. A day 29 in February passes only in a leap year.
  if (day < 1 || day > days_in_month(year, month)) return false;
  // An hour of 24 and a second of 60 are both rejected.
  return hour < 24 && minute < 60 && second < 60;
}

struct Prefix {
  std::string_view text;
  TaskCategory category;
};

// The prefixes are tried in order and the first match wins. None of them is the start of another,
// so the order does not change which category is found.
constexpr std::array<Prefix, 6> kTaskPrefixes = {{
    {"SPIKE-", TaskCategory::Spike},
    {"FIX-", TaskCategory::Fix},
    {"PERF-", TaskCategory::Performance},
    {"FEAT-", TaskCategory::Feature},
    {"REFACTOR-", TaskCategory::Refactor},
    {"CHORE-", TaskCategory::Chore},
}};

}  // namespace

// For example, "a-1" passes. "1a" fails on its first character, "a-" on its last and "a--b" on the
// doubled hyphen. Because the first character must be a letter, the initial '\0' of previous never
// meets a leading hyphen.
bool is_kebab_case(std::string_view text) {
  if (text.empty() || !is_lower(text.front())) return false;
  if (!is_lower(text.back()) && !is_digit(text.back())) return false;
  char previous = '\0';
  for (const char c : text) {
    if (c == '-') {
      if (previous == '-') return false;
    } else if (!is_lower(c) && !is_digit(c)) {
      return false;
    }
    previous = c;
  }
  return true;
}

// The checks run in a fixed order, and the first one that fails decides the code: extension,
// separator, timestamp, prefix or category, then slug.
support::Result<DocumentNameParts, std::uint8_t> parse_document_name(std::string_view name, ArtifactKind kind) {
  constexpr std::string_view kExtension = ".md";
  // A name without ".md" gets the same code as one without "__".
  if (!name.ends_with(kExtension)) return support::err(discovery_kind::kNameNoSeparator);
  const std::string_view stem = name.substr(0, name.size() - kExtension.size());
  // The first "__" is taken as the separator. A later "__" stays in the slug, where its
  // underscores fail the kebab-case check.
  const std::size_t separator = stem.find("__");
  if (separator == std::string_view::npos) return support::err(discovery_kind::kNameNoSeparator);

  const std::string_view timestamp = stem.substr(0, separator);
  // The layout is checked first because number() assumes digits.
  if (!timestamp_layout(timestamp) || !real_date_and_time(timestamp)) {
    return support::err(discovery_kind::kNameTimestamp);
  }

  // Skips the two characters of the separator.
  const std::string_view rest = stem.substr(separator + 2);
  std::string_view slug;
  TaskCategory category = TaskCategory::None;
  switch (kind) {
    case ArtifactKind::Note:
    case ArtifactKind::Decision: {
      const std::string_view prefix = kind == ArtifactKind::Note ? "NOTE-" : "ADR-";
      if (!rest.starts_with(prefix)) return support::err(discovery_kind::kNamePrefix);
      slug = rest.substr(prefix.size());
      break;
    }
    case ArtifactKind::Task: {
      bool matched = false;
      for (const Prefix& prefix : kTaskPrefixes) {
        if (rest.starts_with(prefix.text)) {
          slug = rest.substr(prefix.text.size());
          category = prefix.category;
          matched = true;
          break;
        }
      }
      // category stays None for notes and decisions, and is set only on this branch.
      if (!matched) return support::err(discovery_kind::kNameCategory);
      break;
    }
    case ArtifactKind::Skill:
      // Callers must check skill names with validate_skill_name instead of this function.
      support::panic("skill documents are named SKILL.md and have no name grammar");
  }
  // An empty slug, such as a name ending right after "NOTE-", also fails here.
  if (!is_kebab_case(slug)) return support::err(discovery_kind::kNameSlug);
  // Copies both parts out of the name, so the result does not depend on the caller's buffer.
  return DocumentNameParts{std::string(timestamp), std::string(slug), category};
}

support::Result<support::Unit, std::uint8_t> validate_skill_name(std::string_view name) {
  // Kebab case is checked first, so an upper-case "CON" gets the slug code 7 rather than the
  // reserved code 8.
  if (!is_kebab_case(name)) return support::err(discovery_kind::kNameSlug);
  // Because the name is already lower case, only these exact lower-case spellings can match.
  static constexpr std::array<std::string_view, 4> kDevices = {"con", "prn", "aux", "nul"};
  for (const std::string_view device : kDevices) {
    if (name == device) return support::err(discovery_kind::kSkillNameReserved);
  }
  // Matches "com1" to "com9" and "lpt1" to "lpt9". "com0" and "com10" pass.
  if (name.size() == 4 && (name.starts_with("com") || name.starts_with("lpt")) && name[3] >= '1' && name[3] <= '9') {
    return support::err(discovery_kind::kSkillNameReserved);
  }
  return support::Unit{};
}

}  // namespace vorlen::memory::source
