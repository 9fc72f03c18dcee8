// Text dump of a parsed tree in the layout of CPython's `ast`, for comparisons against CPython.
#pragma once

#include <string>
#include <string_view>

#include "python_parser/tree.hpp"

namespace vorlen::python_parser::testing {

// One line per node in pre-order, fields in CPython's order, `If` nesting rebuilt from the
// clause list and f-string values merged as CPython merges them. Positions are
// "line:col-line:col" with byte columns; nodes CPython gives no position, and the literal
// pieces and fields directly inside f-strings, show "-". The same layout is produced by
// tests/differential/python_parser/dump_ast.py from CPython's own tree.
std::string dump_tree(const Module& module, std::string_view source);
std::string dump_tree(const Expr& expression, std::string_view source);

}  // namespace vorlen::python_parser::testing
