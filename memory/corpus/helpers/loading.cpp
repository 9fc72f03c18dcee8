// Loading one document: the re-read, digest check, UTF-8 check, parse and title rules.
#include "memory/corpus/helpers/loading.hpp"

#include <string>

namespace vorlen::memory::corpus {

CorpusDiagnostic diagnostic(std::string_view path, std::uint8_t kind, std::string_view message) {
  return CorpusDiagnostic{std::string(path), std::string(message), kind};
}

LoadedDocument failed_document(source::DiscoveredDocument document, std::uint8_t kind, std::string_view message) {
  std::vector<CorpusDiagnostic> diagnostics;
  diagnostics.push_back(diagnostic(document.repository_relative_path, kind, message));
  return {CorpusDocument{std::move(document), std::nullopt}, std::move(diagnostics)};
}

}  // namespace vorlen::memory::corpus
