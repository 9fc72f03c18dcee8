// Generated corpora for comparing the indexed graph stage with the literal one.
#include "random_corpus.hpp"

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

namespace vorlen::memory::graph::testing {
namespace {

using source::ArtifactKind;
using source::Lifecycle;

// Case variants, slug-like and text-like forms of one phrase, a caret-prefixed word and an empty
// string. They are drawn for slugs, heading texts and slugs, fragments and targets, so exact, slug
// and case-blind matches collide often.
const std::array<const char*, 12> kWords = {"alpha", "Alpha", "beta", "goals", "Goals", "open-questions",
                                            "Open Questions", "^note", "risk", "RISK", "x", ""};

}  // namespace

corpus::MemoryCorpus random_corpus(std::uint64_t seed, const RandomCorpusShape& shape) {
  std::mt19937_64 rng(seed);
  // Draws by remainder. An n of zero is treated as one, so pick(0) is always 0.
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % std::max<std::size_t>(n, 1)); };
  const auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; };
  const auto word = [&] { return std::string(kWords[pick(kWords.size())]); };

  corpus::MemoryCorpus corpus;
  const std::array<Lifecycle, 5> lifecycles = {Lifecycle::NotStarted, Lifecycle::InProgress, Lifecycle::Completed,
                                               Lifecycle::Cancelled, Lifecycle::Superseded};
  for (std::size_t i = 0; i < shape.documents; ++i) {
    corpus::CorpusDocument d;
    auto& discovered = d.discovered;
    // Kind value 0 six times in ten, otherwise 1, 2 or 3 with equal chance.
    const std::size_t kind = pick(10) < 6 ? 0 : 1 + pick(3);
    discovered.artifact_kind = static_cast<ArtifactKind>(kind);
    // With a pool, several documents draw the same key, and so the same stamp and identity. The
    // 100000 offset keeps the number six digits long for keys below 900000.
    const std::size_t key = shape.identity_pool == 0 ? i : pick(shape.identity_pool);
    const std::string stamp = "2025-" + std::to_string(100000 + key) + "Z";
    // One slug in three is a word from the table. Otherwise it is "s" and a number below the
    // document count, so slugs often repeat.
    discovered.slug = pick(3) == 0 ? word() : "s" + std::to_string(pick(shape.documents));
    const bool archived = pick(5) == 0;
    std::string directory = archived ? ".ai/_archive/" : ".ai/";
    if (discovered.artifact_kind == ArtifactKind::Task) {
      discovered.lifecycle = lifecycles[pick(lifecycles.size())];
      directory += "tasks/" + std::string(source::lifecycle_text(discovered.lifecycle));
    } else if (discovered.artifact_kind == ArtifactKind::Skill) {
      // A skill's directory and identity both come from its slug, so skills with equal slugs also
      // share an identity.
      directory += "knowledge/repo/skills/" + discovered.slug;
    } else {
      directory += discovered.artifact_kind == ArtifactKind::Note ? "knowledge/repo/notes" : "knowledge/repo/decisions";
    }
    discovered.identity = std::string(source::artifact_word(discovered.artifact_kind)) + ":" +
                          (discovered.artifact_kind == ArtifactKind::Skill ? discovered.slug : stamp);
    // One non-skill basename in eight ends in ".MD", which the ".md"-stripping stage leaves alone.
    discovered.basename = discovered.artifact_kind == ArtifactKind::Skill
                              ? "SKILL.md"
                              : stamp + "__X-" + discovered.slug + (pick(8) == 0 ? ".MD" : ".md");
    discovered.repository_relative_path = directory + "/" + discovered.basename;
    if (!chance(shape.unparsed_share)) {
      d.parsed.emplace();
      auto& headings = d.parsed->headings;
      // Between zero and headings_per_document headings, drawn inclusively.
      const std::size_t heading_count = pick(shape.headings_per_document + 1);
      bool title_seen = false;
      for (std::size_t h = 0; h < heading_count; ++h) {
        markdown::MarkdownHeading heading;
        heading.text = word();
        heading.slug = pick(2) == 0 ? heading.text : word();
        heading.level = static_cast<std::uint8_t>(1 + pick(3));
        heading.ordinal = h + 1;
        headings.push_back(heading);
        // The first level-1 heading opens no section. Every other heading opens the next section,
        // numbered from 1.
        if (heading.level == 1 && !title_seen) {
          title_seen = true;
          continue;
        }
        markdown::MarkdownSection section;
        section.ordinal = d.parsed->sections.size() + 1;
        section.heading_ordinal = heading.ordinal;
        d.parsed->sections.push_back(section);
      }
    }
    corpus.documents.push_back(std::move(d));
  }

  // Links are drawn after every document exists so that targets can name any of them.
  for (corpus::CorpusDocument& d : corpus.documents) {
    if (!d.parsed) continue;
    const std::size_t link_count = pick(shape.links_per_document + 1);
    for (std::size_t l = 0; l < link_count; ++l) {
      // The chosen document may be the linking document itself.
      const auto& other = corpus.documents[pick(corpus.documents.size())].discovered;
      const std::string& path = other.repository_relative_path;
      const std::string file = path.substr(path.rfind('/') + 1);
      std::string target;
      // Thirteen target forms and a default that matches nothing. They cover each cascade stage,
      // relative paths that land or climb too far, absolute and empty targets, and plain words.
      switch (pick(14)) {
        case 0: target = other.identity; break;
        case 1: target = path; break;
        case 2: target = other.basename; break;
        // Always drops the last three bytes, so a ".MD" basename loses its extension too. The
        // stripped name then fails the ".md" stage.
        case 3: target = other.basename.substr(0, other.basename.size() - 3); break;
        case 4: target = other.slug; break;
        case 5: target = "../" + std::string(source::lifecycle_text(other.lifecycle)) + "/" + file; break;
        case 6: target = "./" + file; break;
        case 7: target = "../../" + path.substr(path.find('/') + 1); break;
        // Five ".." escape from task directories. From deeper skill directories they land inside
        // ".ai" instead.
        case 8: target = "../../../../../" + file; break;
        case 9: target = "/" + other.slug; break;
        case 10: target = ""; break;
        case 11: target = "../.././" + path; break;
        case 12: target = word(); break;
        default: target = "nothing-" + std::to_string(pick(4)); break;
      }
      markdown::MarkdownLink link;
      link.ordinal = l + 1;
      link.syntax_kind = static_cast<markdown::LinkSyntaxKind>(pick(4));
      link.target = std::move(target);
      if (pick(2) == 0) link.heading_fragment = word();
      // A non-dependency kind is one of the raw values 0 to 5, or the raw value 255 one time in
      // seven.
      link.relationship_kind = chance(shape.dependency_share) ? markdown::RelationshipKind::DependsOn
                                                              : static_cast<markdown::RelationshipKind>(pick(7) == 6 ? 255 : pick(6));
      d.parsed->links.push_back(std::move(link));
    }
  }
  // Orders documents by path, as the graph stage expects its input. Stable, so documents with
  // equal paths keep the order they were generated in.
  std::stable_sort(corpus.documents.begin(), corpus.documents.end(), [](const auto& a, const auto& b) {
    return a.discovered.repository_relative_path < b.discovered.repository_relative_path;
  });
  return corpus;
}

}  // namespace vorlen::memory::graph::testing
