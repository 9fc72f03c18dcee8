// Section rows: the preamble and every authored section of each parsed document of a batch.
#pragma once

#include <cstdint>

#include "memory/corpus/models.hpp"
#include "memory/engine/errors.hpp"
#include "memory/engine/helpers/sqlite/connection.hpp"
#include "support/result.hpp"

namespace vorlen::memory::engine::sections {

inline constexpr std::string_view kInsertSection =
    "INSERT INTO sections VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16)";

// The number of rows written.
support::Result<std::uint64_t, MemoryIndexError> insert(sqlite::Connection& connection,
                                                        const corpus::MemoryCorpus& batch);

}  // namespace vorlen::memory::engine::sections
