// Link and tag rows, each placed in the section that holds its start.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "memory/corpus/models.hpp"
#include "memory/engine/errors.hpp"
#include "memory/engine/helpers/sqlite/connection.hpp"
#include "memory/graph/models.hpp"
#include "support/result.hpp"

namespace vorlen::memory::engine::references {

inline constexpr std::string_view kInsertTag = "INSERT INTO tags VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)";
inline constexpr std::string_view kInsertLink =
    "INSERT INTO links VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, "
    "?20)";

// The ordinal of the first section holding byte `position`, else 0 inside the
// preamble's bounds (blank or not), else nothing.
class SectionPlacement {
 public:
  explicit SectionPlacement(const markdown::ParsedMarkdown& parsed);
  std::optional<std::uint64_t> section_of(std::uint64_t position) const;

 private:
  const markdown::ParsedMarkdown& parsed_;
  std::uint64_t preamble_start_ = 0;
  std::uint64_t preamble_end_ = 0;
  // Sections in order of start and not overlapping allow a binary search that
  // finds the same section as the scan in list order.
  bool ordered_ = true;
};

// The number of tag rows written for the batch.
support::Result<std::uint64_t, MemoryIndexError> insert_tags(sqlite::Connection& connection,
                                                             const corpus::MemoryCorpus& batch);

// The number of link rows written for the whole corpus; every authored link
// must have its resolution in `resolved`, the first entry of its (document,
// ordinal) winning.
support::Result<std::uint64_t, MemoryIndexError> insert_links(sqlite::Connection& connection,
                                                              const corpus::MemoryCorpus& corpus,
                                                              const std::vector<graph::ResolvedLink>& resolved);

}  // namespace vorlen::memory::engine::references
