// Syntactic classifications of definitions and statements by the names written in them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "python_parser/tree.hpp"

namespace vorlen::facts {

namespace pp = ::vorlen::python_parser;

// `a.b(1)(2)` is named `a.b`; `x[0].setter` is `setter`; anything else without a name is "".
std::string decorator_name(const pp::Expr& decorator);

// `enum.Enum` gives `Enum`, `typing.Generic[T]` gives `Generic`; calls are not unwrapped.
std::optional<std::string_view> subscript_base_name(const pp::Expr& expression);

// The plain Name targets of an Assign, or of an AnnAssign; nothing for other statements.
std::vector<std::string_view> assignment_target_names(const pp::Stmt& statement);

bool is_type_class(const pp::ClassDef& definition);
bool is_model_class(const pp::ClassDef& definition);
bool is_exception_class(const pp::ClassDef& definition);
bool is_public_type_alias(const pp::Stmt& statement);
// `TYPE_CHECKING`, or `__name__ == '__main__'` written in that order.
bool is_nonexecuting_guard(const pp::Expr& test);
bool is_rule_decorated_function(const pp::Stmt& statement);

}  // namespace vorlen::facts
