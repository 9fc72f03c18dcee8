// Building a complete index database for one discovery, batch by batch, in one transaction.
#include "memory/engine/main/build.hpp"

#include <algorithm>
#include <string_view>
#include <vector>

#include "memory/corpus/helpers/loading.hpp"
#include "memory/corpus/main/load_in_order.hpp"
#include "memory/engine/helpers/publication/documents.hpp"
#include "memory/engine/helpers/publication/duplicate_identities.hpp"
#include "memory/engine/helpers/publication/lists.hpp"
#include "memory/engine/helpers/publication/references.hpp"
#include "memory/engine/helpers/publication/release.hpp"
#include "memory/engine/helpers/publication/sections.hpp"
#include "memory/engine/helpers/publication/skills.hpp"
#include "memory/engine/helpers/publication/writeback.hpp"
#include "memory/engine/helpers/reporting/collect_diagnostics.hpp"
#include "memory/engine/helpers/schema/create_memory_schema.hpp"
#include "memory/graph/main/resolve_memory_graph.hpp"
#include "support/interruption.hpp"

namespace vorlen::memory::engine {
namespace {

using support::Unit;
template <typename T>
using Outcome = support::Result<T, MemoryIndexError>;

inline constexpr std::string_view kConfigure =
    "PRAGMA foreign_keys = ON; PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA temp_store = MEMORY;";

// SQLite reads a name that begins with "file:" as a URI once URI names are
// allowed, which would open some other file; "./" keeps such a relative name a
// plain path. An absolute path never begins that way.
std::string sqlite_file_name(const std::filesystem::path& database) {
  const std::string& text = database.native();
  return text.starts_with("file:") ? "./" + text : text;
}

// The list items of one batch, 1000 to a statement; the buffer never spans batches.
Outcome<Unit> write_list_items(sqlite::Connection& connection, const corpus::MemoryCorpus& batch,
                               std::uint64_t first_key, IndexSummary& summary) {
  std::vector<lists::ListItemRow> buffer;
  buffer.reserve(lists::kMaximumRowsPerStatement);
  const auto flush = [&]() -> Outcome<Unit> {
    auto written = lists::append_batch(connection, buffer);
    if (!written) return written;
    ++summary.list_item_statements;
    buffer.clear();
    return Unit{};
  };
  std::uint64_t key = first_key;
  for (const corpus::CorpusDocument& document : batch.documents) {
    const std::uint64_t document_key = key++;
    if (!document.parsed) continue;
    for (const markdown::MarkdownListItem& item : document.parsed->list_items) {
      buffer.push_back(lists::ListItemRow{&item, document_key});
      ++summary.list_items;
      if (buffer.size() == lists::kMaximumRowsPerStatement) {
        if (auto flushed = flush(); !flushed) return flushed;
      }
    }
  }
  if (!buffer.empty()) return flush();
  return Unit{};
}

// Steps 6 to 11: every row, then the diagnostics. The connection is inside its transaction.
Outcome<PublicationResult> write_index(sqlite::Connection& connection, source::DiscoveryResult discovery,
                                       publication::EarlyWriteback& writeback) {
  PublicationResult result;
  IndexSummary& summary = result.summary;

  corpus::MemoryCorpus whole;
  whole.documents.reserve(discovery.documents.size());
  std::vector<source::DiscoveredDocument> pending = std::move(discovery.documents);
  // Earlier documents that still hold content the release should have cleared;
  // counted as each batch is released, since released content never returns.
  std::uint64_t still_resident = 0;

  for (std::size_t start = 0; start < pending.size(); start += kDocumentsPerBatch) {
    const std::size_t end = std::min(pending.size(), start + kDocumentsPerBatch);
    source::DiscoveryResult batch_discovery;
    batch_discovery.documents.assign(std::make_move_iterator(pending.begin() + static_cast<std::ptrdiff_t>(start)),
                                     std::make_move_iterator(pending.begin() + static_cast<std::ptrdiff_t>(end)));
    // Each document's row is written as soon as it and those before it are
    // loaded, while the pool parses the rest of the batch; the rows, their
    // order and the batch held are those of loading first and writing after.
    corpus::LoadInOrder loading(std::move(batch_discovery));
    const std::uint64_t first_key = summary.documents;
    const std::uint64_t batch_size = loading.size();
    summary.peak_resident_documents = std::max(summary.peak_resident_documents, still_resident + batch_size);

    auto document_rows = documents::DocumentRows::prepare(connection);
    if (!document_rows) return support::err(std::move(document_rows).error());
    for (std::size_t i = 0; i < loading.size(); ++i) {
      // Nothing when the work was asked to stop or the loading threw; finish() tells which.
      const corpus::LoadedDocument* loaded = loading.wait_for(i);
      if (loaded == nullptr) break;
      // A document's corpus diagnostics are all on its own path.
      if (auto done = document_rows->write(loaded->first, loaded->second.size()); !done) {
        return support::err(std::move(done).error());
      }
    }
    corpus::MemoryCorpus batch = loading.finish();
    // A load that was asked to stop left documents out.
    if (support::interruption::stop_requested()) {
      return support::err(sqlite_error(context::insert_document, sqlite::interrupted_error()));
    }

    if (auto done = documents::insert_keys(connection, batch, first_key); !done) {
      return support::err(std::move(done).error());
    }
    auto section_rows = sections::insert(connection, batch);
    if (!section_rows) return support::err(std::move(section_rows).error());
    summary.sections += *section_rows;
    if (auto done = write_list_items(connection, batch, first_key, summary); !done) {
      return support::err(std::move(done).error());
    }
    {
      // The tag rows read only the tags and what the release keeps, so
      // everything else is released meanwhile; the tags go after their rows.
      release::ReleaseAllButTags releasing(batch.documents);
      auto tag_rows = references::insert_tags(connection, batch);
      if (!tag_rows) return support::err(std::move(tag_rows).error());
      summary.tags += *tag_rows;
      releasing.wait();
    }
    for (corpus::CorpusDocument& document : batch.documents) {
      if (!document.parsed) continue;
      release::release_tags(*document.parsed);
      if (release::holds_releasable_content(*document.parsed)) ++still_resident;
    }
    whole.documents.insert(whole.documents.end(), std::make_move_iterator(batch.documents.begin()),
                           std::make_move_iterator(batch.documents.end()));
    whole.corpus_diagnostics.insert(whole.corpus_diagnostics.end(),
                                    std::make_move_iterator(batch.corpus_diagnostics.begin()),
                                    std::make_move_iterator(batch.corpus_diagnostics.end()));
    summary.documents += batch_size;
    // The pages written so far go to the device while the next batch is parsed.
    writeback.start();
  }
  std::vector<source::DiscoveredDocument>().swap(pending);

  corpus::sort_corpus_diagnostics(whole.corpus_diagnostics);
  whole.skill_files = std::move(discovery.skill_files);
  whole.discovery_diagnostics = std::move(discovery.diagnostics);

  auto skill_rows = skills::insert(connection, whole);
  if (!skill_rows) return support::err(std::move(skill_rows).error());
  summary.skill_files = *skill_rows;

  if (support::interruption::stop_requested()) {
    return support::err(sqlite_error(context::insert_skill_file, sqlite::interrupted_error()));
  }
  const graph::MemoryGraph graph = graph::resolve_memory_graph(whole);
  auto link_rows = references::insert_links(connection, whole, graph.links);
  if (!link_rows) return support::err(std::move(link_rows).error());
  summary.links = *link_rows;
  writeback.start();

  result.diagnostics = diagnostics::collect(whole, graph);
  summary.discovery_diagnostics = whole.discovery_diagnostics.size();
  summary.corpus_diagnostics = whole.corpus_diagnostics.size();
  summary.graph_diagnostics = graph.diagnostics.size();
  return result;
}

}  // namespace

support::Result<PublicationResult, MemoryIndexError> build(source::DiscoveryResult discovery,
                                                           const std::filesystem::path& database,
                                                           bool rollback_invalid) {
  // Documents and skill files by path, diagnostics by path then kind, as loading sorts them.
  corpus::sort_for_loading(discovery);
  duplicates::keep_one_document_per_identity(discovery);

  auto opened = sqlite::Connection::open(sqlite_file_name(database), sqlite::kOpenReadWriteCreate);
  if (!opened) return support::err(sqlite_error(context::open_temporary_memory_index, std::move(opened).error()));
  sqlite::Connection connection = std::move(opened).value();

  if (auto done = connection.exec(kConfigure); !done) {
    return support::err(sqlite_error(context::configure_temporary_memory_index, std::move(done).error()));
  }
  // Nothing is begun for work that was asked to stop (its discovery may be cut short).
  if (support::interruption::stop_requested()) {
    (void)connection.close();
    return support::err(sqlite_error(context::begin_memory_index_transaction, sqlite::interrupted_error()));
  }
  if (auto done = connection.exec("BEGIN DEFERRED"); !done) {
    return support::err(sqlite_error(context::begin_memory_index_transaction, std::move(done).error()));
  }

  // From here on a failure abandons the transaction (a failed rollback changes
  // nothing: the file is thrown away) and closes the connection.
  const auto abandon = [&connection](MemoryIndexError error) {
    (void)connection.exec("ROLLBACK");
    (void)connection.close();
    return support::err(std::move(error));
  };

  if (auto done = create_memory_schema(connection); !done) return abandon(std::move(done).error());
  publication::EarlyWriteback writeback(database);
  auto written = write_index(connection, std::move(discovery), writeback);
  if (!written) return abandon(std::move(written).error());
  PublicationResult result = std::move(written).value();

  if (rollback_invalid && !result.diagnostics.empty()) {
    if (auto done = connection.exec("ROLLBACK"); !done) {
      return abandon(sqlite_error(context::rollback_invalid_memory_index, std::move(done).error()));
    }
    result.committed = false;
  } else {
    // The last look before the index is complete: work asked to stop commits nothing.
    if (support::interruption::stop_requested()) {
      return abandon(sqlite_error(context::commit_memory_index_transaction, sqlite::interrupted_error()));
    }
    if (auto done = connection.exec("COMMIT"); !done) {
      return abandon(sqlite_error(context::commit_memory_index_transaction, std::move(done).error()));
    }
    result.committed = true;
  }
  if (auto done = connection.close(); !done) {
    return support::err(sqlite_error(context::close_temporary_memory_index, std::move(done).error()));
  }
  return result;
}

}  // namespace vorlen::memory::engine
