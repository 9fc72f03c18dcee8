// The schema text of the memory index: the one copy that is executed and shown.
#pragma once

#include <cstdint>
#include <string_view>

namespace vorlen::memory::engine {

// The values of the one `meta` row the text writes.
inline constexpr std::uint32_t kSchemaVersion = 3;
inline constexpr std::uint32_t kParserContractVersion = 1;

// The one copy of the text, defined once so that every use shares it.
// Layout: a line feed, then each statement followed by ";", a line feed and an
// empty line; one item per line in a table, four spaces in; keywords and type
// names upper case, function and other names lower case.
extern const std::string_view kMemorySchemaSql;

}  // namespace vorlen::memory::engine
