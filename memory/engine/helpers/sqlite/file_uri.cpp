// The URI by which SQLite opens or attaches a database file read-only.
#include "memory/engine/helpers/sqlite/file_uri.hpp"

namespace vorlen::memory::engine::sqlite {
namespace {

bool kept_verbatim(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~' || c == '/';
}

}  // namespace

std::optional<std::string> read_only_file_uri(std::string_view path) {
  if (path.empty() || path.find('\0') != std::string_view::npos) return std::nullopt;
  static constexpr char kHex[] = "0123456789ABCDEF";
  // An absolute path gets the empty authority, so one starting "//" is not read as a host.
  std::string uri = path.front() == '/' ? "file://" : "file:";
  for (const char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    if (kept_verbatim(c)) {
      uri.push_back(ch);
    } else {
      uri.push_back('%');
      uri.push_back(kHex[c >> 4]);
      uri.push_back(kHex[c & 0x0F]);
    }
  }
  uri.append("?mode=ro");
  return uri;
}

}  // namespace vorlen::memory::engine::sqlite
