// Exclude files are opened non-blocking and read only when the open descriptor is a regular file.
#include "memory/tracking/helpers/pattern_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "memory/tracking/messages.hpp"
#include "support/files.hpp"

namespace vorlen::memory::tracking {
namespace {

// The message is the fixed prefix, the path, ": " and the strerror text of the saved errno.
std::string failure(const std::filesystem::path& path, int error) {
  std::string text(messages::kCannotReadExcludeFile);
  text += path.string();
  text += ": ";
  text += std::strerror(error);
  return text;
}

}  // namespace

support::Result<PatternFile, std::string> read_pattern_file(const std::filesystem::path& path, bool follow_links) {
  auto content = support::files::read_regular_file(path.c_str(), follow_links);
  if (content) return PatternFile{PatternFile::State::Read, std::move(content).value()};
  const support::files::FileFailure failed = content.error();
  // Something that is there but is no regular file counts as Unusable, not as an error, so the
  // caller reads no patterns from it and goes on.
  if (failed.not_regular) return PatternFile{PatternFile::State::Unusable, {}};
  // ENOTDIR, where a parent component is a regular file, is treated like ENOENT: nothing is at the
  // path.
  if (failed.error == ENOENT || failed.error == ENOTDIR) return PatternFile{PatternFile::State::Absent, {}};
  // ELOOP while links are not followed is taken as the refused link, so it is Unusable. With links
  // followed it is a real failure.
  if (failed.error == ELOOP && !follow_links) return PatternFile{PatternFile::State::Unusable, {}};
  return support::err(failure(path, failed.error));
}

}  // namespace vorlen::memory::tracking
