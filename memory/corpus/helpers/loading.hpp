// Loading one document: the re-read, digest check, UTF-8 check, parse and title rules.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "memory/corpus/models.hpp"

namespace vorlen::memory::corpus {

using LoadedDocument = std::pair<CorpusDocument, std::vector<CorpusDiagnostic>>;

// Reads, checks and parses one document; shares nothing with other calls.
LoadedDocument load_document(source::DiscoveredDocument document);

// The document without parsed structure, with the one diagnostic saying why.
LoadedDocument failed_document(source::DiscoveredDocument document, std::uint8_t kind, std::string_view message);

CorpusDiagnostic diagnostic(std::string_view path, std::uint8_t kind, std::string_view message);

// Documents and skill files by repository-relative path, diagnostics by path
// then kind; all stable, and a list already in order is left as it is.
void sort_for_loading(source::DiscoveryResult& discovery);

// Corpus diagnostics by path then kind, stable.
void sort_corpus_diagnostics(std::vector<CorpusDiagnostic>& diagnostics);

// The corpus of the loaded documents (in the order of the sorted discovery)
// and the discovery's skill files and diagnostics, the corpus diagnostics
// sorted by path then kind.
MemoryCorpus assemble_corpus(std::vector<LoadedDocument> loaded, source::DiscoveryResult discovery);

// The whole content of a regular file, opened without blocking; nothing for
// anything else (a FIFO, a device, a directory) or on any failure.
std::optional<std::string> read_regular_file(const std::filesystem::path& path);

}  // namespace vorlen::memory::corpus
