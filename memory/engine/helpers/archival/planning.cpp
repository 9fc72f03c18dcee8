// Planning archival moves: by age of terminal tasks, or by requested repository-relative paths.
#include "memory/engine/helpers/archival/planning.hpp"

#include <limits>
#include <map>
#include <utility>

#include "support/unicode.hpp"

namespace vorlen::memory::engine::archive {
namespace {

using source::DiscoveredDocument;
using source::Lifecycle;

// Completed, Cancelled and Superseded are terminal; age planning skips any other lifecycle, and an
// explicit request for a task with one is refused.
bool is_terminal(Lifecycle lifecycle) {
  return lifecycle == Lifecycle::Completed || lifecycle == Lifecycle::Cancelled || lifecycle == Lifecycle::Superseded;
}

// Splits on "/" keeping every component, empty ones included.
std::vector<std::string_view> raw_components(std::string_view path) {
  // Tracing "a//b/" gives "a", "", "b" and ""; an empty path gives one empty part, so the result
  // always has at least one element, which is_traversal relies on when it reads front().
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = path.find('/', start);
    parts.push_back(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return parts;
}

// Absolute, starting with a "." component, or holding a ".." component.
bool is_traversal(std::string_view path) {
  if (path.starts_with('/')) return true;
  const std::vector<std::string_view> parts = raw_components(path);
  // Only a leading "." is refused; a "." further in, as in "a/./b", passes here and is later
  // dropped by components.
  if (parts.front() == ".") return true;
  for (const std::string_view part : parts) {
    if (part == "..") return true;
  }
  return false;
}

std::string shown(std::string_view path) { return support::unicode::lossy_utf8(path); }

std::string join(std::span<const std::string> parts) {
  std::string joined;
  for (const std::string& part : parts) {
    if (!joined.empty()) joined += '/';
    joined += part;
  }
  return joined;
}

}  // namespace

MemoryIndexError archive_error(std::string message) { return memory_index_error::Archive{std::move(message)}; }

// Walks the path's own components, so a root "/" is written once and not followed by a second
// separator: "/a/b" stays "/a/b" instead of becoming "//a/b".
std::string to_posix(const std::filesystem::path& relative) {
  std::string joined;
  bool first = true;
  for (const std::filesystem::path& part : relative) {
    const std::string& text = part.native();
    if (text.empty()) continue;  // a trailing separator
    if (!first && joined != "/") joined += '/';
    joined += text == "/" ? std::string("/") : shown(text);
    first = false;
  }
  return joined;
}

// The first component is kept even when it is ".", so "./x" stays distinct from "x"; "a//./b/"
// gives ["a", "b"].
std::vector<std::string> components(std::string_view path) {
  std::vector<std::string> parts;
  bool first = true;
  for (const std::string_view part : raw_components(path)) {
    if (part.empty()) continue;
    if (part == "." && !first) continue;
    parts.emplace_back(part);
    first = false;
  }
  return parts;
}

// For the skill path ".ai/skills/foo/SKILL.md" the source becomes .ai/skills/foo and the
// destination .ai/_archive/skills/foo; a plain document .ai/tasks/x.md goes to
// .ai/_archive/tasks/x.md.
Result<PlannedMove> document_move(const std::filesystem::path& repository_root, const DiscoveredDocument& document) {
  const bool skill = document.artifact_kind == source::ArtifactKind::Skill;
  std::vector<std::string> source = components(document.repository_relative_path);
  if (skill) {
    // The bundle directory, which holds the SKILL.md.
    if (source.size() < 2) return support::err(archive_error("skill document has no bundle root"));
    source.pop_back();
  }
  // The empty check guards front(); every component after the memory root is copied below the
  // archive root, so the destination mirrors the source's layout.
  if (source.empty() || source.front() != kMemoryRoot) {
    return support::err(
        archive_error(skill ? "skill path is outside the memory root" : "document path is outside the memory root"));
  }
  std::vector<std::string> destination = components(kArchiveRoot);
  destination.insert(destination.end(), source.begin() + 1, source.end());

  PlannedMove move;
  move.source_relative = to_posix(join(source));
  move.destination_relative = to_posix(join(destination));
  move.source = repository_root / move.source_relative;
  move.destination = repository_root / move.destination_relative;
  return move;
}

std::uint64_t age_seconds(const DiscoveredDocument& document, source::FileTime now) {
  source::FileTime reference = document.modified_at_ns;
  if (document.changed_at_ns) {
    const source::FileTime& changed = *document.changed_at_ns;
    if (changed.seconds > reference.seconds ||
        (changed.seconds == reference.seconds && changed.nanoseconds > reference.nanoseconds)) {
      reference = changed;
    }
  }
  // A reference equal to or after now yields 0, which keeps the unsigned subtraction below from
  // wrapping.
  if (reference.seconds > now.seconds ||
      (reference.seconds == now.seconds && reference.nanoseconds >= now.nanoseconds)) {
    return 0;
  }
  // now >= reference, so the difference of the seconds fits in 64 bits unsigned.
  std::uint64_t seconds = static_cast<std::uint64_t>(now.seconds) - static_cast<std::uint64_t>(reference.seconds);
  // Now at 100.2 s and reference at 40.5 s give 60 - 1 = 59, the elapsed 59.7 s truncated to whole
  // seconds.
  if (now.nanoseconds < reference.nanoseconds) --seconds;  // a borrowed second
  return seconds;
}

Result<std::vector<PlannedMove>> plan_by_age(const std::filesystem::path& repository_root,
                                             std::span<const DiscoveredDocument> documents,
                                             std::uint64_t archive_after_days, source::FileTime now) {
  std::vector<PlannedMove> plan;
  if (archive_after_days == 0 || documents.empty()) return plan;
  // A count whose product with 86400 would overflow is reported only once a non-archived terminal
  // document is reached, so without one the plan is empty instead of an error.
  const bool cutoff_fits = archive_after_days <= std::numeric_limits<std::uint64_t>::max() / kSecondsPerDay;
  const std::uint64_t cutoff = cutoff_fits ? archive_after_days * kSecondsPerDay : 0;
  for (const DiscoveredDocument& document : documents) {
    if (document.archived || !is_terminal(document.lifecycle)) continue;
    if (!cutoff_fits) return support::err(archive_error("archive age exceeds supported range"));
    // The comparison is inclusive: with 30 days the cutoff is 2,592,000 seconds, and a document
    // exactly that old is planned.
    if (age_seconds(document, now) < cutoff) continue;
    auto move = document_move(repository_root, document);
    // The first document whose move cannot be planned ends planning with its error, and the moves
    // found so far are dropped.
    if (!move) return support::err(std::move(move).error());
    plan.push_back(std::move(move).value());
  }
  return plan;
}

Result<std::vector<PlannedMove>> plan_by_request(const std::filesystem::path& repository_root,
                                                 std::span<const DiscoveredDocument> documents,
                                                 std::span<const std::filesystem::path> requested_paths,
                                                 bool confirmed) {
  // Every document under its path, and a skill also under its bundle directory.
  std::map<std::vector<std::string>, const DiscoveredDocument*> lookup;
  // emplace keeps the first entry for a key, so when a bundle key or a path repeats, the earlier
  // document in the span is the one found.
  for (const DiscoveredDocument& document : documents) {
    std::vector<std::string> key = components(document.repository_relative_path);
    if (document.artifact_kind == source::ArtifactKind::Skill && key.size() > 1) {
      std::vector<std::string> bundle(key.begin(), key.end() - 1);
      lookup.emplace(std::move(bundle), &document);
    }
    lookup.emplace(std::move(key), &document);
  }

  std::map<std::vector<std::string>, PlannedMove> moves;
  for (const std::filesystem::path& requested : requested_paths) {
    const std::string& path = requested.native();
    // The raw request is checked before normalisation, so "a/../b" is refused instead of being
    // resolved.
    if (is_traversal(path)) {
      return support::err(archive_error("explicit path must be repository-relative without traversal: " + shown(path)));
    }
    // Lookup goes by normalised components, so "x//y/" and "x/y" find the same document.
    const auto found = lookup.find(components(path));
    if (found == lookup.end()) {
      return support::err(archive_error("explicit path is not one canonical document or skill bundle: " + shown(path)));
    }
    const DiscoveredDocument& document = *found->second;
    const std::string& relative = document.repository_relative_path;
    if (document.archived) return support::err(archive_error("source is already archived: " + relative));
    // Only tasks need a terminal lifecycle and confirmation; a skill bundle or any other kind is
    // planned without either.
    if (document.artifact_kind == source::ArtifactKind::Task) {
      if (!is_terminal(document.lifecycle)) {
        return support::err(archive_error(
            "active task must move to completed, cancelled, or superseded before archival: " + relative));
      }
      if (!confirmed) return support::err(archive_error("explicit terminal task archival requires --yes: " + relative));
    }
    auto move = document_move(repository_root, document);
    if (!move) return support::err(std::move(move).error());
    // A bundle named twice, or one path given twice, is moved once.
    moves.insert_or_assign(components(move->source_relative), std::move(move).value());
  }

  // Order follows the component vectors, not the string: [".ai", "a", "x"] sorts before [".ai",
  // "a-b"] though ".ai/a-b" is bytewise smaller than ".ai/a/x", since "-" is below "/".
  std::vector<PlannedMove> plan;
  plan.reserve(moves.size());
  for (auto& [key, move] : moves) plan.push_back(std::move(move));
  return plan;
}

}  // namespace vorlen::memory::engine::archive
