// The comparable identity of each source, on the tree's side and the index's, and their classification.
#include "memory/engine/helpers/synchronisation/source_facts.hpp"

#include <map>
#include <string_view>
#include <utility>

namespace vorlen::memory::engine::synchronisation {

std::string skill_file_key(std::string_view skill_identity, std::string_view bundle_relative_path) {
  std::string key;
  key.reserve(skill_identity.size() + 1 + bundle_relative_path.size());
  key.append(skill_identity);
  key.push_back(kSkillKeySeparator);
  key.append(bundle_relative_path);
  return key;
}

std::vector<SourceFact> document_facts(const std::vector<source::DiscoveredDocument>& documents) {
  std::vector<SourceFact> facts;
  facts.reserve(documents.size());
  for (const source::DiscoveredDocument& document : documents) {
    facts.push_back(
        SourceFact{document.identity, document.identity, document.repository_relative_path, document.content_sha256});
  }
  return facts;
}

std::vector<SourceFact> skill_file_facts(const std::vector<source::DiscoveredSkillFile>& files) {
  std::vector<SourceFact> facts;
  facts.reserve(files.size());
  for (const source::DiscoveredSkillFile& file : files) {
    facts.push_back(SourceFact{skill_file_key(file.skill_identity, file.bundle_relative_path), file.skill_identity,
                               file.repository_relative_path, file.content_sha256});
  }
  return facts;
}

Classification& Classification::operator+=(const Classification& other) {
  added += other.added;
  changed += other.changed;
  moved += other.moved;
  removed += other.removed;
  unchanged += other.unchanged;
  return *this;
}

Classification classify(const std::vector<SourceFact>& sources, const std::vector<SourceFact>& stored,
                        bool allow_group_moves) {
  // Bytewise key order; a later stored fact of a key replaces the earlier one.
  std::map<std::string_view, const SourceFact*> by_key;
  for (const SourceFact& fact : stored) by_key[fact.key] = &fact;

  Classification counts;
  std::vector<const SourceFact*> pending;
  for (const SourceFact& source : sources) {
    const auto found = by_key.find(source.key);
    if (found == by_key.end()) {
      pending.push_back(&source);
      continue;
    }
    const SourceFact& match = *found->second;
    if (match.content_sha256 != source.content_sha256) {
      ++counts.changed;
    } else if (match.path != source.path) {
      ++counts.moved;
    } else {
      ++counts.unchanged;
    }
    by_key.erase(found);
  }

  if (!allow_group_moves) {
    counts.added = pending.size();
    counts.removed = by_key.size();
    return counts;
  }

  // The left-over facts of each (group, digest), in key order: a pending
  // source takes the first one not yet taken, which is what walking the
  // left-overs in key order for the first match would find.
  struct Bucket {
    std::vector<const SourceFact*> facts;
    std::size_t taken = 0;
  };
  std::map<std::pair<std::string_view, std::string_view>, Bucket> left_over;
  for (const auto& [key, fact] : by_key) left_over[{fact->group, fact->content_sha256}].facts.push_back(fact);
  std::uint64_t taken = 0;
  for (const SourceFact* source : pending) {
    const auto bucket = left_over.find({source->group, source->content_sha256});
    if (bucket == left_over.end() || bucket->second.taken == bucket->second.facts.size()) {
      ++counts.added;
      continue;
    }
    ++bucket->second.taken;
    ++counts.moved;
    ++taken;
  }
  counts.removed = by_key.size() - taken;
  return counts;
}

}  // namespace vorlen::memory::engine::synchronisation
