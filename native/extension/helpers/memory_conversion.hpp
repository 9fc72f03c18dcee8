// Memory results as plain Python values.
#pragma once

#include "bindings/ref.hpp"
#include "memory/engine/models/memory_query_result.hpp"
#include "memory/engine/models/memory_schema.hpp"

namespace vorlen::native::extension {

// (schema_version, parser_contract_version, ((name, kind, description), ...)).
bindings::Ref memory_schema_object(const memory::engine::MemorySchema& schema);

// (name, kind, description, ((column, type, nullable, description), ...)).
bindings::Ref memory_relation_schema_object(const memory::engine::MemorySchemaRelation& relation);

// One cell: None, a bool, an int made by calling `int_callable` with the
// digits, a float, a str, a list, or a dict (a blob's {"$type", "hex"}).
bindings::Ref query_value_object(const memory::engine::MemoryQueryValue& value, PyObject* int_callable);

// (columns, column_types, rows, truncated), tuples throughout; builtins.int is
// looked up once per result, also when no cell is an integer.
bindings::Ref memory_query_result_object(const memory::engine::MemoryQueryResult& result);

}  // namespace vorlen::native::extension
