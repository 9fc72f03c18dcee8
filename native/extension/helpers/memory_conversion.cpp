// Memory results as plain Python values: tuples of fixed length per record.
#include "native/extension/helpers/memory_conversion.hpp"

#include "bindings/values.hpp"

namespace vorlen::native::extension {

using bindings::Ref;
using bindings::to_flag;
using bindings::to_int;
using bindings::to_text;
using bindings::tuple_map;
using bindings::tuple_of;

Ref memory_schema_object(const memory::engine::MemorySchema& schema) {
  Ref relations = tuple_map(schema.relations, [](const memory::engine::MemorySchemaRelation& relation) {
    return tuple_of({to_text(relation.name), to_text(relation.kind), to_text(relation.description)});
  });
  return tuple_of({to_int(schema.schema_version), to_int(schema.parser_contract_version), relations});
}

Ref memory_relation_schema_object(const memory::engine::MemorySchemaRelation& relation) {
  Ref columns = tuple_map(relation.columns, [](const memory::engine::MemorySchemaColumn& column) {
    return tuple_of({to_text(column.name), to_text(column.type), to_flag(column.nullable),
                     to_text(column.description)});
  });
  return tuple_of({to_text(relation.name), to_text(relation.kind), to_text(relation.description), columns});
}

}  // namespace vorlen::native::extension
