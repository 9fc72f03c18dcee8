// Names and parameter lists of the Python-visible memory functions.
#pragma once

#include "facts/extension/helpers/gateway/signatures.hpp"

namespace vorlen::native::extension {

// Each list gives the parameter names Python sees for the function of the same name. The macro's
// *_signature constant is what the registration table pairs with that function.
VORLEN_SIGNATURE(memory_dependency_probe, "repository_root");
VORLEN_SIGNATURE(memory_summary, "repository_root");
VORLEN_SIGNATURE(memory_rebuild, "repository_root", "database_path");
VORLEN_SIGNATURE(memory_check, "repository_root", "database_path");
VORLEN_SIGNATURE(memory_archive, "repository_root", "database_path", "requested_paths", "archive_after_days",
                 "confirmed");
VORLEN_SIGNATURE(memory_sync, "repository_root", "database_path");
VORLEN_SIGNATURE(memory_overview, "database_path");
// The two schema functions take no parameters, so their Signature is spelled out with an empty
// list instead of through the macro.
inline constexpr ::vorlen::bindings::Signature memory_schema_sql_signature{"memory_schema_sql", {}};
inline constexpr ::vorlen::bindings::Signature memory_schema_signature{"memory_schema", {}};
VORLEN_SIGNATURE(memory_relation_schema, "name");
VORLEN_SIGNATURE(memory_query, "database_path", "sql", "limit");
VORLEN_SIGNATURE(memory_graph, "database_path", "request");

}  // namespace vorlen::native::extension
