// A non-blocking whole read of one regular file.
#include "memory/source/helpers/file_read.hpp"

#include "memory/source/helpers/file_system.hpp"
#include "support/files.hpp"
#include "memory/source/messages.hpp"

namespace vorlen::memory::source {

// A non-regular target gets the fixed message. Any other failure gets the OS text with its error
// number.
support::Result<std::string, std::string> read_regular_file(const std::string& path) {
  auto content = support::files::read_regular_file(path.c_str());
  if (content) return std::move(content).value();
  if (content.error().not_regular) return support::err(std::string(messages::kSourceNotRegular));
  return support::err(os_error_text(content.error().error));
}

}  // namespace vorlen::memory::source
