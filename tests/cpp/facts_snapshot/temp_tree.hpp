// A temporary directory tree for the snapshot tests, removed afterwards.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorlen::facts::snapshot::testing {

// Owns one freshly created directory below the system temp directory and removes it with
// everything in it when destroyed. Each helper joins root_ and the given relative text with "/",
// creates the entry, and returns that full path, so a test can pass the result straight to the
// code under test.
class TempTree {
 public:
  TempTree() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vorlen-snapshot-XXXXXX").string();
    // mkdtemp overwrites the trailing XXXXXX inside pattern's own buffer, so afterwards pattern
    // holds the created name; on failure it throws before root_ is set.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    // Canonical, so that parts and relative values are computed against it.
    root_ = std::filesystem::canonical(pattern).string();
  }
  ~TempTree() {
    // The error_code overload keeps the destructor from throwing; a tree that cannot be fully
    // removed is left behind without notice.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  // Copying is deleted because two copies would both remove the same tree.
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::string& root() const { return root_; }
  std::string path(const std::string& relative) const { return root_ + "/" + relative; }

  std::string file(const std::string& relative, const std::string& content = "x = 1\n") const {
    const auto full = path(relative);
    // Parents are created first, so a nested name such as "sub/b.py" needs no separate dir call.
    std::filesystem::create_directories(std::filesystem::path(full).parent_path());
    // Binary mode writes content byte for byte; by default the file holds "x = 1\n".
    std::ofstream out(full, std::ios::binary);
    out << content;
    return full;
  }
  std::string dir(const std::string& relative) const {
    const auto full = path(relative);
    std::filesystem::create_directories(full);
    return full;
  }
  std::string link(const std::string& relative, const std::string& target) const {
    const auto full = path(relative);
    std::filesystem::create_directories(std::filesystem::path(full).parent_path());
    // The target is stored exactly as given, so a relative target such as "real/a.txt" resolves
    // from the link's own directory, not from the root.
    std::filesystem::create_symlink(target, full);
    return full;
  }
  std::string fifo(const std::string& relative) const {
    const auto full = path(relative);
    // Unlike file, dir and link, this creates no parent directories, so the FIFO's directory must
    // already exist.
    if (::mkfifo(full.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
    return full;
  }

 private:
  std::string root_;
};

// Changes the working directory for one scope.
class ScopedCwd {
 public:
  // The old directory is captured in the initializer before the change, so the destructor can
  // restore it.
  explicit ScopedCwd(const std::string& dir) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~ScopedCwd() { std::filesystem::current_path(previous_); }
  ScopedCwd(const ScopedCwd&) = delete;
  ScopedCwd& operator=(const ScopedCwd&) = delete;

 private:
  std::filesystem::path previous_;
};

// The names a directory yields, in the file system's order (readdir through libstdc++).
inline std::vector<std::string> listing_order(const std::string& dir) {
  std::vector<std::string> names;
  // directory_iterator skips "." and "..", and nothing here sorts, so the names come back in
  // whatever order the directory read returns them.
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

}  // namespace vorlen::facts::snapshot::testing
