// The comparable identity of each source, on the tree's side and the index's, and their classification.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "memory/source/models.hpp"

namespace vorlen::memory::engine::synchronisation {

struct SourceFact {
  // What makes a source in the tree and a row of the index the same source.
  std::string key;
  // Within a group a file may be renamed and still count as the same content.
  std::string group;
  std::string path;
  std::string content_sha256;

  friend bool operator==(const SourceFact&, const SourceFact&) = default;
};

// Joins a skill's identity and a file's path inside its bundle into one key.
inline constexpr char kSkillKeySeparator = '\x1f';

std::string skill_file_key(std::string_view skill_identity, std::string_view bundle_relative_path);

// Key and group: the identity.
std::vector<SourceFact> document_facts(const std::vector<source::DiscoveredDocument>& documents);
// Key: the skill identity, U+001F, the bundle-relative path; group: the skill identity.
std::vector<SourceFact> skill_file_facts(const std::vector<source::DiscoveredSkillFile>& files);

struct Classification {
  std::uint64_t added = 0;
  std::uint64_t changed = 0;
  std::uint64_t moved = 0;
  std::uint64_t removed = 0;
  std::uint64_t unchanged = 0;

  Classification& operator+=(const Classification& other);
  std::uint64_t differences() const { return added + changed + moved + removed; }
  friend bool operator==(const Classification&, const Classification&) = default;
};

// Matches each source with the stored fact of its key (of stored facts sharing
// a key the later one counts): another digest is a change, else another path
// a move. With `allow_group_moves`, a source whose key is not stored takes the
// left-over stored fact of its group with its digest that has the smallest key,
// each stored fact at most once; that is a move too. What no source took is removed.
Classification classify(const std::vector<SourceFact>& sources, const std::vector<SourceFact>& stored,
                        bool allow_group_moves);

}  // namespace vorlen::memory::engine::synchronisation
