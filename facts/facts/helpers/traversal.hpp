// Breadth-first order over the shape view, and CPython positions of its nodes.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "facts/facts/helpers/shape.hpp"
#include "facts/positions/models.hpp"

namespace vorlen::facts {

// Start line, start column, end line, end column (lines 1-based, byte columns).
struct Span {
  std::uint32_t start_line = 0;
  std::uint32_t start_column = 0;
  std::uint32_t end_line = 0;
  std::uint32_t end_column = 0;
  bool operator==(const Span&) const = default;
};

inline constexpr std::uint32_t kNoParent = UINT32_MAX;

struct NodesWithParents {
  NodeList nodes;
  // Index into nodes of each node's parent; kNoParent for the module at index 0.
  std::vector<std::uint32_t> parents;
};

// The node, then its descendants in breadth-first order.
NodeList breadth_first_from(const ShapeNode& start);
NodesWithParents breadth_first_with_parents(const pp::Module& module);

// Start and end byte offsets of the node as CPython positions it; nothing for
// nodes CPython gives no position.
std::optional<std::pair<std::uint64_t, std::uint64_t>> byte_range(const ShapeNode& node, std::string_view source);

std::optional<Span> span(const ShapeNode& node, const positions::LineIndex& index, std::string_view source);

// The span's start, or (1, 0) for a node without span.
std::pair<std::uint32_t, std::uint32_t> start_of(const ShapeNode& node, const positions::LineIndex& index,
                                                 std::string_view source);

}  // namespace vorlen::facts
