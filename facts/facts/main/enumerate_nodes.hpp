// Every syntax node of a source text with its kind and span, in breadth-first order.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "facts/facts/helpers/traversal.hpp"
#include "facts/parsing/models.hpp"
#include "support/result.hpp"

namespace vorlen::facts {

struct LocatedNode {
  const char* kind;
  std::optional<Span> span;
};

support::Result<std::vector<LocatedNode>, parsing::ParseFailure> enumerate_nodes(std::string_view source,
                                                                                std::uint8_t major,
                                                                                std::uint8_t minor);

}  // namespace vorlen::facts
