// Imports and private capitalised attribute accesses.
#include "facts/facts/main/reference_rows.hpp"

#include <unordered_map>
#include <vector>

#include "facts/facts/helpers/traversal.hpp"
#include "support/unicode.hpp"

namespace vorlen::facts {
namespace {

// Collects, from one breadth-first walk of a module, a row for every import statement and an event
// stream that mixes those imports with accesses to attributes named `_` plus an upper-case letter.
// From-imports are turned into rows first and plain imports second, so the imports vector is
// ordered by kind and then by walk position. The event stream follows the walk itself and points
// back into that vector through a map from node position to row index. BaseNames caches chain
// roots across the whole event pass, and split_dotted and alias_rows shape each import's module
// path and bound names.
std::vector<std::string> split_dotted(std::string_view text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = text.find('.', start);
    // Each part runs up to the next dot, or to the end after the last dot, so `a..b` yields `a`,
    // an empty part and `b`, and an empty text yields one empty part.
    parts.emplace_back(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

// Each alias keeps its written name; the bound name is the `as` name when present, else the text
// after the last dot, so `a.b.c` binds `c` and `os` binds `os`.
std::vector<ImportAliasRow> alias_rows(const pp::List<pp::Alias*>& aliases) {
  std::vector<ImportAliasRow> rows;
  rows.reserve(aliases.size());
  for (const pp::Alias* alias : aliases) {
    std::string_view bound = alias->asname.name;
    if (!alias->asname.present()) {
      const std::size_t dot = alias->name.rfind('.');
      bound = dot == std::string_view::npos ? alias->name : alias->name.substr(dot + 1);
    }
    rows.push_back(ImportAliasRow{std::string(alias->name), std::string(bound)});
  }
  return rows;
}

// Base names of attribute chains, remembered per node: a chain of n links whose
// every link is reported costs n steps in all, not n squared.
class BaseNames {
 public:
  // Walks down value links until it reaches a Name, which gives the answer, or a non-Attribute
  // expression, which gives none, or a link already answered; every link passed is then stored
  // with that answer.
  std::optional<std::string_view> of(const pp::Attribute& attribute) {
    pending_.clear();
    const pp::Expr* current = &attribute;
    std::optional<std::string_view> found;
    for (;;) {
      if (current->kind == pp::ExprKind::Name) {
        found = current->as<pp::Name>()->id;
        break;
      }
      if (current->kind != pp::ExprKind::Attribute) break;
      const auto known = known_.find(current);
      if (known != known_.end()) {
        found = known->second;
        break;
      }
      pending_.push_back(current);
      current = current->as<pp::Attribute>()->value;
    }
    // Misses are cached too: a chain ending in anything but a Name stores nullopt for each of its
    // links.
    for (const pp::Expr* link : pending_) known_.emplace(link, found);
    return found;
  }

 private:
  // Keyed by node address; the stored views point into the tree, so entries stay usable only while
  // the module lives.
  std::unordered_map<const pp::Expr*, std::optional<std::string_view>> known_;
  std::vector<const pp::Expr*> pending_;
};

}  // namespace

std::optional<std::string_view> attribute_base_name(const pp::Expr& expression) {
  const pp::Expr* current = &expression;
  while (current->kind == pp::ExprKind::Attribute) current = current->as<pp::Attribute>()->value;
  if (current->kind == pp::ExprKind::Name) return current->as<pp::Name>()->id;
  return std::nullopt;
}

// The second character is decoded from UTF-8 at byte 1, so a multi-byte upper-case letter
// qualifies; an invalid sequence there, or a second `_` as in `__X`, gives false.
bool is_private_capitalised(std::string_view attribute) {
  if (attribute.size() < 2 || attribute[0] != '_') return false;
  const support::unicode::Decoded second = support::unicode::decode(attribute, 1);
  return second.valid && support::unicode::is_uppercase(second.code_point);
}

ReferenceRows reference_rows(const pp::Module& module, const positions::LineIndex& index, std::string_view source) {
  ReferenceRows rows;
  const NodeList nodes = breadth_first_from(ShapeNode::module(&module));
  // The module's own statements follow the module node directly.
  const auto is_module_level = [&](std::size_t at) { return at >= 1 && at <= module.body.size(); };

  // Filled by the two import passes below and read by the event pass.
  std::unordered_map<std::size_t, std::size_t> row_of;
  for (std::size_t at = 0; at < nodes.size(); ++at) {
    if (!nodes[at].is_statement(pp::StmtKind::ImportFrom)) continue;
    const auto* statement = nodes[at].as_statement()->as<pp::ImportFrom>();
    ImportRow row;
    row.location = start_of(nodes[at], index, source);
    if (statement->has_module && !statement->module.empty()) row.module_parts = split_dotted(statement->module);
    row.aliases = alias_rows(statement->names);
    row.level = statement->level;
    row.is_from = true;
    row.is_module_level = is_module_level(at);
    row_of.emplace(at, rows.imports.size());
    rows.imports.push_back(std::move(row));
  }
  // Plain imports are appended after every from-import; their level, is_from and module_parts keep
  // the defaults.
  for (std::size_t at = 0; at < nodes.size(); ++at) {
    if (!nodes[at].is_statement(pp::StmtKind::Import)) continue;
    ImportRow row;
    row.location = start_of(nodes[at], index, source);
    row.aliases = alias_rows(nodes[at].as_statement()->as<pp::Import>()->names);
    row.is_module_level = is_module_level(at);
    row_of.emplace(at, rows.imports.size());
    rows.imports.push_back(std::move(row));
  }

  BaseNames base_names;
  // The events follow walk order; row_of.at cannot miss, because both import kinds were indexed
  // above.
  for (std::size_t at = 0; at < nodes.size(); ++at) {
    const ShapeNode& node = nodes[at];
    if (node.is_statement(pp::StmtKind::Import) || node.is_statement(pp::StmtKind::ImportFrom)) {
      rows.events.emplace_back(ImportEventRow{row_of.at(at)});
    } else if (node.is_expression(pp::ExprKind::Attribute)) {
      const auto* attribute = node.as_expression()->as<pp::Attribute>();
      // Other attributes are skipped before any base-name work.
      if (!is_private_capitalised(attribute->attr.name)) continue;
      const auto base = base_names.of(*attribute);
      // `a.b._C` gives base `a`; a chain rooted in anything but a Name carries no base.
      rows.events.emplace_back(AttributeEventRow{std::string(attribute->attr.name),
                                                 base ? std::optional<std::string>(*base) : std::nullopt,
                                                 start_of(node, index, source)});
    }
  }
  return rows;
}

}  // namespace vorlen::facts
