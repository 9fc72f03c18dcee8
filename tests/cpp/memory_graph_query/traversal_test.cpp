// The indexed graph walk against the literal one on random graphs, and the selector's quoted form.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "literal_traversal.hpp"
#include "memory/engine/helpers/querying/graphs.hpp"

namespace vorlen::memory::engine {
namespace {

using graphs::DocumentRow;
using graphs::LinkRow;

// Adding 1000 keeps every identity used here four digits long, so string order matches numeric
// order; identity(3) is "task:1003".
std::string identity(int n) { return "task:" + std::to_string(1000 + n); }

// Four hundred random graphs, each walked by graphs::traverse and by the literal walk, whose whole
// results must be equal, truncation flags included.
TEST(GraphTraversal, IndexedWalkMatchesTheLiteralWalk) {
  // A fixed seed makes every round reproducible from its number.
  std::mt19937 random(20251215);
  // Three of the six entries are resolved, so about half the links resolve.
  const char* const statuses[] = {"resolved", "resolved", "resolved", "unresolved", "ambiguous", "external"};
  const char* const relationships[] = {"link", "link", "related", "depends-on", "supersedes"};
  for (int round = 0; round < 400; ++round) {
    const int document_count = 1 + static_cast<int>(random() % 30);
    std::vector<DocumentRow> documents;
    for (int n = 0; n < document_count; ++n) {
      documents.push_back(DocumentRow{identity(n), "task", random() % 5 == 0 ? "archived" : "active",
                                      ".ai/" + std::to_string(n), std::to_string(n), "slug", std::nullopt});
    }
    std::vector<LinkRow> links;
    graph_loading::TextArena texts;
    for (int n = 0; n < document_count; ++n) {
      const int count = static_cast<int>(random() % 7);
      for (int ordinal = 1; ordinal <= count; ++ordinal) {
        LinkRow link;
        // Links hold views into the arena, which lives until the end of the round, past both
        // walks.
        link.document_identity = texts.store(identity(n));
        link.ordinal = ordinal;
        link.target = "t";
        link.resolution_status = statuses[random() % std::size(statuses)];
        // Targets beyond the documents stand for identities the index does not hold.
        if (link.resolution_status == "resolved" || random() % 4 == 0) {
          // Links with other statuses also get an identity one time in four, which must not lead
          // either walk to a neighbour.
          link.resolved_document_identity = texts.store(identity(static_cast<int>(random() % (document_count + 2))));
        }
        link.relationship = relationships[random() % std::size(relationships)];
        links.push_back(link);
      }
    }
    MemoryGraphRequest request;
    request.direction = static_cast<MemoryGraphDirection>(random() % 3);
    // Depth 1 to 5 and budgets of 1 to 12 nodes and 1 to 25 edges keep truncation frequent.
    request.depth = 1 + random() % 5;
    request.max_nodes = 1 + random() % 12;
    request.max_edges = 1 + random() % 25;
    request.include_archived = random() % 2 == 0;
    graphs::Roots roots;
    roots.match_mode = graphs::kSubstringMatch;
    for (const DocumentRow& row : documents) {
      if ((request.include_archived || row.archive_state == "active") && random() % 4 == 0) {
        roots.identities.push_back(row.identity);
      }
    }
    // The fallback root may be archived even when include_archived is false, so both walks must
    // handle an archived root.
    if (roots.identities.empty()) roots.identities.push_back(documents.front().identity);
    // Roots are cut to the node budget here, as the literal walk never checks them against it.
    if (roots.identities.size() > request.max_nodes) {
      roots.identities.resize(request.max_nodes);
      roots.truncated = true;
    }
    const MemoryGraphResult expected = testing::literal_traversal(documents, links, roots, request);
    const MemoryGraphResult found = graphs::traverse(documents, links, roots, request);
    ASSERT_EQ(found, expected) << "round " << round;
  }
}

// Views returned by store must keep reading their text after later stores grow the arena and after
// the arena is moved.
TEST(GraphTraversal, ArenaTextsOutliveGrowthAndMoves) {
  graph_loading::TextArena texts;
  std::vector<std::string> originals;
  std::vector<std::string_view> stored;
  for (int n = 0; n < 3000; ++n) {
    // Short texts, empty ones and texts longer than a block, mixed.
    originals.push_back(n % 500 == 7 ? std::string(70000 + n, 'x') : std::string(n % 40, static_cast<char>('a' + n % 26)));
    stored.push_back(texts.store(originals.back()));
  }
  graph_loading::TextArena moved = std::move(texts);
  moved.store("after the move");
  for (std::size_t i = 0; i < originals.size(); ++i) ASSERT_EQ(stored[i], originals[i]) << i;
}

TEST(GraphTraversal, QuotedSelector) {
  const struct {
    std::string selector;
    std::string quoted;
  } cases[] = {
      {"plain", "\"plain\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {std::string("\t\r\n\0", 4), "\"\\t\\r\\n\\0\""},
      {"e\xCC\x81", "\"e\\u{301}\""},
      {"\xE2\x80\x8B", "\"\\u{200b}\""},
      {"\x7F", "\"\\u{7f}\""},
      {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},
      {"\xEE\x80\x80", "\"\\u{e000}\""},  // private use
      {"\xE2\x80\xA8", "\"\\u{2028}\""},  // line separator
  };
  for (const auto& c : cases) EXPECT_EQ(graphs::quoted_selector(c.selector), c.quoted) << c.selector;
}

}  // namespace
}  // namespace vorlen::memory::engine
