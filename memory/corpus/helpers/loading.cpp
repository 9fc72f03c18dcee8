// Loading one document: the re-read, digest check, UTF-8 check, parse and title rules.
#include "memory/corpus/helpers/loading.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <tuple>

#include "memory/corpus/types.hpp"
#include "memory/markdown/helpers/unicode.hpp"
#include "support/sorting.hpp"
#include "memory/markdown/main/parse.hpp"
#include "support/files.hpp"
#include "support/sha256.hpp"

namespace vorlen::memory::corpus {
// Any failure of the support reader becomes none here; on success the content is moved out instead
// of copied.
std::optional<std::string> read_regular_file(const std::filesystem::path& path) {
  auto content = support::files::read_regular_file(path.c_str());
  if (!content) return std::nullopt;
  return std::move(content).value();
}

namespace {

// std::tie compares lexicographically, so diagnostics of one path are ordered by their kind
// number.
const auto by_path_then_kind = [](const auto& a, const auto& b) {
  return std::tie(a.path, a.kind) < std::tie(b.path, b.kind);
};

}  // namespace

// The documents, skill files and diagnostics are sorted by repository path; the stable sort keeps
// entries with equal paths in discovery order.
void sort_for_loading(source::DiscoveryResult& discovery) {
  const auto by_path = [](const auto& a, const auto& b) {
    return a.repository_relative_path < b.repository_relative_path;
  };
  // The build hands its batches over in order already.
  support::stable_sort_unless_sorted(discovery.documents, by_path);
  support::stable_sort_unless_sorted(discovery.skill_files, by_path);
  support::stable_sort_unless_sorted(discovery.diagnostics, by_path_then_kind);
}

void sort_corpus_diagnostics(std::vector<CorpusDiagnostic>& diagnostics) {
  support::stable_sort_unless_sorted(diagnostics, by_path_then_kind);
}

// Documents keep the order of loaded; each document's diagnostics are appended in turn and sorted
// once by path then kind, so the result does not depend on load order.
MemoryCorpus assemble_corpus(std::vector<LoadedDocument> loaded, source::DiscoveryResult discovery) {
  MemoryCorpus corpus;
  corpus.documents.reserve(loaded.size());
  for (LoadedDocument& entry : loaded) {
    corpus.documents.push_back(std::move(entry.first));
    for (CorpusDiagnostic& d : entry.second) corpus.corpus_diagnostics.push_back(std::move(d));
  }
  sort_corpus_diagnostics(corpus.corpus_diagnostics);
  corpus.skill_files = std::move(discovery.skill_files);
  corpus.discovery_diagnostics = std::move(discovery.diagnostics);
  return corpus;
}

// The record's fields are ordered path, message, kind, unlike this function's parameters.
CorpusDiagnostic diagnostic(std::string_view path, std::uint8_t kind, std::string_view message) {
  return CorpusDiagnostic{std::string(path), std::string(message), kind};
}

// A failed document keeps its discovery record but has no parsed content, and carries exactly one
// diagnostic.
LoadedDocument failed_document(source::DiscoveredDocument document, std::uint8_t kind, std::string_view message) {
  std::vector<CorpusDiagnostic> diagnostics;
  diagnostics.push_back(diagnostic(document.repository_relative_path, kind, message));
  return {CorpusDocument{std::move(document), std::nullopt}, std::move(diagnostics)};
}

// The checks run in a fixed order and the first failure stops loading: unreadable, then changed,
// then not UTF-8; only after those is the text parsed and the title rules applied.
LoadedDocument load_document(source::DiscoveredDocument document) {
  const std::optional<std::string> content = read_regular_file(document.filesystem_path);
  if (!content) return failed_document(std::move(document), corpus_kind::kUnreadable, messages::kUnreadable);
  // The digest taken at discovery must match the bytes read now, so a file edited between
  // discovery and loading is reported as changed, not parsed.
  if (support::sha256_hex(*content) != document.content_sha256) {
    return failed_document(std::move(document), corpus_kind::kChanged, messages::kChanged);
  }
  if (!markdown::unicode::is_valid_utf8(*content)) {
    return failed_document(std::move(document), corpus_kind::kNotUtf8, messages::kNotUtf8);
  }
  markdown::ParsedMarkdown parsed = markdown::parse(*content);

  std::vector<CorpusDiagnostic> diagnostics;
  const std::string& path = document.repository_relative_path;
  // All three title rules are checked before returning, so one document can carry several title
  // diagnostics.
  if (!parsed.title) diagnostics.push_back(diagnostic(path, corpus_kind::kNoTitle, messages::kNoTitle));
  if (!parsed.headings.empty() && parsed.headings.front().level != 1) {
    diagnostics.push_back(diagnostic(path, corpus_kind::kFirstHeadingNotTitle, messages::kFirstHeadingNotTitle));
  }
  std::size_t titles = 0;
  // Headings at levels 1, 2, 1 give two titles and a multiple-titles diagnostic; the first heading
  // is level 1, so no first-heading diagnostic is added.
  for (const markdown::MarkdownHeading& heading : parsed.headings) titles += heading.level == 1 ? 1 : 0;
  if (titles >= 2) diagnostics.push_back(diagnostic(path, corpus_kind::kMultipleTitles, messages::kMultipleTitles));

  // Any title diagnostic drops the parse that succeeded, leaving the document without parsed
  // content as in a failed load.
  if (!diagnostics.empty()) return {CorpusDocument{std::move(document), std::nullopt}, std::move(diagnostics)};
  return {CorpusDocument{std::move(document), std::move(parsed)}, {}};
}

}  // namespace vorlen::memory::corpus
