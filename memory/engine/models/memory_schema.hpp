// The documented relations of the index, as constant records.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace vorlen::memory::engine {

struct MemorySchemaColumn {
  std::string_view name;
  // The declared type, or "BIGINT" for a computed count.
  std::string_view type;
  std::string_view description;
  bool nullable;
};

struct MemorySchemaRelation {
  // "memory." and the relation name.
  std::string_view name;
  // "table" or "view".
  std::string_view kind;
  std::string_view description;
  // In the relation's column order.
  std::span<const MemorySchemaColumn> columns;
};

struct MemorySchema {
  // The twenty documented relations, in catalogue order.
  std::span<const MemorySchemaRelation> relations;
  std::uint32_t schema_version;
  std::uint32_t parser_contract_version;
};

}  // namespace vorlen::memory::engine
