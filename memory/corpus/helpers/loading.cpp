// Loading one document: the re-read, digest check, UTF-8 check, parse and title rules.
#include "memory/corpus/helpers/loading.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "memory/corpus/types.hpp"
#include "memory/markdown/helpers/unicode.hpp"
#include "memory/markdown/main/parse.hpp"
#include "support/sha256.hpp"

namespace vorlen::memory::corpus {
namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::optional<std::string> read_regular_file(const std::filesystem::path& path) {
  // Non-blocking, so that a FIFO put in the file's place cannot hang the
  // open; the descriptor itself is then checked, so nothing but a regular
  // file is read.
  const Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return std::nullopt;
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  std::string content;
  content.resize(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 0) + 1);
  std::size_t filled = 0;
  while (true) {
    if (filled == content.size()) content.resize(content.size() * 2 + 4096);
    const ssize_t got = ::read(fd.get(), content.data() + filled, content.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  content.resize(filled);
  return content;
}

CorpusDiagnostic diagnostic(std::string_view path, std::uint8_t kind, std::string_view message) {
  return CorpusDiagnostic{std::string(path), std::string(message), kind};
}

LoadedDocument failed_document(source::DiscoveredDocument document, std::uint8_t kind, std::string_view message) {
  std::vector<CorpusDiagnostic> diagnostics;
  diagnostics.push_back(diagnostic(document.repository_relative_path, kind, message));
  return {CorpusDocument{std::move(document), std::nullopt}, std::move(diagnostics)};
}

LoadedDocument load_document(source::DiscoveredDocument document) {
  const std::optional<std::string> content = read_regular_file(document.filesystem_path);
  if (!content) return failed_document(std::move(document), corpus_kind::kUnreadable, messages::kUnreadable);
  if (support::sha256_hex(*content) != document.content_sha256) {
    return failed_document(std::move(document), corpus_kind::kChanged, messages::kChanged);
  }
  if (!markdown::unicode::is_valid_utf8(*content)) {
    return failed_document(std::move(document), corpus_kind::kNotUtf8, messages::kNotUtf8);
  }
  markdown::ParsedMarkdown parsed = markdown::parse(*content);

  std::vector<CorpusDiagnostic> diagnostics;
  const std::string& path = document.repository_relative_path;
  if (!parsed.title) diagnostics.push_back(diagnostic(path, corpus_kind::kNoTitle, messages::kNoTitle));
  if (!parsed.headings.empty() && parsed.headings.front().level != 1) {
    diagnostics.push_back(diagnostic(path, corpus_kind::kFirstHeadingNotTitle, messages::kFirstHeadingNotTitle));
  }
  std::size_t titles = 0;
  for (const markdown::MarkdownHeading& heading : parsed.headings) titles += heading.level == 1 ? 1 : 0;
  if (titles >= 2) diagnostics.push_back(diagnostic(path, corpus_kind::kMultipleTitles, messages::kMultipleTitles));

  if (!diagnostics.empty()) return {CorpusDocument{std::move(document), std::nullopt}, std::move(diagnostics)};
  return {CorpusDocument{std::move(document), std::move(parsed)}, {}};
}

}  // namespace vorlen::memory::corpus
