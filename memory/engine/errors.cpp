// MemoryIndexError: the one error of every memory index operation.
#include "memory/engine/errors.hpp"

#include <cstring>
#include <vector>

#include "memory/source/helpers/utf8.hpp"

namespace vorlen::memory::engine {
namespace {

// strerror_r comes in a GNU form (returns the text) and an XSI form (fills the buffer).
[[maybe_unused]] const char* strerror_result(const char* text, const char*) { return text; }
// The overload is chosen by the type that strerror_r returns on this platform, so only one of the
// pair is ever called. A nonzero result gives null, and os_error_text then falls back to "Unknown
// error".
[[maybe_unused]] const char* strerror_result(int rc, const char* buffer) { return rc == 0 ? buffer : nullptr; }

// Every path in display text goes through lossy_utf8 of the native form, so the text stays UTF-8
// whatever bytes the path holds.
std::string path_text(const std::filesystem::path& path) { return source::lossy_utf8(path.native()); }

// Plain decimal with no grouping; for example, 1048576 gives "1048576".
std::string number(std::uint64_t value) { return std::to_string(value); }

// The text of one alternative other than Cleanup.
std::string display_one(const MemoryIndexError::Alternative& alternative) {
  namespace e = memory_index_error;
  // The visitor has one overload per alternative. std::visit needs each alternative handled, so a
  // new alternative without an overload here does not compile.
  struct Visitor {
    std::string operator()(const e::MissingFileName& x) const {
      return "database path has no file name: " + path_text(x.path);
    }
    std::string operator()(const e::MissingDatabase& x) const {
      return "memory index database does not exist: " + path_text(x.path);
    }
    std::string operator()(const e::EmptyQuery&) const { return "memory query is empty"; }
    std::string operator()(const e::QueryTooLarge& x) const {
      // For example, bytes 5000 and maximum 4096 give "memory query is 5000 bytes; maximum is 4096
      // bytes".
      return "memory query is " + number(x.bytes) + " bytes; maximum is " + number(x.maximum) + " bytes";
    }
    std::string operator()(const e::InvalidLimit& x) const {
      // The range prints as inclusive bounds; for example, limit 0, minimum 1 and maximum 100 give
      // "memory query limit 0 is invalid; expected 1..=100".
      return "memory query limit " + number(x.limit) + " is invalid; expected " + number(x.minimum) +
             "..=" + number(x.maximum);
    }
    std::string operator()(const e::TooManyColumns& x) const {
      return "memory query returned " + number(x.columns) + " columns; maximum is " + number(x.maximum);
    }
    std::string operator()(const e::ResultTooLarge& x) const {
      return "memory query result is approximately " + number(x.bytes) + " bytes; maximum is " +
             number(x.maximum) + " bytes";
    }
    std::string operator()(const e::GraphQuery& x) const { return "memory graph query failed: " + x.message; }
    std::string operator()(const e::MissingResolvedLink& x) const {
      return "resolved graph has no link " + number(x.ordinal) + " for document " + x.identity;
    }
    std::string operator()(const e::Archive& x) const { return "memory archive failed: " + x.message; }
    std::string operator()(const e::Io& x) const {
      // The shape is "<phrase> <path>: <system message> (os error N)", so the phrase names the
      // step and the path names the file it touched.
      return std::string(x.context.text()) + " " + path_text(x.path) + ": " + os_error_text(x.source);
    }
    std::string operator()(const e::Sqlite& x) const {
      // An SQLite failure carries no path, only the step's phrase and the source's own message.
      return std::string(x.context.text()) + ": " + x.source.message;
    }
    // Cleanup gives nothing here because display() unwinds every Cleanup itself and only passes
    // the innermost non-Cleanup alternative.
    std::string operator()(const e::Cleanup&) const { return {}; }
  };
  return std::visit(Visitor{}, alternative);
}

}  // namespace

std::string os_error_text(OsError error) {
  char buffer[256] = {};
  // The zeroed 256-byte buffer holds the XSI form's message; a longer message is cut to fit by
  // strerror_r.
  const char* text = strerror_result(strerror_r(error.code, buffer, sizeof buffer), buffer);
  std::string out = text != nullptr ? text : "Unknown error";
  return out + " (os error " + std::to_string(error.code) + ")";
}

namespace memory_index_error {

// The earlier error is boxed in a unique_ptr because Cleanup is itself an alternative of
// MemoryIndexError's variant and cannot hold one by value.
Cleanup::Cleanup(MemoryIndexError earlier, std::filesystem::path removed, OsError failure)
    : error(std::make_unique<MemoryIndexError>(std::move(earlier))), path(std::move(removed)), source(failure) {}
// These are defaulted here rather than in the header, since destroying a
// unique_ptr<MemoryIndexError> needs the complete class.
Cleanup::Cleanup(Cleanup&&) noexcept = default;
Cleanup& Cleanup::operator=(Cleanup&&) noexcept = default;
Cleanup::~Cleanup() = default;

}  // namespace memory_index_error

// These are defaulted out of line for the same reason: the variant holds Cleanup, whose members
// are only defined in this file.
MemoryIndexError::MemoryIndexError(MemoryIndexError&&) noexcept = default;
MemoryIndexError& MemoryIndexError::operator=(MemoryIndexError&&) noexcept = default;
MemoryIndexError::~MemoryIndexError() = default;

// For example, Cleanup(Cleanup(Io, a), b) collects [outer, inner], prints the Io text, then
// appends the clause for a and then the clause for b.
std::string MemoryIndexError::display() const {
  // Walk down the cleanup chain to the first failure, then append one clause
  // per cleanup on the way back out, so the text reads in order of events.
  std::vector<const memory_index_error::Cleanup*> cleanups;
  const MemoryIndexError* innermost = this;
  while (innermost != nullptr) {
    const auto* cleanup = innermost->get_if<memory_index_error::Cleanup>();
    if (cleanup == nullptr) break;
    cleanups.push_back(cleanup);
    innermost = cleanup->error.get();  // null only in a moved-from error
  }
  // A chain that ends in a moved-from Cleanup has no innermost error, so the text starts empty and
  // holds only the cleanup clauses.
  std::string text = innermost != nullptr ? display_one(innermost->alternative_) : std::string();
  // Reverse iteration appends the innermost cleanup's removal first, because it happened first.
  for (auto at = cleanups.rbegin(); at != cleanups.rend(); ++at) {
    text += "; also failed to remove temporary file " + path_text((*at)->path) + ": " + os_error_text((*at)->source);
  }
  return text;
}

MemoryIndexError sqlite_error(ContextPhrase context, sqlite::SqliteError source) {
  return memory_index_error::Sqlite{context, std::move(source)};
}

MemoryIndexError io_error(ContextPhrase context, std::filesystem::path path, OsError source) {
  return memory_index_error::Io{context, std::move(path), source};
}

MemoryIndexError cleanup_error(MemoryIndexError error, std::filesystem::path path, OsError source) {
  return memory_index_error::Cleanup(std::move(error), std::move(path), source);
}

}  // namespace vorlen::memory::engine
