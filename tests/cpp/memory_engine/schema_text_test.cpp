// The schema text: its layout, what executing it creates, and that the build runs exactly it.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "memory/engine/helpers/schema/create_memory_schema.hpp"
#include "memory/engine/helpers/schema/schema_text.hpp"
#include "memory/engine/main/memory_schema_sql.hpp"
#include "test_database.hpp"

namespace vorlen::memory::engine {
namespace {

using testing::rows;

// The eight tables, in the order the text creates them.
const std::vector<std::string> kTables = {"meta",  "_document_keys", "documents", "sections",
                                          "_list_items", "links", "tags", "skill_files"};
// The fifteen views. list_items is created straight after the tables and before the meta row; the
// other fourteen follow the insert in this order.
const std::vector<std::string> kViews = {
    "list_items",    "current_documents", "tasks",         "current_tasks",     "archived_tasks",
    "task_phases",   "checkboxes",        "task_checkboxes", "relationships",   "task_dependencies",
    "blocked_tasks", "notes",             "decisions",     "skills",            "broken_links"};

// The statements of the text, each without its ";".
std::vector<std::string> statements(std::string_view text) {
  std::vector<std::string> out;
  // Starting at 1 skips the line feed the text opens with. Each statement ends at ";\n\n", and the
  // next one starts right after those three characters. Example: "\nA;\n\nB;\n\n" yields "A" and
  // "B", and at finishes at 9, the text's size.
  std::size_t at = 1;
  for (;;) {
    const std::size_t end = text.find(";\n\n", at);
    if (end == std::string_view::npos) break;
    out.emplace_back(text.substr(at, end - at));
    at = end + 3;
  }
  // at reaches the size only when the text ends exactly on a terminator, so any stray tail is
  // reported.
  EXPECT_EQ(at, text.size()) << "text after the last statement";
  return out;
}

std::vector<std::string> lines(const std::string& statement) {
  std::vector<std::string> out;
  std::size_t at = 0;
  for (;;) {
    const std::size_t end = statement.find('\n', at);
    // With no further line feed, npos takes the rest of the statement as the last line.
    out.push_back(statement.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return out;
}

TEST(SchemaText, IsTheTextThatMemorySchemaSqlReturns) {
  // Equal data pointers show the function hands out the constant's own storage.
  EXPECT_EQ(memory_schema_sql().data(), kMemorySchemaSql.data());
  EXPECT_EQ(memory_schema_sql(), kMemorySchemaSql);
}

TEST(SchemaText, FramingAndStatementOrder) {
  const std::string_view text = memory_schema_sql();
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.front(), '\n');
  EXPECT_TRUE(text.ends_with(";\n\n"));
  EXPECT_FALSE(text.ends_with(";\n\n\n"));
  for (const char c : text) EXPECT_TRUE(static_cast<unsigned char>(c) < 0x80) << "non-ASCII byte";

  const auto all = statements(text);
  std::vector<std::string> expected;
  for (const auto& table : kTables) expected.push_back("CREATE TABLE " + table + " (");
  expected.push_back("CREATE VIEW list_items AS");
  // The single meta row is inserted after list_items and before every other view.
  expected.push_back("INSERT INTO meta VALUES (3, 1)");
  // This starts at 1 because kViews[0], list_items, was already placed before the insert.
  for (std::size_t i = 1; i < kViews.size(); ++i) expected.push_back("CREATE VIEW " + kViews[i] + " AS");
  ASSERT_EQ(all.size(), expected.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(lines(all[i]).front(), expected[i]) << "statement " << i;
    // statements() splits only at ";\n\n". A blank line or a ";" inside a statement would
    // therefore break the one-statement-per-block layout without failing the split.
    EXPECT_EQ(all[i].find("\n\n"), std::string::npos) << "blank line inside statement " << i;
    EXPECT_EQ(all[i].find(';'), std::string::npos) << "second statement inside statement " << i;
  }
  std::size_t inserts = 0;
  // This counts the word INSERT anywhere in the text, so the meta row must be the only insert of
  // any kind.
  for (std::size_t at = text.find("INSERT"); at != std::string_view::npos; at = text.find("INSERT", at + 1)) ++inserts;
  EXPECT_EQ(inserts, 1u);
  EXPECT_EQ(text.find("CREATE INDEX"), std::string_view::npos);
  EXPECT_EQ(text.find("WITHOUT ROWID"), std::string_view::npos);
}

TEST(SchemaText, TablesHoldOneIndentedItemPerLine) {
  for (const auto& statement : statements(memory_schema_sql())) {
    if (!statement.starts_with("CREATE TABLE")) continue;
    const auto body = lines(statement);
    ASSERT_GE(body.size(), 3u);
    EXPECT_EQ(body.back(), ")") << body.front();
    for (std::size_t i = 1; i + 1 < body.size(); ++i) {
      const std::string& item = body[i];
      // Items are indented by exactly four spaces, and something other than a space must follow
      // them.
      EXPECT_TRUE(item.starts_with("    ") && item.size() > 4 && item[4] != ' ') << item;
      // The last item sits at size - 2 because the final line is the closing ")".
      const bool last = i + 2 == body.size();
      EXPECT_EQ(item.ends_with(","), !last) << item;
    }
    const std::string& first = body.front();
    EXPECT_TRUE(first.starts_with("CREATE TABLE ") && first.ends_with(" (")) << first;
  }
}

TEST(SchemaText, ViewsOpenWithTheirNameAndSelectOnTheNextLine) {
  for (const auto& statement : statements(memory_schema_sql())) {
    if (!statement.starts_with("CREATE VIEW")) continue;
    const auto body = lines(statement);
    ASSERT_GE(body.size(), 2u);
    EXPECT_TRUE(body[1].starts_with("SELECT")) << body.front();
  }
}

// Words outside string literals: SQL keywords and type names upper case, every
// other word (function names included) lower case.
TEST(SchemaText, KeywordsUpperCaseAndNamesLowerCase) {
  const std::set<std::string> types = {"INTEGER", "UBIGINT", "HUGEINT", "UTINYINT", "VARCHAR", "BOOLEAN", "BLOB",
                                       "TEXT"};
  const std::string_view text = memory_schema_sql();
  std::set<std::string> functions;
  std::string previous;
  std::size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (c == '\'') {
      // Jumping past the closing quote leaves words inside string literals unchecked.
      at = text.find('\'', at + 1) + 1;
      continue;
    }
    if (!(std::isalpha(static_cast<unsigned char>(c)) || c == '_')) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_')) ++end;
    const std::string word(text.substr(at, end - at));
    std::string upper = word;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // sqlite3_keyword_check matches keywords in any case, so a lower-case keyword is still found
    // and then fails the upper-case comparison.
    const bool keyword = sqlite3_keyword_check(word.data(), static_cast<int>(word.size())) != 0;
    // Type names are listed separately because some of them are not SQLite keywords.
    if (keyword || types.count(upper) != 0) {
      EXPECT_EQ(word, upper) << "keyword or type in lower case";
    } else {
      EXPECT_EQ(word.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos) << word;
      // A lower-case word directly followed by "(" is taken as a function call. The exception is
      // the table name after REFERENCES in a foreign key.
      if (end < text.size() && text[end] == '(' && previous != "REFERENCES") functions.insert(word);
    }
    previous = word;
    at = end;
  }
  // The function names really are there, so the rule above was exercised for them.
  EXPECT_EQ(functions, (std::set<std::string>{"coalesce", "count", "substr"}));
}

TEST(SchemaText, CreatesExactlyTheTablesViewsAndMetaRow) {
  auto db = testing::fresh_index();
  std::vector<std::string> expected;
  for (const auto& name : kTables) expected.push_back("table|" + name);
  for (const auto& name : kViews) expected.push_back("view|" + name);
  std::sort(expected.begin(), expected.end());
  // Indexes with a non-NULL sql would come from explicit CREATE INDEX statements, so none may
  // appear. The automatic key indexes have NULL sql and are counted separately below.
  EXPECT_EQ(rows(db, "SELECT type || '|' || name FROM sqlite_schema WHERE type IN ('table', 'view', 'trigger') "
                     "OR (type = 'index' AND sql IS NOT NULL) ORDER BY 1"),
            expected);
  EXPECT_EQ(rows(db, "SELECT schema_version, parser_contract_version FROM meta"),
            std::vector<std::string>{"3|1"});
  // Only the indexes behind the declared keys and the one UNIQUE column.
  EXPECT_EQ(rows(db, "SELECT tbl_name FROM sqlite_schema WHERE type = 'index' ORDER BY 1"),
            (std::vector<std::string>{"documents", "documents", "links", "sections", "skill_files", "tags"}));
}

// Each stored CREATE statement is the text's own statement, so nothing else ran.
TEST(SchemaText, StoredDefinitionsAreTheTextsStatements) {
  auto db = testing::fresh_index();
  // Ordering by rowid follows creation order in sqlite_schema. The NULL-sql automatic indexes are
  // filtered out, and the INSERT leaves no schema row, so it is dropped from the expected list.
  std::vector<std::string> stored = rows(db, "SELECT sql FROM sqlite_schema WHERE sql IS NOT NULL ORDER BY rowid");
  std::vector<std::string> texts;
  for (const auto& statement : statements(memory_schema_sql())) {
    if (!statement.starts_with("INSERT")) texts.push_back(statement);
  }
  EXPECT_EQ(stored, texts);
}

// The build's schema step executes exactly the text's statements, in order.
TEST(SchemaText, TheBuildExecutesTheTextStatementByStatement) {
  // The database is plain and empty rather than a fresh index, so the schema is created only once,
  // under the trace.
  auto opened = sqlite::Connection::open(":memory:", sqlite::kOpenReadWriteCreate);
  ASSERT_TRUE(opened.ok());
  sqlite::Connection db = std::move(opened).value();
  std::vector<std::string> traced;
  // With SQLITE_TRACE_STMT the callback receives each prepared statement as it starts. sqlite3_sql
  // gives that statement's text, and the text is appended to the vector passed as context.
  sqlite3_trace_v2(
      db.handle(), SQLITE_TRACE_STMT,
      [](unsigned, void* context, void* statement, void*) {
        static_cast<std::vector<std::string>*>(context)->emplace_back(
            sqlite3_sql(static_cast<sqlite3_stmt*>(statement)));
        return 0;
      },
      &traced);
  auto created = create_memory_schema(db);
  ASSERT_TRUE(created.ok()) << created.error().display();
  // sqlite3_exec hands each statement over from where the previous one ended,
  // blanks skipped; the first therefore keeps the text's leading line feed.
  std::string rebuilt;
  // Each traced text keeps its ";" but not the blank line after it, so appending "\n\n" restores
  // the separators.
  for (const auto& statement : traced) rebuilt += statement + "\n\n";
  EXPECT_EQ(rebuilt, memory_schema_sql());
}

TEST(SchemaText, SchemaFailureIsCreateMemorySchema) {
  // fresh_index has already created the schema, so the rerun fails on the first statement, the
  // meta table. The error is reported under the "create memory schema" step.
  auto db = testing::fresh_index();
  auto again = create_memory_schema(db);
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().display(), "create memory schema: table meta already exists");
}

}  // namespace
}  // namespace vorlen::memory::engine
