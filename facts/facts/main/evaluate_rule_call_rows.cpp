// Evaluate-rule calls: where each call stands, its rule and test-case arguments, and where its cases come from.
#include "facts/facts/main/evaluate_rule_call_rows.hpp"

#include <algorithm>
#include <unordered_map>

#include "facts/facts/helpers/functions.hpp"
#include "facts/facts/helpers/module_bindings.hpp"

namespace vorlen::facts {
namespace {

using pp::ExprKind;

constexpr std::string_view kToolModule = "vorlen";
constexpr std::string_view kEvaluateRule = "evaluate_rule";
constexpr std::string_view kTestPrefix = "test_";

// The value of the one keyword argument of that name; nothing when none or several have it.
const pp::Expr* keyword_value(const pp::List<pp::Keyword*>& keywords, std::string_view name) {
  const pp::Expr* found = nullptr;
  for (const pp::Keyword* keyword : keywords) {
    // Keywords without a name, such as `**` unpacking, are never matched. A second match returns
    // nothing, so a repeated keyword counts as missing.
    if (!keyword->arg.present() || keyword->arg.name != name) continue;
    if (found != nullptr) return nullptr;
    found = keyword->value;
  }
  return found;
}

// Copies the views given by expression_parts into owned strings for the row, and gives nothing
// when the expression has no parts.
std::optional<std::vector<std::string>> owned_parts(const pp::Expr& expression) {
  const auto parts = expression_parts(expression);
  if (!parts) return std::nullopt;
  return std::vector<std::string>(parts->begin(), parts->end());
}

// Each call is attributed to the nearest of these nodes above it. A call inside a lambda or an
// inner class of a test therefore gets no test function.
bool is_scope_boundary(const ShapeNode& node) {
  return node.is_statement(pp::StmtKind::FunctionDef) || node.is_statement(pp::StmtKind::AsyncFunctionDef) ||
         node.is_statement(pp::StmtKind::ClassDef) || node.is_expression(ExprKind::Lambda);
}

// Kept per test function and keyed by the function's node index. The shadowed names are computed
// on the first qualifying call. The dimension rows are computed only when a case turns out to be a
// parameter.
struct TestFunctionState {
  NameSet shadowed;
  std::optional<std::vector<DimensionRow>> dimensions;
};

}  // namespace

// Gives up at once when the module cannot reach `vorlen.evaluate_rule`. Otherwise it marks scope
// boundaries in a parent-aware breadth-first walk and finds the enclosing scope of every node. It
// then resolves each call's callee against the module bindings, minus the names that the enclosing
// test function shadows, and builds one row per match in breadth-first order.
std::vector<EvaluateRuleCallRow> evaluate_rule_call_rows(const python_parser::Module& module,
                                                         const positions::LineIndex& index, std::string_view source) {
  std::vector<EvaluateRuleCallRow> rows;
  // The callee must resolve to the tool's module with one dotted part, so
  // without such an import no call qualifies.
  static_assert(kToolModule.find('.') == std::string_view::npos);
  if (!may_resolve_to(module, kToolModule, kEvaluateRule)) return rows;
  const BindingIndex bindings = index_module_bindings(module);
  const NodesWithParents walk = breadth_first_with_parents(module);
  std::vector<bool> boundary(walk.nodes.size(), false);
  for (std::size_t i = 0; i < walk.nodes.size(); ++i) boundary[i] = is_scope_boundary(walk.nodes[i]);
  // For each node this is the index of the nearest marked scope boundary, or kNoParent when there
  // is none.
  const std::vector<std::uint32_t> enclosing = enclosing_marked(walk, boundary);
  std::unordered_map<std::uint32_t, TestFunctionState> functions;
  // Calls outside test functions resolve against the module bindings alone.
  const NameSet no_shadowing;

  for (std::uint32_t i = 0; i < walk.nodes.size(); ++i) {
    const ShapeNode& node = walk.nodes[i];
    if (!node.is_expression(ExprKind::Call)) continue;
    const auto* call = node.as_expression()->as<pp::Call>();

    const pp::FunctionDef* test_function = nullptr;
    TestFunctionState* state = nullptr;
    const std::uint32_t scope = enclosing[i];
    if (scope != kNoParent && walk.nodes[scope].variant == ShapeVariant::Statement &&
        walk.nodes[scope].as_statement()->is<pp::FunctionDef>()) {
      const auto* definition = walk.nodes[scope].as_statement()->as<pp::FunctionDef>();
      // A name shorter than the prefix yields a shorter substring and so never matches; for
      // example "tes" differs from "test_".
      if (definition->name.name.substr(0, kTestPrefix.size()) == kTestPrefix) {
        test_function = definition;
        // try_emplace creates the state only on a function's first qualifying call, and later
        // calls in the same function reuse it. state and test_function are always assigned
        // together.
        auto [entry, added] = functions.try_emplace(scope);
        if (added) entry->second.shadowed = function_shadowed_names(*definition, *definition);
        state = &entry->second;
      }
    }
    const NameSet& shadowed = state != nullptr ? state->shadowed : no_shadowing;

    const auto callee = bindings.resolve_expression(*call->func, shadowed);
    // A callee that does not resolve, or that resolves to anything but `vorlen.evaluate_rule`,
    // yields no row.
    if (!callee || callee->module != kToolModule || callee->name != kEvaluateRule) continue;

    EvaluateRuleCallRow row;
    row.call_location = start_of(node, index, source);
    if (test_function != nullptr) {
      row.test_function_name = std::string(test_function->name.name);
      row.test_function_location = start_of(walk.nodes[scope], index, source);
    }
    // Only keyword arguments are read. Positional arguments leave rule and test_case absent.
    const pp::Expr* rule = keyword_value(call->keywords, "rule");
    const pp::Expr* test_case = keyword_value(call->keywords, "test_case");
    if (rule != nullptr) {
      row.rule_parts = owned_parts(*rule);
      row.rule_location = start_of(ShapeNode::expression(rule), index, source);
      row.rule_reference = bindings.resolve_expression(*rule, shadowed);
    }
    if (test_case != nullptr) {
      row.test_case_parts = owned_parts(*test_case);
      row.test_case_location = start_of(ShapeNode::expression(test_case), index, source);
    }

    // Classifies the case source in order: missing keyword; a direct rule-case call, which becomes
    // its own single known case; any non-name expression, which is dynamic; a parameter of the
    // test function; a name bound locally; any other name, which is dynamic.
    if (test_case == nullptr) {
      row.case_form = "missing";
    } else if (bindings.is_rule_case_call(*test_case, shadowed)) {
      row.case_form = "literal";
      row.case_locations.push_back(*row.test_case_location);
      row.unknown_cases = false;
    } else if (test_case->kind != ExprKind::Name) {
      row.case_form = "dynamic";
    } else {
      const std::string_view name = test_case->as<pp::Name>()->id;
      // Outside a test function the parameter list is empty. A bare name there can only be local
      // or dynamic, and the code below never runs with a null state.
      const std::vector<std::string_view> parameters =
          test_function != nullptr ? argument_names(test_function->args) : std::vector<std::string_view>{};
      if (std::find(parameters.begin(), parameters.end(), name) != parameters.end()) {
        row.case_form = "parameter";
        if (!state->dimensions) state->dimensions = dimension_rows(*test_function, bindings, index, source);
        const DimensionRow* selected = nullptr;
        std::size_t matches = 0;
        // Only a dimension that names exactly this one parameter counts. If none or several match,
        // for example two dimensions both for `case`, nothing is copied and the row keeps its
        // defaults.
        for (const DimensionRow& dimension : *state->dimensions) {
          if (dimension.names.size() == 1 && dimension.names.front() == name) {
            selected = &dimension;
            ++matches;
          }
        }
        if (matches == 1) {
          row.case_locations = selected->case_locations;
          row.unknown_cases = selected->dynamic;
        }
      } else if (shadowed.count(name)) {
        row.case_form = "local";
      } else {
        row.case_form = "dynamic";
      }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace vorlen::facts
