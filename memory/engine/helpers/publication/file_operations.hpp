// The file operations of publication, behind one interface so that tests can make any of them fail.
#pragma once

#include <filesystem>

namespace vorlen::memory::engine::publication {

// Each operation returns 0 or the errno of its failure. The default members
// call the operating system; a test overrides what it means to fail.
class FileOperations {
 public:
  virtual ~FileOperations() = default;

  // One directory, permission bits 0777 before the umask.
  virtual int make_directory(const std::filesystem::path& path) const;
  // Follows links, as creating files below it would.
  virtual bool is_directory(const std::filesystem::path& path) const;
  virtual int remove_file(const std::filesystem::path& path) const;
  virtual int current_directory(std::filesystem::path& out) const;
  // Flushes the file's data to the storage device.
  virtual int flush_file(const std::filesystem::path& path) const;
  // Replaces an existing file at `to` in one step.
  virtual int rename(const std::filesystem::path& from, const std::filesystem::path& to) const;
  // Flushes the directory entry of a rename; best effort.
  virtual int flush_directory(const std::filesystem::path& path) const;
};

const FileOperations& system_file_operations();

// Whether a removal failed only because no file has that name: it does not
// exist, or the name is too long for any file to have it.
bool names_no_file(int error);

// The directory and its missing ancestors; an existing directory is accepted.
int create_directories(const FileOperations& files, const std::filesystem::path& directory);

// The path itself when absolute, else joined to the working directory.
int absolute_path(const FileOperations& files, const std::filesystem::path& path, std::filesystem::path& out);

}  // namespace vorlen::memory::engine::publication
