// The walk of the canonical memory tree below ".ai": structural directories, tasks, knowledge and documents.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "memory/source/helpers/file_access.hpp"
#include "memory/source/models.hpp"

namespace vorlen::memory::source {

// The unsorted walk; every record's Git class is still unavailable.
DiscoveryResult walk_repository(const DiscoveryContext& context);

void scan_tasks(const DiscoveryContext& context, const std::string& tasks_directory, bool archived,
                DiscoveryResult& result);
void scan_knowledge(const DiscoveryContext& context, const std::string& knowledge_directory, bool archived,
                    DiscoveryResult& result);
void scan_document_directory(const DiscoveryContext& context, const std::string& directory, ArtifactKind kind,
                             Lifecycle lifecycle, bool archived, DiscoveryResult& result);

// A structural entry's UTF-8 name and own type; nothing (after a diagnostic)
// when it is a symbolic link or its type or name cannot be had. The type is
// looked at before the name, so a link with a non-UTF-8 name is reported as a link.
std::optional<std::pair<std::string, FileType>> classified_entry(const DiscoveryContext& context,
                                                                 const DirectoryEntry& entry,
                                                                 std::vector<DiscoveryDiagnostic>& diagnostics);

void unknown_entry(const DiscoveryContext& context, const std::string& path,
                   std::vector<DiscoveryDiagnostic>& diagnostics);

}  // namespace vorlen::memory::source
