// Small classifications of class and module statements shared by the declaration extractors.
#pragma once

#include <string>
#include <vector>

#include "python_parser/tree.hpp"

namespace vorlen::facts {

namespace pp = ::vorlen::python_parser;

// The first decorator whose name ends with "dataclass", or null.
const pp::Expr* dataclass_decorator(const pp::ClassDef& definition);

// An expression statement whose value is a str literal (implicit
// concatenation included; bytes and f-strings are not).
bool is_string_statement(const pp::Stmt& statement);

// The base names of the positional bases in order, bases without one left out.
std::vector<std::string> base_name_list(const pp::ClassDef& definition);

// The names of the decorators in order, empty names left out.
std::vector<std::string> decorator_name_list(const pp::List<pp::Expr*>& decorators);

}  // namespace vorlen::facts
