// The fixed texts of the discovery enumerations.
#include "memory/source/types.hpp"

#include <array>

namespace vorlen::memory::source {

// Each switch has no default, so a value outside the enumerators, such as a cast byte, falls out
// of the switch and returns an empty view. These words go into identities that the index stores,
// so changing one changes every identity built from it.
std::string_view artifact_word(ArtifactKind kind) {
  switch (kind) {
    case ArtifactKind::Task: return "task";
    case ArtifactKind::Note: return "note";
    case ArtifactKind::Decision: return "decision";
    case ArtifactKind::Skill: return "skill";
  }
  return {};
}

std::string_view artifact_display_name(ArtifactKind kind) {
  switch (kind) {
    case ArtifactKind::Task: return "Task";
    case ArtifactKind::Note: return "Note";
    case ArtifactKind::Decision: return "Decision";
    case ArtifactKind::Skill: return "Skill";
  }
  return {};
}

std::string_view task_category_text(TaskCategory category) {
  switch (category) {
    case TaskCategory::Spike: return "spike";
    case TaskCategory::Fix: return "fix";
    case TaskCategory::Performance: return "performance";
    case TaskCategory::Feature: return "feature";
    case TaskCategory::Refactor: return "refactor";
    case TaskCategory::Chore: return "chore";
    case TaskCategory::None: break;
  }
  return {};
}

namespace {
// The order must match the Lifecycle values 0 to 4. lifecycle_text indexes this array by the enum
// value, and lifecycle_from_text casts the index back. For example, "completed" is at index 2,
// which is Lifecycle::Completed.
constexpr std::array<std::string_view, 5> kLifecycleTexts = {
    "not-started", "in-progress", "completed", "cancelled", "superseded"};
}  // namespace

std::string_view lifecycle_text(Lifecycle lifecycle) {
  // None is 255, which is past the five entries, so the bounds check returns an empty view instead
  // of indexing out of range.
  const auto index = static_cast<std::size_t>(lifecycle);
  return index < kLifecycleTexts.size() ? kLifecycleTexts[index] : std::string_view{};
}

// The match is exact and case-sensitive, so "Completed" or an empty text gives nullopt.
std::optional<Lifecycle> lifecycle_from_text(std::string_view text) {
  for (std::size_t i = 0; i < kLifecycleTexts.size(); ++i) {
    if (kLifecycleTexts[i] == text) return static_cast<Lifecycle>(i);
  }
  return std::nullopt;
}

}  // namespace vorlen::memory::source
