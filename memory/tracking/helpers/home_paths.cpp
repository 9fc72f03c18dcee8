// Expanding "~" and "~user" from the environment and the password database.
#include "memory/tracking/helpers/home_paths.hpp"

#include <pwd.h>

#include <cstdlib>
#include <vector>

#include "memory/tracking/messages.hpp"

namespace vorlen::memory::tracking {

// Expects `value` to start with "~", which substr(1) skips: "~user/a/b" gives user "user" and rest
// "a/b", while "~" or "~/" gives an empty user and an empty rest.
support::Result<std::filesystem::path, std::string> expand_home(const std::string& value) {
  const auto slash = value.find('/');
  const std::string user = value.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
  const std::string rest = slash == std::string::npos ? std::string() : value.substr(slash + 1);
  std::string home;
  if (user.empty()) {
    // An empty user name means the current user's home, taken from HOME; an unset HOME is reported
    // with the whole value quoted.
    const char* env = std::getenv("HOME");
    if (env == nullptr) return support::err(std::string(messages::kCannotExpandHome) + "'" + value + "'");
    home = env;
  } else {
    // A fixed 16384-byte buffer: getpwnam_r failing, for instance when the buffer is too small,
    // and an unknown user both give the same message.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwnam_r(user.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
      return support::err(std::string(messages::kCannotExpandHome) + "'" + value + "'");
    }
    home = found->pw_dir;
  }
  std::filesystem::path expanded(home);
  // With no rest the home directory comes back unchanged, so "~" and "~/" give the same path.
  if (!rest.empty()) expanded /= rest;
  return expanded;
}

}  // namespace vorlen::memory::tracking
