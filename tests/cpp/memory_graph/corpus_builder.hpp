// Small builders for hand-made corpora: documents, headings, sections and links without parsing anything.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "memory/corpus/models.hpp"

namespace vorlen::memory::graph::testing {

using corpus::CorpusDocument;
using corpus::MemoryCorpus;
using markdown::LinkSyntaxKind;
using markdown::RelationshipKind;
using source::ArtifactKind;
using source::Lifecycle;

// A parsed document at `path`; the basename is the path's last component.
inline CorpusDocument document(std::string identity, std::string path, std::string slug,
                               ArtifactKind kind = ArtifactKind::Note, Lifecycle lifecycle = Lifecycle::None) {
  // Only the discovered fields are filled, and parsed is engaged but empty, so add_heading and
  // add_link can dereference it.
  CorpusDocument d;
  d.discovered.identity = std::move(identity);
  d.discovered.artifact_kind = kind;
  d.discovered.lifecycle = lifecycle;
  // The basename is taken before path is moved into the document. ".ai/x/y.md" gives "y.md", and a
  // path without '/' is its own basename.
  const std::size_t slash = path.rfind('/');
  d.discovered.basename = slash == std::string::npos ? path : path.substr(slash + 1);
  d.discovered.repository_relative_path = std::move(path);
  d.discovered.slug = std::move(slug);
  d.parsed.emplace();
  return d;
}

// A task in .ai/tasks/<lifecycle>/ with identity "task:<stamp>".
inline CorpusDocument task(const std::string& stamp, const std::string& slug, Lifecycle lifecycle) {
  // The lifecycle's text names the directory; for example, stamp S, slug "a" and Completed give
  // ".ai/tasks/completed/S__TASK-feature-a.md".
  const std::string directory = std::string(source::lifecycle_text(lifecycle));
  return document("task:" + stamp, ".ai/tasks/" + directory + "/" + stamp + "__TASK-feature-" + slug + ".md", slug,
                  ArtifactKind::Task, lifecycle);
}

// Notes use the default Note kind with no lifecycle, and they all go in one notes directory.
inline CorpusDocument note(const std::string& stamp, const std::string& slug) {
  return document("note:" + stamp, ".ai/knowledge/repo/notes/" + stamp + "__NOTE-" + slug + ".md", slug);
}

// Appends a heading; a section is added for it unless it is `title`.
inline void add_heading(CorpusDocument& d, std::string text, std::string slug, std::uint8_t level,
                        bool opens_section = true) {
  // Ordinals are 1-based positions. A heading gets headings.size()+1, and the section it opens
  // gets the next section ordinal and refers back to it by heading ordinal. A heading that opens
  // no section, such as the title, still takes a heading ordinal, so later section and heading
  // ordinals drift apart.
  auto& parsed = *d.parsed;
  markdown::MarkdownHeading h;
  h.text = std::move(text);
  h.slug = std::move(slug);
  h.level = level;
  h.ordinal = parsed.headings.size() + 1;
  parsed.headings.push_back(h);
  if (opens_section) {
    markdown::MarkdownSection s;
    s.ordinal = parsed.sections.size() + 1;
    s.heading_ordinal = h.ordinal;
    parsed.sections.push_back(s);
  }
}

inline markdown::MarkdownLink& add_link(CorpusDocument& d, LinkSyntaxKind kind, std::string target,
                                        std::optional<std::string> fragment = std::nullopt,
                                        RelationshipKind relationship = RelationshipKind::None) {
  // Link ordinals are 1-based within one document. The returned reference points into the vector,
  // so the next add_link on the same document can invalidate it.
  auto& links = d.parsed->links;
  markdown::MarkdownLink l;
  l.ordinal = links.size() + 1;
  l.syntax_kind = kind;
  l.target = std::move(target);
  l.heading_fragment = std::move(fragment);
  l.relationship_kind = relationship;
  links.push_back(std::move(l));
  return links.back();
}

inline markdown::MarkdownLink& add_dependency(CorpusDocument& d, std::string target,
                                              std::optional<std::string> fragment = std::nullopt) {
  // A dependency is a wikilink whose relationship kind is DependsOn.
  return add_link(d, LinkSyntaxKind::Wikilink, std::move(target), std::move(fragment), RelationshipKind::DependsOn);
}

}  // namespace vorlen::memory::graph::testing
