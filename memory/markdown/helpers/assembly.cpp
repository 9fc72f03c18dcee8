// List-item sections by binary search, and the owning item of each link by a sweep with a suffix-maximum tree.
#include "memory/markdown/helpers/assembly.hpp"

#include <algorithm>
#include <functional>
#include <numeric>
#include <tuple>

namespace vorlen::memory::markdown::assembly {
namespace {

// Which item owns a link: the deepest, then the one starting later, then the
// one later in the list. A larger key wins; {0, 0, 0} means no item.
struct OwnerKey {
  std::uint64_t depth_plus_one = 0;
  std::uint64_t start = 0;
  std::uint64_t index_plus_one = 0;

  friend bool operator<(const OwnerKey& a, const OwnerKey& b) {
    return std::tie(a.depth_plus_one, a.start, a.index_plus_one) <
           std::tie(b.depth_plus_one, b.start, b.index_plus_one);
  }
};

// A Fenwick tree over positions 1..n that keeps the maximum inserted at or
// below each prefix; positions are ranks of item ends, largest end first, so a
// prefix is "every end at least x".
class PrefixMaximum {
 public:
  explicit PrefixMaximum(std::size_t n) : tree_(n + 1) {}
  void insert(std::size_t position, const OwnerKey& key) {
    for (std::size_t i = position; i < tree_.size(); i += i & (~i + 1)) {
      if (tree_[i] < key) tree_[i] = key;
    }
  }
  OwnerKey query(std::size_t position) const {
    OwnerKey best;
    for (std::size_t i = position; i > 0; i -= i & (~i + 1)) {
      if (best < tree_[i]) best = tree_[i];
    }
    return best;
  }

 private:
  std::vector<OwnerKey> tree_;
};

}  // namespace

PreambleBounds preamble_bounds(std::span<const MarkdownHeading> headings, std::uint64_t text_length) {
  PreambleBounds bounds{0, text_length};
  for (const MarkdownHeading& heading : headings) {
    if (heading.level == 1) {
      bounds.start = heading.end_byte;
      break;
    }
  }
  for (const MarkdownHeading& heading : headings) {
    if (heading.start_byte >= bounds.start && heading.level >= 2) {
      bounds.end = heading.start_byte;
      break;
    }
  }
  return bounds;
}

void assign_sections(std::vector<MarkdownListItem>& items, std::span<const MarkdownSection> sections,
                     const PreambleBounds& preamble) {
  // Sections come from headings in document order, so their ranges are sorted
  // and disjoint, and the one holding an offset is the last starting at or
  // before it. Anything else falls back to the first-match scan.
  bool sorted_disjoint = true;
  for (std::size_t i = 1; i < sections.size(); ++i) {
    if (sections[i].start_byte < sections[i - 1].end_byte) sorted_disjoint = false;
  }
  for (MarkdownListItem& item : items) {
    const std::uint64_t at = item.start_byte;
    const MarkdownSection* holder = nullptr;
    if (sorted_disjoint) {
      auto it = std::upper_bound(sections.begin(), sections.end(), at,
                                 [](std::uint64_t offset, const MarkdownSection& s) { return offset < s.start_byte; });
      if (it != sections.begin()) {
        const MarkdownSection& candidate = *(it - 1);
        if (candidate.start_byte <= at && at < candidate.end_byte) holder = &candidate;
      }
    } else {
      for (const MarkdownSection& section : sections) {
        if (section.start_byte <= at && at < section.end_byte) {
          holder = &section;
          break;
        }
      }
    }
    if (holder != nullptr) {
      item.section_ordinal = holder->ordinal;
    } else if (preamble.start <= at && at < preamble.end) {
      item.section_ordinal = 0;
    } else {
      item.section_ordinal.reset();
    }
  }
}

void normalize_links(std::vector<MarkdownLink>& links, std::span<const MarkdownListItem> items) {
  std::stable_sort(links.begin(), links.end(), [](const MarkdownLink& a, const MarkdownLink& b) {
    return std::tie(a.start_byte, a.end_byte) < std::tie(b.start_byte, b.end_byte);
  });
  std::size_t kept = 0;
  for (std::size_t i = 0; i < links.size(); ++i) {
    if (kept > 0) {
      const MarkdownLink& previous = links[kept - 1];
      if (previous.start_byte == links[i].start_byte && previous.end_byte == links[i].end_byte &&
          previous.syntax_kind == links[i].syntax_kind) {
        continue;
      }
    }
    if (kept != i) links[kept] = std::move(links[i]);
    ++kept;
  }
  links.resize(kept);
  for (std::size_t i = 0; i < links.size(); ++i) links[i].ordinal = i + 1;
  if (items.empty() || links.empty()) return;

  // Sweep the links by start; an item becomes a candidate once its start is
  // reached, and a query keeps those whose end reaches the link's end.
  std::vector<std::uint64_t> ends;
  ends.reserve(items.size());
  for (const MarkdownListItem& item : items) ends.push_back(item.end_byte);
  std::sort(ends.begin(), ends.end(), std::greater<>());
  ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
  const auto rank_of_end = [&](std::uint64_t end) {
    // Ranks are 1-based; rank r covers the r largest distinct ends.
    return static_cast<std::size_t>(std::upper_bound(ends.begin(), ends.end(), end, std::greater<>()) - ends.begin());
  };

  std::vector<std::size_t> by_start(items.size());
  std::iota(by_start.begin(), by_start.end(), std::size_t{0});
  std::stable_sort(by_start.begin(), by_start.end(),
                   [&](std::size_t a, std::size_t b) { return items[a].start_byte < items[b].start_byte; });

  PrefixMaximum candidates(ends.size());
  std::size_t next_item = 0;
  for (MarkdownLink& link : links) {
    while (next_item < by_start.size() && items[by_start[next_item]].start_byte <= link.start_byte) {
      const std::size_t index = by_start[next_item];
      const MarkdownListItem& item = items[index];
      candidates.insert(rank_of_end(item.end_byte), OwnerKey{item.nesting_depth + 1, item.start_byte, index + 1});
      ++next_item;
    }
    const OwnerKey owner = candidates.query(rank_of_end(link.end_byte));
    if (owner.index_plus_one == 0) continue;
    const MarkdownListItem& item = items[owner.index_plus_one - 1];
    link.list_item_ordinal = item.ordinal;
    link.relationship_kind = item.relationship_kind;
  }
}

}  // namespace vorlen::memory::markdown::assembly
