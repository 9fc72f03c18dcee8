// Function contracts: return annotation category and display, yields, first meaningful return.
#include "facts/facts/main/extract_function_contracts.hpp"

#include <algorithm>

#include "facts/facts/helpers/contracts.hpp"
#include "facts/facts/helpers/traversal.hpp"

namespace vorlen::facts {
namespace {

// Pairs a definition with its (line, column) start, which is the sort key.
struct OrderedFunction {
  const pp::FunctionDef* definition;
  std::pair<std::uint32_t, std::uint32_t> start;
};

// Plain definitions in breadth-first order, then async ones, sorted stably by
// where their keyword starts.
std::vector<OrderedFunction> ordered_functions(const pp::Module& module, const positions::LineIndex& index,
                                               std::string_view source) {
  const NodeList nodes = breadth_first_from(ShapeNode::module(&module));
  std::vector<OrderedFunction> functions;
  for (const pp::StmtKind kind : {pp::StmtKind::FunctionDef, pp::StmtKind::AsyncFunctionDef}) {
    for (const ShapeNode& node : nodes) {
      if (node.is_statement(kind)) {
        // Async definitions are read through the same FunctionDef view as plain ones.
        functions.push_back({node.as_statement()->as<pp::FunctionDef>(), start_of(node, index, source)});
      }
    }
  }
  // Pairs compare by line and then by column. For example, (3, 4) sorts before (10, 0), and equal
  // starts keep their collection order.
  std::stable_sort(functions.begin(), functions.end(),
                   [](const OrderedFunction& a, const OrderedFunction& b) { return a.start < b.start; });
  return functions;
}

}  // namespace

std::vector<FunctionContractRow> extract_function_contracts(const pp::Module& module,
                                                            const positions::LineIndex& index, std::string_view source,
                                                            std::uint8_t major, std::uint8_t minor) {
  std::vector<FunctionContractRow> rows;
  for (const OrderedFunction& function : ordered_functions(module, index, source)) {
    const pp::FunctionDef& definition = *function.definition;
    FunctionContractRow row;
    row.line = function.start.first;
    row.column = function.start.second;
    // Only the body's own statements are passed to return_shape. The first range found becomes the
    // return location, and a yield reported for any statement marks the function as yielding.
    for (const pp::Stmt* statement : definition.body) {
      const ReturnShape shape = return_shape(ShapeNode::statement(statement));
      if (!row.return_location && shape.range) row.return_location = index.locate(shape.range->start);
      row.yields = row.yields || shape.yields;
    }
    auto [category, display] = annotation_category(definition.returns, major, minor);
    row.category = category;
    row.display = std::move(display);
    row.name = std::string(definition.name.name);
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace vorlen::facts
