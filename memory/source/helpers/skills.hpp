// Skill bundles: named directories holding a SKILL.md document and any number of support files.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "memory/source/helpers/file_access.hpp"
#include "memory/source/models.hpp"

namespace vorlen::memory::source {

// Every bundle of one skills directory: its document, its support files and its problems.
void scan_skills_directory(const DiscoveryContext& context, const std::string& skills_directory, bool archived,
                           DiscoveryResult& result);

// Every file below `directory` of one bundle, depth first in listing order.
// Returns whether the bundle's top-level SKILL.md was added as a document.
bool scan_skill_files(const DiscoveryContext& context, const std::string& bundle_directory,
                      const std::string& directory, const DocumentIdentity& identity, bool archived,
                      DiscoveryResult& result);

struct LoadedFile {
  SourceMetadata metadata;
  std::string repository_relative_path;
};

// A file's metadata and repository-relative path, or nothing after a diagnostic.
std::optional<LoadedFile> loaded_file(const DiscoveryContext& context, const std::string& path,
                                      std::vector<DiscoveryDiagnostic>& diagnostics);

}  // namespace vorlen::memory::source
