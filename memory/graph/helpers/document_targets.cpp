// The resolution cascade for document targets, each stage one hash lookup.
#include "memory/graph/helpers/document_targets.hpp"

#include <string>

namespace vorlen::memory::graph::document_targets {
namespace {

// The source's directory joined with the target's pieces: "" and "." skipped,
// ".." removing a component. False when ".." finds nothing to remove.
bool relative_path(std::string_view source_path, std::string_view target, std::string& joined) {
  // The directory's components are kept as split, empty ones included, so a
  // path without "/" has one empty component. `joined` holds the components
  // joined with "/" as they are pushed and popped.
  joined.clear();
  // For example, source "notes/a/b.md" and target "../c.md" give directory "notes/a" with 2
  // components. ".." leaves "notes" with 1 component, and "c.md" gives "notes/c.md". Source "b.md"
  // has 1 empty component, so "../x" gives "x", while "../../x" returns false.
  const std::size_t last_slash = source_path.rfind('/');
  std::size_t components = 1;
  if (last_slash != std::string_view::npos) {
    const std::string_view directory = source_path.substr(0, last_slash);
    joined.assign(directory);
    for (const char c : directory) components += c == '/' ? 1 : 0;
  }
  std::size_t from = 0;
  while (true) {
    const std::size_t slash = target.find('/', from);
    const std::string_view piece = target.substr(from, slash == std::string_view::npos ? slash : slash - from);
    if (piece == "..") {
      if (components == 0) return false;
      --components;
      const std::size_t cut = joined.rfind('/');
      joined.resize(cut == std::string::npos ? 0 : cut);
    } else if (!piece.empty() && piece != ".") {
      // The slash is added only when a component already precedes, so the join never starts with
      // "/".
      if (components > 0) joined.push_back('/');
      joined.append(piece);
      ++components;
    }
    if (slash == std::string_view::npos) break;
    from = slash + 1;
  }
  return true;
}

}  // namespace

// All five indexes hold views into the corpus documents and pointers are taken into `corpus_`, so
// the corpus must outlive the table and must not be resized. Stems are made only for basenames
// ending in ".md".
DocumentTable::DocumentTable(const corpus::MemoryCorpus& corpus) : corpus_(corpus) {
  const std::size_t n = corpus.documents.size();
  std::vector<std::pair<std::string_view, std::uint32_t>> identity, path, basename, stem, slug;
  identity.reserve(n);
  path.reserve(n);
  basename.reserve(n);
  stem.reserve(n);
  slug.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const source::DiscoveredDocument& d = corpus.documents[i].discovered;
    const auto index = static_cast<std::uint32_t>(i);
    identity.emplace_back(d.identity, index);
    path.emplace_back(d.repository_relative_path, index);
    const std::string_view name = d.basename;
    basename.emplace_back(name, index);
    // For example, "plan.md" gives the stem "plan"; a basename of exactly ".md" gives an empty
    // stem.
    if (name.size() >= 3 && name.substr(name.size() - 3) == ".md") stem.emplace_back(name.substr(0, name.size() - 3), index);
    slug.emplace_back(d.slug, index);
  }
  identity_ = KeyIndex(identity);
  path_ = KeyIndex(path);
  basename_ = KeyIndex(basename);
  stem_ = KeyIndex(stem);
  slug_ = KeyIndex(slug);
}

// Every position stored under the key is appended, so an ambiguous key yields several candidates;
// the return value lets the cascade stop at the first stage with any match.
bool DocumentTable::collect(const KeyIndex& index, std::string_view key, Targets& out) const {
  const std::span<const std::uint32_t> found = index.find(key);
  for (const std::uint32_t position : found) out.candidates.push_back(&corpus_.documents[position]);
  return !found.empty();
}

// Stages run in order: identity, path as written, rejection of a leading "/", path relative to the
// source, basename, stem, slug. `escapes` is set only after identity and path fail, and `scratch`
// is reused to hold the joined path.
void DocumentTable::resolve(const corpus::CorpusDocument& source, std::string_view target, Targets& out,
                            std::string& scratch) const {
  out.candidates.clear();
  out.escapes = false;
  if (collect(identity_, target, out) || collect(path_, target, out)) return;
  if (!target.empty() && target.front() == '/') {
    out.escapes = true;
    return;
  }
  if (!relative_path(source.discovered.repository_relative_path, target, scratch)) {
    out.escapes = true;
    return;
  }
  if (collect(path_, scratch, out) || collect(basename_, target, out) || collect(stem_, target, out)) return;
  collect(slug_, target, out);
}

const corpus::CorpusDocument* DocumentTable::first_with_identity(std::string_view identity) const {
  const std::span<const std::uint32_t> found = identity_.find(identity);
  return found.empty() ? nullptr : &corpus_.documents[found.front()];
}

// Identities are copied in the given order; every pointer is dereferenced, so none may be null.
std::vector<source::DocumentIdentity> identities(const std::vector<const corpus::CorpusDocument*>& documents) {
  std::vector<source::DocumentIdentity> out;
  out.reserve(documents.size());
  for (const corpus::CorpusDocument* d : documents) out.push_back(d->discovered.identity);
  return out;
}

}  // namespace vorlen::memory::graph::document_targets
