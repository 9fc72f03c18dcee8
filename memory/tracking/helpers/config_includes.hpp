// The include paths a Git configuration file names: just enough of Git's syntax to find them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vorlen::memory::tracking {

// Every value of "include.path" and of "includeIf.<condition>.path", whatever
// the condition, in file order, as Git reads them: section and variable names
// folded, quotes and escapes resolved, comments and trailing blanks dropped.
// A line Git would reject ends the scan, keeping what came before it (the
// library opens those includes before it meets the error). Variables without
// a value and empty values name no file and are left out.
std::vector<std::string> config_include_paths(std::string_view text);

}  // namespace vorlen::memory::tracking
