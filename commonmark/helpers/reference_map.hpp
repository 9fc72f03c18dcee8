// Link reference definitions by normalised label, in one flat table that grows in place.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorlen::commonmark::helpers {

struct ReferenceDefinition {
  std::string label;  // normalised
  std::string destination;
  std::string title;
};

// A node-based hash map costs one allocation per definition and walks scattered nodes when it
// grows or dies, which a document of many definitions feels far more than its instruction
// count says. Here the definitions sit in insertion order in one vector and an open-addressed
// index of positions points into it, so growth and destruction run through memory in order.
class ReferenceMap {
 public:
  // The definition of `label` (already normalised), made empty if there was none; `inserted`
  // says which. The reference stays valid only until the next insertion.
  ReferenceDefinition& insert(std::string label, bool& inserted);
  const ReferenceDefinition* find(std::string_view label) const;
  std::size_t size() const { return definitions_.size(); }

 private:
  std::size_t slot_of(std::string_view label, std::uint64_t hash) const;
  void grow();

  std::vector<ReferenceDefinition> definitions_;
  std::vector<std::uint64_t> hashes_;  // beside definitions_, for cheap probes and regrowth
  std::vector<std::size_t> slots_;  // index into definitions_, or kEmpty; size a power of 2
  static constexpr std::size_t kEmpty = static_cast<std::size_t>(-1);
};

}  // namespace vorlen::commonmark::helpers
