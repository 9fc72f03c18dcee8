// Skill-file rows: every support file of a skill bundle.
#pragma once

#include <cstdint>

#include "memory/corpus/models.hpp"
#include "memory/engine/errors.hpp"
#include "memory/engine/helpers/sqlite/connection.hpp"
#include "support/result.hpp"

namespace vorlen::memory::engine::skills {

inline constexpr std::string_view kInsertSkillFile =
    "INSERT INTO skill_files VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)";

// The number of rows written: the length of the corpus's skill-file list.
support::Result<std::uint64_t, MemoryIndexError> insert(sqlite::Connection& connection,
                                                        const corpus::MemoryCorpus& corpus);

}  // namespace vorlen::memory::engine::skills
