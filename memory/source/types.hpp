// Enumerations of memory discovery: artifact kinds, task categories, lifecycles, Git classes, entry types.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "memory/tracking/types.hpp"

namespace vorlen::memory::source {

enum class ArtifactKind : std::uint8_t { Task = 0, Note = 1, Decision = 2, Skill = 3 };

// 255 stands for "none" (every note, decision and skill).
enum class TaskCategory : std::uint8_t {
  Spike = 0,
  Fix = 1,
  Performance = 2,
  Feature = 3,
  Refactor = 4,
  Chore = 5,
  None = 255,
};

// 255 stands for "none" (every note, decision and skill).
enum class Lifecycle : std::uint8_t {
  NotStarted = 0,
  InProgress = 1,
  Completed = 2,
  Cancelled = 3,
  Superseded = 4,
  None = 255,
};

// How Git sees a discovered file. Discovery creates every record as Unavailable;
// the Git classification pass overwrites what it can classify.
using GitTracking = tracking::GitTracking;
using tracking::git_tracking_text;

// An entry's own type; a symbolic link is never followed to its target.
enum class FileType : std::uint8_t { Directory, Regular, Symlink, Other };

// The stable numbers of discovery diagnostics (several messages share a number).
namespace discovery_kind {
inline constexpr std::uint8_t kRootMarkdown = 0;
inline constexpr std::uint8_t kMisplaced = 1;
inline constexpr std::uint8_t kNotPortable = 2;
inline constexpr std::uint8_t kNameNoSeparator = 3;
inline constexpr std::uint8_t kNameTimestamp = 4;
inline constexpr std::uint8_t kNamePrefix = 5;
inline constexpr std::uint8_t kNameCategory = 6;
inline constexpr std::uint8_t kNameSlug = 7;
inline constexpr std::uint8_t kSkillNameReserved = 8;
inline constexpr std::uint8_t kSymlink = 9;
inline constexpr std::uint8_t kNotRegular = 10;
inline constexpr std::uint8_t kSkillWithoutDocument = 11;
inline constexpr std::uint8_t kFileSystem = 12;
inline constexpr std::uint8_t kDuplicateIdentity = 13;
inline constexpr std::uint8_t kDuplicateBasename = 14;
inline constexpr std::uint8_t kCaseCollision = 15;
}  // namespace discovery_kind

// "task", "note", "decision", "skill": the word used in identities and stored by the index.
std::string_view artifact_word(ArtifactKind kind);
// "Task", "Note", "Decision", "Skill": the name used inside messages.
std::string_view artifact_display_name(ArtifactKind kind);
// "spike", "fix", ...; empty for None.
std::string_view task_category_text(TaskCategory category);
// "not-started", "in-progress", ...; empty for None. These are also the task directory names.
std::string_view lifecycle_text(Lifecycle lifecycle);
std::optional<Lifecycle> lifecycle_from_text(std::string_view text);
// "tracked", "ignored-repository", ..., "unavailable".

}  // namespace vorlen::memory::source
