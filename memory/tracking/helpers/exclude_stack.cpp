// Precedence of exclude sources and the top-down walk through excluded directories.
#include "memory/tracking/helpers/exclude_stack.hpp"

#include "memory/tracking/helpers/pattern_files.hpp"

namespace vorlen::memory::tracking {
namespace {

// Only a read error fails. Any other state than Read leaves the list empty but still tagged with
// its source and file.
support::Result<PatternList, std::string> repository_wide_list(ExcludeSource source,
                                                               const std::filesystem::path& file) {
  PatternList list;
  list.source = source;
  list.file = file;
  auto read = read_pattern_file(file, true);
  if (!read) return support::err(std::move(read).error());
  if (read->state == PatternFile::State::Read) list.patterns = parse_exclude_patterns(read->text);
  return list;
}

ExcludeMatch match_of(const PatternList& list, const ExcludePattern& pattern) {
  return ExcludeMatch{list.source, list.file, pattern.line, pattern.negated, shown_pattern(pattern)};
}

}  // namespace

// "info/exclude" is always read. Without a global path, global_ stays an empty list tagged Global,
// so first_match can scan both lists the same way.
support::Result<ExcludeStack, std::string> ExcludeStack::build(ExcludeStackSources sources) {
  ExcludeStack stack(std::move(sources));
  auto info = repository_wide_list(ExcludeSource::InfoExclude, stack.sources_.info_exclude);
  if (!info) return support::err(std::move(info).error());
  stack.info_exclude_ = std::move(info).value();
  if (stack.sources_.global_excludes) {
    auto global = repository_wide_list(ExcludeSource::Global, *stack.sources_.global_excludes);
    if (!global) return support::err(std::move(global).error());
    stack.global_ = std::move(global).value();
  } else {
    stack.global_.source = ExcludeSource::Global;
  }
  return stack;
}

// The chain is built from the top directory down, so walking it in reverse asks the deepest
// ".gitignore" first. The first list with any match decides, even a negated one, so a deeper
// re-include is never overridden by a shallower or repository-wide pattern.
std::optional<ExcludeMatch> ExcludeStack::first_match(const std::vector<const PatternList*>& chain,
                                                      std::string_view path, bool is_directory) const {
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (const ExcludePattern* p = last_matching_pattern(**it, path, is_directory, sources_.ignore_case)) {
      return match_of(**it, *p);
    }
  }
  for (const PatternList* list : {&info_exclude_, &global_}) {
    if (const ExcludePattern* p = last_matching_pattern(*list, path, is_directory, sources_.ignore_case)) {
      return match_of(*list, *p);
    }
  }
  return std::nullopt;
}

// loaded is set before reading, so a failure is stored once and returned for every later path, not
// retried. For example, "a/b" reads "a/b/.gitignore", and the top directory reads ".gitignore".
void ExcludeStack::load(Directory& directory, const std::string& relative_directory) {
  directory.loaded = true;
  const std::string relative_file = relative_directory.empty() ? ".gitignore" : relative_directory + "/.gitignore";
  const std::filesystem::path file = sources_.work_tree / relative_file;
  auto read = read_pattern_file(file, false);
  if (!read) {
    directory.failure = std::move(read).error();
    return;
  }
  std::optional<std::string> text;
  if (read->state == PatternFile::State::Read) {
    text = std::move(read->text);
  } else if (read->state == PatternFile::State::Absent && sources_.missing_gitignore) {
    auto indexed = sources_.missing_gitignore(relative_file);
    if (!indexed) {
      directory.failure = std::move(indexed).error();
      return;
    }
    text = std::move(indexed).value();
  }
  if (!text) return;
  auto list = std::make_unique<PatternList>();
  list->source = ExcludeSource::PerDirectory;
  list->file = file;
  list->base = relative_directory.empty() ? std::string() : relative_directory + "/";
  list->patterns = parse_exclude_patterns(*text);
  directory.gitignore = std::move(list);
}

// For "a/b/c.md", the loop visits "", "a" and "a/b". Each directory below the top is judged
// against the lists of its ancestors only, because its own ".gitignore" is pushed after that test.
// This is why caching the result per directory holds for every path through it.
support::Result<std::optional<ExcludeMatch>, std::string> ExcludeStack::deciding_pattern(
    std::string_view relative_path) {
  std::vector<const PatternList*> chain;
  std::string directory_path;
  std::size_t start = 0;
  for (;;) {
    // operator[] creates missing entries. References stay valid because unordered_map nodes do not
    // move as the map grows.
    Directory& directory = directories_[directory_path];
    if (!directory_path.empty()) {
      if (!directory.decided) {
        directory.decided = true;
        directory.excluded_by = first_match(chain, directory_path, true);
        // A negated match re-includes the directory, so it is stored as not excluded.
        if (directory.excluded_by && directory.excluded_by->negated) directory.excluded_by.reset();
      }
      if (directory.excluded_by) return std::optional<ExcludeMatch>(*directory.excluded_by);
    }
    if (!directory.loaded) load(directory, directory_path);
    if (directory.failure) return support::err(*directory.failure);
    if (directory.gitignore) chain.push_back(directory.gitignore.get());

    const std::size_t slash = relative_path.find('/', start);
    if (slash == std::string_view::npos) break;
    directory_path.assign(relative_path.substr(0, slash));
    start = slash + 1;
  }
  // Only the last component is tested as a file; every component before it was tested as a
  // directory.
  return first_match(chain, relative_path, false);
}

}  // namespace vorlen::memory::tracking
