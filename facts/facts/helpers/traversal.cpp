// Breadth-first walks with an explicit queue, and node spans.
#include "facts/facts/helpers/traversal.hpp"

#include <deque>

namespace vorlen::facts {
namespace {

// The five characters skipped as whitespace when looking for closing parentheses after an
// annotation.
bool is_blank(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

// The end of a parameter with an annotation: the annotation's end, moved over
// the closing parentheses that wrap it (those opened between the name and the
// annotation).
std::uint64_t parameter_end(const pp::Arg& parameter, std::string_view source) {
  const std::uint64_t length = source.size();
  const std::uint64_t name_end = parameter.name.range.end;
  // Clamped to the source length so the first scan never indexes past the end of `source`.
  const std::uint64_t annotation_start = std::min<std::uint64_t>(parameter.annotation->range.start, length);
  std::uint64_t end = parameter.annotation->range.end;
  // Counts the '(' opened between the name and the annotation, so `x: (int)` leaves depth 1 for
  // the second scan to close.
  std::int64_t depth = 0;
  for (std::uint64_t i = name_end; i < annotation_start; ++i) {
    const char c = source[i];
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      // A ')' with no matching '(' in this stretch is ignored, so depth never goes negative.
      if (depth > 0) --depth;
    } else if (c == '#') {
      while (i < annotation_start && source[i] != '\n') ++i;
    }
  }
  // With nothing left open, or no text after the annotation, the annotation's own end is the
  // parameter's end.
  if (depth == 0 || end >= length) return end;
  // Walks forward from the annotation, passing over blanks, comments and line continuations and
  // consuming ')' until every paren opened before the annotation is closed.
  for (std::uint64_t i = end; i < length && depth > 0;) {
    const char c = source[i];
    if (is_blank(c)) {
      ++i;
    } else if (c == '#') {
      while (i < length && source[i] != '\n') ++i;
    } else if (c == '\\' && i + 1 < length && (source[i + 1] == '\n' || source[i + 1] == '\r')) {
      // A line continuation lies between the annotation and its parenthesis.
      i += (source[i + 1] == '\r' && i + 2 < length && source[i + 2] == '\n') ? 3 : 2;
    } else if (c == ')') {
      --depth;
      ++i;
      // The end moves only past a ')', so blanks or a comment after the last closer stay outside
      // the range; for `x: ( int ) ,` the range ends just after ')'.
      end = i;
    } else {
      // Any other character stops the scan, leaving the end after the last ')' consumed.
      break;
    }
  }
  return end;
}

// Visits `start` and then its descendants level by level, passing each node the visit-order index
// of its parent.
template <typename Visit>
void walk(const ShapeNode& start, Visit&& visit) {
  std::deque<std::pair<ShapeNode, std::uint32_t>> queue;
  NodeList scratch;
  // The start node has no parent, so it carries kNoParent.
  queue.emplace_back(start, kNoParent);
  // Each pop makes exactly one visit call, so this counter is the popped node's index in visit
  // order; its children record it as their parent.
  std::uint32_t index = 0;
  while (!queue.empty()) {
    const auto [node, parent] = queue.front();
    queue.pop_front();
    visit(node, parent);
    // Cleared before each call because children() appends to the list and never clears it.
    scratch.clear();
    children(node, scratch);
    for (const ShapeNode& child : scratch) queue.emplace_back(child, index);
    ++index;
  }
}

}  // namespace

NodeList breadth_first_from(const ShapeNode& start) {
  NodeList nodes;
  // The parent index is dropped here.
  walk(start, [&](const ShapeNode& node, std::uint32_t) { nodes.push_back(node); });
  return nodes;
}

NodesWithParents breadth_first_with_parents(const pp::Module& module) {
  NodesWithParents result;
  // The module is visited first, so parents[0] is kNoParent and every later parent index is
  // smaller than its child's index.
  walk(ShapeNode::module(&module), [&](const ShapeNode& node, std::uint32_t parent) {
    result.nodes.push_back(node);
    result.parents.push_back(parent);
  });
  return result;
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> byte_range(const ShapeNode& node, std::string_view source) {
  using Range = std::pair<std::uint64_t, std::uint64_t>;
  const auto of = [](const pp::Range& range) { return Range{range.start, range.end}; };
  switch (node.variant) {
    // Variants that CPython gives no position get no range.
    case ShapeVariant::Module:
    case ShapeVariant::Parameters:
    case ShapeVariant::EmptyParameters:
    case ShapeVariant::Comprehension:
    case ShapeVariant::MatchCase:
    case ShapeVariant::WithItem: return std::nullopt;
    case ShapeVariant::Statement: return of(node.as_statement()->range);
    case ShapeVariant::ElifTail: {
      const pp::If* owner = node.as_elif_owner();
      // Runs from the clause at index `first` to the end of the last clause; with first = 1 on an
      // if/elif/elif, it covers the second and third clauses. `first` must be a valid clause
      // index.
      return Range{owner->clauses[node.first]->range.start, owner->clauses.back()->range.end};
    }
    case ShapeVariant::Expression: return of(node.as_expression()->range);
    case ShapeVariant::GeneratorArgument:
    // For these variants the range is stored directly in first and last.
    case ShapeVariant::LiteralRun: return Range{node.first, node.last};
    case ShapeVariant::Parameter: {
      const pp::Arg* parameter = node.as_parameter();
      const std::uint64_t start = parameter->name.range.start;
      // Without an annotation, the parameter spans only its name.
      if (parameter->annotation == nullptr) return Range{start, parameter->name.range.end};
      return Range{start, parameter_end(*parameter, source)};
    }
    case ShapeVariant::Keyword: return of(node.as_keyword()->range);
    case ShapeVariant::ExceptHandler: return of(node.as_handler()->range);
    case ShapeVariant::Alias: return of(node.as_alias()->range);
    case ShapeVariant::Pattern: return of(node.as_pattern()->range);
    case ShapeVariant::TypeParam: return of(node.as_type_param()->range);
    case ShapeVariant::Interpolation: return of(node.as_interpolation()->range);
    case ShapeVariant::FormatSpec: {
      const pp::Range& range = node.as_format_spec()->range;
      // A format spec's own range starts after the ':'; CPython's starts at it.
      return Range{range.start == 0 ? 0 : range.start - 1, range.end};
    }
  }
  // Reached only for a value outside the listed enumerators.
  return std::nullopt;
}

std::optional<Span> span(const ShapeNode& node, const positions::LineIndex& index, std::string_view source) {
  const auto range = byte_range(node, source);
  if (!range) return std::nullopt;
  // Both byte offsets are converted to line and column through the same LineIndex.
  const auto [start_line, start_column] = index.locate(range->first);
  const auto [end_line, end_column] = index.locate(range->second);
  return Span{start_line, start_column, end_line, end_column};
}

std::pair<std::uint32_t, std::uint32_t> start_of(const ShapeNode& node, const positions::LineIndex& index,
                                                 std::string_view source) {
  const auto range = byte_range(node, source);
  if (!range) return {1, 0};
  return index.locate(range->first);
}

}  // namespace vorlen::facts
