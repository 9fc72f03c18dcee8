// The resolution cascade for document targets, each stage one hash lookup.
#include "memory/graph/helpers/document_targets.hpp"

#include <string>

namespace vorlen::memory::graph::document_targets {
namespace {

void add(std::unordered_map<std::string_view, std::vector<std::uint32_t>>& table, std::string_view key,
         std::uint32_t index) {
  table[key].push_back(index);
}

// The source's directory joined with the target's pieces: "" and "." skipped,
// ".." removing a component. False when ".." finds nothing to remove.
bool relative_path(std::string_view source_path, std::string_view target, std::string& joined) {
  // The directory's components are kept as split, empty ones included, so a
  // path without "/" has one empty component.
  std::vector<std::string_view> components;
  const std::size_t last_slash = source_path.rfind('/');
  const std::string_view directory =
      last_slash == std::string_view::npos ? std::string_view{} : source_path.substr(0, last_slash);
  std::size_t from = 0;
  while (true) {
    const std::size_t slash = directory.find('/', from);
    components.push_back(directory.substr(from, slash == std::string_view::npos ? slash : slash - from));
    if (slash == std::string_view::npos) break;
    from = slash + 1;
  }
  from = 0;
  while (true) {
    const std::size_t slash = target.find('/', from);
    const std::string_view piece = target.substr(from, slash == std::string_view::npos ? slash : slash - from);
    if (piece == "..") {
      if (components.empty()) return false;
      components.pop_back();
    } else if (!piece.empty() && piece != ".") {
      components.push_back(piece);
    }
    if (slash == std::string_view::npos) break;
    from = slash + 1;
  }
  joined.clear();
  for (std::size_t i = 0; i < components.size(); ++i) {
    if (i > 0) joined.push_back('/');
    joined.append(components[i]);
  }
  return true;
}

}  // namespace

DocumentTable::DocumentTable(const corpus::MemoryCorpus& corpus) : corpus_(corpus) {
  const std::size_t n = corpus.documents.size();
  identity_.reserve(n);
  path_.reserve(n);
  basename_.reserve(n);
  stem_.reserve(n);
  slug_.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const source::DiscoveredDocument& d = corpus.documents[i].discovered;
    const auto index = static_cast<std::uint32_t>(i);
    add(identity_, d.identity, index);
    add(path_, d.repository_relative_path, index);
    const std::string_view basename = d.basename;
    add(basename_, basename, index);
    if (basename.size() >= 3 && basename.substr(basename.size() - 3) == ".md") {
      add(stem_, basename.substr(0, basename.size() - 3), index);
    }
    add(slug_, d.slug, index);
  }
}

bool DocumentTable::collect(const Table& table, std::string_view key, Targets& out) const {
  const auto found = table.find(key);
  if (found == table.end()) return false;
  out.candidates.reserve(found->second.size());
  for (const std::uint32_t index : found->second) out.candidates.push_back(&corpus_.documents[index]);
  return true;
}

Targets DocumentTable::resolve(const corpus::CorpusDocument& source, std::string_view target) const {
  Targets out;
  if (collect(identity_, target, out) || collect(path_, target, out)) return out;
  if (!target.empty() && target.front() == '/') {
    out.escapes = true;
    return out;
  }
  std::string joined;
  if (!relative_path(source.discovered.repository_relative_path, target, joined)) {
    out.escapes = true;
    return out;
  }
  if (collect(path_, joined, out) || collect(basename_, target, out) || collect(stem_, target, out)) return out;
  collect(slug_, target, out);
  return out;
}

const corpus::CorpusDocument* DocumentTable::first_with_identity(std::string_view identity) const {
  const auto found = identity_.find(identity);
  return found == identity_.end() ? nullptr : &corpus_.documents[found->second.front()];
}

std::vector<source::DocumentIdentity> identities(const std::vector<const corpus::CorpusDocument*>& documents) {
  std::vector<source::DocumentIdentity> out;
  out.reserve(documents.size());
  for (const corpus::CorpusDocument* d : documents) out.push_back(d->discovered.identity);
  return out;
}

}  // namespace vorlen::memory::graph::document_targets
