// memory_schema_sql: the schema text that every build executes.
#pragma once

#include <string_view>

namespace vorlen::memory::engine {

// The very text the build runs; static, never fails.
std::string_view memory_schema_sql();

}  // namespace vorlen::memory::engine
