// Lexical handling of native paths as byte strings: joining and splitting into components.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vorlen::memory::source {

enum class ComponentKind { Root, Current, Parent, Normal };

struct PathComponent {
  ComponentKind kind;
  std::string_view text;

  friend bool operator==(const PathComponent&, const PathComponent&) = default;
};

// The components of a path, read lexically: a leading "/" is the root; empty
// pieces and "." pieces vanish, except a "." that begins a relative path; ".."
// stays.
std::vector<PathComponent> path_components(std::string_view path);

// Whether two paths have the same components.
bool same_components(std::string_view a, std::string_view b);

// `base` joined with one entry name; an empty base gives the name itself.
std::string join_path(std::string_view base, std::string_view name);

}  // namespace vorlen::memory::source
