// The names bound in one scope: a statement list taken as a scope, and a function's local names.
#pragma once

#include <string_view>
#include <unordered_set>

#include "facts/facts/helpers/shape.hpp"

namespace vorlen::facts {

// Views of identifier texts in the syntax tree.
using NameSet = std::unordered_set<std::string_view>;

struct ScopeMetadata {
  NameSet bindings;  // every name the scope's own code binds
  NameSet global_names;
  NameSet nonlocal_names;
};

struct LocalScope {
  NameSet local_names;
  NameSet global_names;
  NameSet nonlocal_names;
};

// The names bound by `statements` taken as one scope. Nested definitions bind
// their own name only; lambdas and comprehensions bind nothing; imports bind
// only when `count_imports` is set.
ScopeMetadata scope_metadata(const pp::List<pp::Stmt*>& statements, bool count_imports);

// Parameters and bindings of the body (imports counted), less the names the
// body declares global or nonlocal.
LocalScope function_local_bindings(const pp::FunctionDef& definition);

}  // namespace vorlen::facts
