// Loading one document: the re-read, digest check, UTF-8 check, parse and title rules.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "memory/corpus/models.hpp"

namespace vorlen::memory::corpus {

using LoadedDocument = std::pair<CorpusDocument, std::vector<CorpusDiagnostic>>;

// The document without parsed structure, with the one diagnostic saying why.
LoadedDocument failed_document(source::DiscoveredDocument document, std::uint8_t kind, std::string_view message);

CorpusDiagnostic diagnostic(std::string_view path, std::uint8_t kind, std::string_view message);

}  // namespace vorlen::memory::corpus
