// probe_dependencies: prove that SQLite and the Git reader work in this process for a repository.
#pragma once

#include <filesystem>
#include <string>

#include "support/result.hpp"

namespace vorlen::memory::engine {

// The SQLite version text alone on success. A failure is the failing layer's
// own text, unprefixed. Opens only an in-memory database and writes nothing.
support::Result<std::string, std::string> probe_dependencies(const std::filesystem::path& repository_root);

}  // namespace vorlen::memory::engine
