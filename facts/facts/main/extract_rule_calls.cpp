// Named calls and local call edges: every call with what encloses it and what it passes.
#include "facts/facts/main/extract_rule_calls.hpp"

#include "facts/facts/helpers/rule_authoring/literals.hpp"
#include "facts/facts/helpers/rule_authoring/ownership.hpp"
#include "facts/facts/helpers/rule_authoring/references.hpp"

namespace vorlen::facts {

// Both row lists come from one breadth-first walk with parent links. Ownership is built once over
// that same walk and answers by node index i, so its answers hold only for this walk.
RuleCallRows extract_rule_calls(const python_parser::Module& module, const positions::LineIndex& index,
                                std::string_view source) {
  RuleCallRows rows;
  const NodesWithParents walk = breadth_first_with_parents(module);
  const Ownership ownership(walk, index, source);
  for (std::uint32_t i = 0; i < walk.nodes.size(); ++i) {
    const ShapeNode& node = walk.nodes[i];
    if (!node.is_expression(pp::ExprKind::Call)) continue;
    const auto* call = node.as_expression()->as<pp::Call>();
    const auto [line, column] = start_of(node, index, source);
    const std::uint32_t parent = walk.parents[i];
    const bool in_loop = ownership.has_loop_ancestor(i);

    RuleNamedCallRow named;
    named.line = line;
    named.column = column;
    named.callee = qualified_reference(*call->func);
    named.enclosing_classes = ownership.enclosing_classes(i);
    named.enclosing_functions = ownership.enclosing_functions(i);
    // This is true only when the call's direct parent is an expression statement, as in `log(x)`
    // and not in `y = log(x)`. A call with no parent gives false.
    named.is_expression_statement = parent != kNoParent && walk.nodes.at(parent).is_statement(pp::StmtKind::Expr);
    // Only a bare name `super` counts; an attribute spelling such as `builtins.super()` does not.
    named.is_super_call = call->func->kind == pp::ExprKind::Name && call->func->as<pp::Name>()->id == "super";
    named.callee_name = named.callee.lenient_name;
    // The enclosing lists are innermost first, so front() is the closest one. When a list is
    // empty, the innermost field keeps its default.
    if (!named.enclosing_classes.empty()) named.innermost_class = named.enclosing_classes.front();
    if (!named.enclosing_functions.empty()) named.innermost_function = named.enclosing_functions.front();
    named.in_loop = in_loop;
    named.literal_arguments = literal_arguments(call->args, source);

    // Each enclosing function definition gets one edge, innermost first. A call at module level
    // gives no edge, and a call inside a def nested in another def gives two. Each edge is tagged
    // with that function's identity and class.
    for (std::uint32_t function : ownership.enclosing_function_nodes(i)) {
      rows.local_call_edges.push_back(LocalCallEdgeRow{line, column, ownership.identity(function),
                                                       ownership.innermost_class(function), named.callee, in_loop});
    }
    // named is moved only after the edge loop, because every edge copies named.callee first.
    rows.named_calls.push_back(std::move(named));
  }
  return rows;
}

}  // namespace vorlen::facts
