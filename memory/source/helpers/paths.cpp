// Lexical path components on byte strings.
#include "memory/source/helpers/paths.hpp"

namespace vorlen::memory::source {

// Splits on '/' from left to right, so "./a//b/" gives Current ".", Normal "a", Normal "b", while
// "/./a" gives Root and then Normal "a", because a root has already cleared `first`.
std::vector<PathComponent> path_components(std::string_view path) {
  std::vector<PathComponent> out;
  std::size_t offset = 0;
  if (!path.empty() && path.front() == '/') {
    out.push_back({ComponentKind::Root, path.substr(0, 1)});
    offset = 1;
  }
  bool first = out.empty();
  // The "<=" reads the piece after the last slash. An empty path reads one empty piece and so
  // yields no components.
  while (offset <= path.size()) {
    std::size_t end = path.find('/', offset);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view piece = path.substr(offset, end - offset);
    if (piece == ".") {
      if (first) out.push_back({ComponentKind::Current, piece});
    } else if (piece == "..") {
      out.push_back({ComponentKind::Parent, piece});
    } else if (!piece.empty()) {
      out.push_back({ComponentKind::Normal, piece});
    }
    if (!piece.empty()) first = false;
    offset = end + 1;
  }
  return out;
}

// Compares kinds and texts in order, so "a//b/" matches "a/./b" and "a/b", but "./a" does not
// match "a".
bool same_components(std::string_view a, std::string_view b) { return path_components(a) == path_components(b); }

std::string join_path(std::string_view base, std::string_view name) {
  std::string out(base);
  // Adds a separator only when needed: "a" and "b" give "a/b", and "a/" and "b" also give "a/b".
  if (!out.empty() && out.back() != '/') out.push_back('/');
  out.append(name);
  return out;
}

}  // namespace vorlen::memory::source
