// Paths Git writes with a leading "~": the home directory expanded.
#pragma once

#include <filesystem>
#include <string>

#include "support/result.hpp"

namespace vorlen::memory::tracking {

// "~" or "~/rest" below $HOME, "~user" or "~user/rest" below that user's home
// directory, as Git expands them; Git's message when there is no such home.
support::Result<std::filesystem::path, std::string> expand_home(const std::string& value);

}  // namespace vorlen::memory::tracking
