// Fact rows of module layout, dataclasses and class declarations.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vorlen::facts {

// (line, column) of a node's start; (1, 0) for a node without a span.
using RowLocation = std::pair<std::uint32_t, std::uint32_t>;

// One top-level statement of a module, the docstring excluded.
struct ModuleStatementRow {
  RowLocation location{1, 0};
  bool is_import = false;
  bool is_assignment = false;
  bool is_type_alias_statement = false;
  bool is_type_checking_import_block = false;
  bool is_model_class = false;
  bool is_type_class = false;
  bool is_exception_class = false;
  std::vector<std::string> assignment_target_names;
  std::optional<std::string> function_name;
  std::optional<std::string> class_name;
  bool is_dataclass_declaration = false;
  bool is_string_statement = false;
  bool assigns_dunder_all = false;
  bool is_rule_decorated_function = false;
  bool is_nonexecuting_guard = false;
};

struct TypeDeclarationRow {
  RowLocation location{1, 0};
  bool is_private = false;
};

// A call and, when its callee is a bare Name, that name.
struct NamedCallRow {
  RowLocation location{1, 0};
  std::optional<std::string> name;
};

struct ModuleDeclarationRows {
  std::vector<ModuleStatementRow> statements;
  bool is_empty_or_docstring_only = false;
  bool is_pure_reexport = false;
  std::uint32_t top_level_class_count = 0;
  std::vector<RowLocation> dunder_all_locations;
  std::vector<RowLocation> import_time_call_locations;
  std::vector<std::string> main_entry_names;
  std::vector<NamedCallRow> main_calls;
  std::vector<RowLocation> model_class_locations;
  // Type classes first, then type aliases.
  std::vector<TypeDeclarationRow> type_declarations;
  std::vector<RowLocation> exception_class_locations;
};

struct DataclassRow {
  std::string name;
  RowLocation location{1, 0};
  std::vector<std::string> field_names;
  bool frozen = false;
  bool is_bare_dataclass_name = false;
};

struct ClassMethodRow {
  std::string name;
  std::vector<std::string> decorator_names;
  RowLocation location{1, 0};
};

struct ClassDeclarationRow {
  std::string name;
  std::vector<std::string> base_names;
  std::vector<std::string> decorator_names;
  RowLocation location{1, 0};
  bool is_top_level = false;
  std::vector<ClassMethodRow> methods;
};

}  // namespace vorlen::facts
