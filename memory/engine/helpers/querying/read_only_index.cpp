// Opening a published index read-only, and preparing the statements that read its stored relations.
#include "memory/engine/helpers/querying/read_only_index.hpp"

#include "memory/engine/helpers/sqlite/relation_check.hpp"

#include <sys/stat.h>

#include <string>
#include <utility>

namespace vorlen::memory::engine::read_only_index {

bool names_regular_file(const std::filesystem::path& path) {
  const std::string& native = path.native();
  if (native.empty() || native.find('\0') != std::string::npos) return false;
  struct stat status {};
  return ::stat(native.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

Result<sqlite::Connection> open(const std::filesystem::path& database_path, ContextPhrase open_context) {
  if (!names_regular_file(database_path)) {
    return support::err(MemoryIndexError(memory_index_error::MissingDatabase{database_path}));
  }
  // The connection never leaves this call's thread, so SQLite need not lock
  // it around every step and column read.
  auto opened = sqlite::Connection::open(database_path.native(), sqlite::kOpenReadOnly | SQLITE_OPEN_NOMUTEX);
  if (!opened) return support::err(sqlite_error(open_context, std::move(opened).error()));
  return std::move(opened).value();
}

sqlite::Result<sqlite::Statement> prepare(sqlite::Connection& connection, std::string_view sql,
                                          std::initializer_list<std::string_view> relations) {
  for (const std::string_view relation : relations) {
    // A relation that is missing altogether is left to the prepare, which names it.
    auto objects = sqlite::relation_objects(connection, relation);
    if (!objects) return support::err(std::move(objects).error());
    if (objects->empty()) continue;
    if (auto checked = sqlite::check_relation_objects(relation, *objects); !checked) {
      return support::err(std::move(checked).error());
    }
  }
  return connection.prepare(sql);
}

}  // namespace vorlen::memory::engine::read_only_index
