// Shared pieces of the function-level families.
#include "facts/facts/helpers/functions.hpp"

#include "facts/facts/helpers/naming.hpp"

namespace vorlen::facts {

// Two passes: every FunctionDef index in node order, then every AsyncFunctionDef, so the result is
// not ascending overall; nodes [async at 2, def at 5] give [5, 2].
std::vector<std::uint32_t> function_positions(const NodeList& nodes) {
  std::vector<std::uint32_t> positions;
  for (std::uint32_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].is_statement(pp::StmtKind::FunctionDef)) positions.push_back(i);
  }
  for (std::uint32_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].is_statement(pp::StmtKind::AsyncFunctionDef)) positions.push_back(i);
  }
  return positions;
}

std::vector<std::uint32_t> enclosing_marked(const NodesWithParents& walk, const std::vector<bool>& marked) {
  // The root at index 0 has no parent and keeps kNoParent, which is why the loop below starts at
  // 1.
  std::vector<std::uint32_t> enclosing(walk.nodes.size(), kNoParent);
  // Breadth-first order puts every parent before its children.
  for (std::size_t i = 1; i < walk.nodes.size(); ++i) {
    const std::uint32_t parent = walk.parents[i];
    // A marked parent is the answer; otherwise the parent's own answer, already filled because it
    // comes earlier. With chain 0 (marked), 1, 2, entry 2 becomes enclosing[1], which is 0.
    enclosing[i] = marked[parent] ? parent : enclosing[parent];
  }
  return enclosing;
}

std::optional<std::string> dotted_call_name(const pp::Expr& callee) {
  std::vector<std::string_view> attributes;  // outermost first
  const pp::Expr* current = &callee;
  // Attribute names are gathered outermost first and appended in reverse below.
  while (current->kind == pp::ExprKind::Attribute) {
    const auto* attribute = current->as<pp::Attribute>();
    attributes.push_back(attribute->attr.name);
    current = attribute->value;
  }
  std::string name;
  if (current->kind == pp::ExprKind::Name) {
    name = current->as<pp::Name>()->id;
  } else if (attributes.empty()) {
    return std::nullopt;
  }
  for (auto it = attributes.rbegin(); it != attributes.rend(); ++it) {
    // The dot goes only between parts, so a result built from attributes alone has no leading dot.
    if (!name.empty()) name += '.';
    name += *it;
  }
  return name;
}

std::vector<std::string_view> assigned_target_names(const ShapeNode& node) {
  if (node.variant != ShapeVariant::Statement) return {};
  return assignment_target_names(*node.as_statement());
}

std::vector<std::string_view> argument_names(const pp::Arguments* parameters) {
  std::vector<std::string_view> names;
  if (parameters == nullptr) return names;
  const pp::Arguments& args = *parameters;
  // The extra two slots are for `*args` and `**kwargs`.
  names.reserve(args.posonlyargs.size() + args.args.size() + args.kwonlyargs.size() + 2);
  for (const pp::Arg* arg : args.posonlyargs) names.push_back(arg->name.name);
  for (const pp::Arg* arg : args.args) names.push_back(arg->name.name);
  if (args.vararg != nullptr) names.push_back(args.vararg->name.name);
  for (const pp::Arg* arg : args.kwonlyargs) names.push_back(arg->name.name);
  if (args.kwarg != nullptr) names.push_back(args.kwarg->name.name);
  return names;
}

std::unordered_set<std::string_view> nonreceiver_parameter_names(const pp::FunctionDef& definition) {
  const std::vector<std::string_view> all = argument_names(definition.args);
  std::unordered_set<std::string_view> names(all.begin(), all.end());
  // Receiver names are removed wherever they appear, not only in first position.
  names.erase("self");
  names.erase("cls");
  return names;
}

std::unordered_map<std::string_view, const char*> nonreceiver_parameter_kinds(const pp::FunctionDef& definition) {
  std::unordered_map<std::string_view, const char*> kinds;
  // Unlike argument_names, this dereferences definition.args without a null check, so it must be
  // present.
  const pp::Arguments& args = *definition.args;
  for (const pp::Arg* arg : args.posonlyargs) kinds[arg->name.name] = "positional_only";
  for (const pp::Arg* arg : args.args) kinds[arg->name.name] = "positional_or_keyword";
  for (const pp::Arg* arg : args.kwonlyargs) kinds[arg->name.name] = "keyword_only";
  // Written after the keyword-only loop, so on a repeated name `*args` or `**kwargs` gives the
  // final kind.
  if (args.vararg != nullptr) kinds[args.vararg->name.name] = "vararg";
  if (args.kwarg != nullptr) kinds[args.kwarg->name.name] = "kwarg";
  kinds.erase("self");
  kinds.erase("cls");
  return kinds;
}

bool is_dunder_name(std::string_view name) {
  // The prefix and suffix may overlap: "__" and "___" are dunder, "__x" is not.
  return name.size() >= 2 && name.substr(0, 2) == "__" && name.substr(name.size() - 2) == "__";
}

bool has_setter_decorator(const pp::FunctionDef& definition) {
  constexpr std::string_view kSetter = ".setter";
  for (const pp::Expr* decorator : definition.decorator_list) {
    const std::string name = decorator_name(*decorator);
    if (name.size() >= kSetter.size() && name.compare(name.size() - kSetter.size(), kSetter.size(), kSetter) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace vorlen::facts
