// Files libgit2 would block on: classification gives up on the repository, the probe names the file, nothing hangs.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "git_sandbox.hpp"
#include "memory/tracking/main/classify_paths.hpp"
#include "memory/tracking/main/probe_git_repository.hpp"
#include "memory/tracking/types.hpp"

namespace vorlen::memory::tracking {
namespace {

namespace fs = std::filesystem;
using testing::FifoWatchdog;
using testing::GitSandbox;
using testing::make_fifo;
using testing::write_file;

// ".ai/n.md" is classified before anything is read from the object store;
// ".ai/sub/m.md" needs the blob of ".ai/sub/.gitignore", which only the index holds.
const std::vector<std::string> kPaths = {".ai/n.md", ".ai/sub/m.md"};

// Classifies kPaths below `root`, keeping the input order.
std::vector<std::string> classes_of(const fs::path& root) {
  const std::vector<std::string_view> views(kPaths.begin(), kPaths.end());
  std::vector<std::string> out;
  for (auto c : classify_paths(root, views)) out.emplace_back(git_tracking_text(c));
  return out;
}

struct Layout {
  fs::path repo;
  // Holds `repo` as its "repo" subfolder, so a path here lies outside the work tree but is removed
  // with the case.
  fs::path outside;  // a folder of the case's own beside the work tree
};

struct Case {
  const char* name;
  // Puts the offending file in place; gives the FIFOs among what it made.
  std::function<std::vector<fs::path>(const Layout&)> make;
};

class GitFiles : public GitSandbox {
 protected:
  // A work tree holding ".ai/n.md", ".ai/sub/m.md" and, in the index only,
  // ".ai/sub/.gitignore" as a loose object.
  Layout prepare(const std::string& name) {
    // Each case gets scratch/name with the work tree at scratch/name/repo, so cases never share
    // repository files.
    Layout setup{scratch() / name / "repo", scratch() / name};
    init_repository(name + "/repo");
    write_file(setup.repo / ".ai/n.md", "# n\n");
    write_file(setup.repo / ".ai/sub/m.md", "# m\n");
    write_file(setup.repo / ".ai/sub/.gitignore", "m.md\n");
    // Adding and then deleting the .gitignore leaves its blob only in the object store, so
    // classifying .ai/sub/m.md must read it from there.
    git(setup.repo, {"add", ".ai/sub/.gitignore"});
    fs::remove(setup.repo / ".ai/sub/.gitignore");
    return setup;
  }

  // Maps a revision spec such as ":path" to its loose object file: the first two hex digits name
  // the folder and the rest the file.
  fs::path loose_object(const fs::path& repo, const std::string& spec) {
    std::string id = git(repo, {"rev-parse", spec});
    // Strips the trailing newline of rev-parse output before the id is split.
    id.erase(id.find_last_not_of('\n') + 1);
    return repo / ".git/objects" / id.substr(0, 2) / id.substr(2);
  }

  // Commits and packs everything, leaving no loose object.
  fs::path packed(const fs::path& repo) {
    git(repo, {"commit", "-q", "-m", "pack"});
    // -a -d packs every object into one pack and drops the loose copies, so the index blob can
    // only come from the pack whose .idx is returned.
    git(repo, {"repack", "-q", "-a", "-d"});
    for (const auto& entry : fs::directory_iterator(repo / ".git/objects/pack")) {
      if (entry.path().extension() == ".idx") return entry.path();
    }
    ADD_FAILURE() << "no pack";
    return {};
  }

  // Each case replaces one file that is read while opening the repository or its objects with a
  // FIFO or a directory.
  std::vector<Case> unreadable_cases() {
    return {
        {"index", [](const Layout& s) { return std::vector{make_fifo(s.repo / ".git/index")}; }},
        {"config", [](const Layout& s) { return std::vector{make_fifo(s.repo / ".git/config")}; }},
        {"config.worktree", [](const Layout& s) { return std::vector{make_fifo(s.repo / ".git/config.worktree")}; }},
        {"gitdir", [](const Layout& s) { return std::vector{make_fifo(s.repo / ".git/gitdir")}; }},
        {"commondir", [](const Layout& s) { return std::vector{make_fifo(s.repo / ".git/commondir")}; }},
        {"global config", [this](const Layout&) { return std::vector{make_fifo(home() / ".gitconfig")}; }},
        {"XDG config", [this](const Layout&) { return std::vector{make_fifo(home() / ".config/git/config")}; }},
        {"include.path",
         [this](const Layout& s) {
           git(s.repo, {"config", "include.path", (s.outside / "inc").string()});
           return std::vector{make_fifo(s.outside / "inc")};
         }},
        {"includeIf with a false condition",
         [this](const Layout& s) {
           // The condition can never hold, yet the included FIFO still makes every class
           // unavailable.
           git(s.repo, {"config", "includeIf.gitdir:/nowhere/.path", (s.outside / "inc").string()});
           return std::vector{make_fifo(s.outside / "inc")};
         }},
        {"relative include of an included file",
         [this](const Layout& s) {
           // The relative include inside .git/more.cfg resolves from that file's folder, so
           // ../../inc reaches outside/inc.
           write_file(s.repo / ".git/more.cfg", "[include]\n\tpath = ../../inc\n");
           git(s.repo, {"config", "include.path", "more.cfg"});
           return std::vector{make_fifo(s.outside / "inc")};
         }},
        {"include below the home directory",
         [this](const Layout& s) {
           git(s.repo, {"config", "include.path", "~/inc"});
           return std::vector{make_fifo(home() / "inc")};
         }},
        {"include of a directory",
         [this](const Layout& s) {
           // A directory as an include gets no FIFO, so the watchdog receives an empty list.
           fs::create_directories(s.outside / "dir");
           git(s.repo, {"config", "include.path", (s.outside / "dir").string()});
           return std::vector<fs::path>{};
         }},
        {"loose object",
         [this](const Layout& s) { return std::vector{make_fifo(loose_object(s.repo, ":.ai/sub/.gitignore"))}; }},
        {"objects/info/alternates",
         [](const Layout& s) { return std::vector{make_fifo(s.repo / ".git/objects/info/alternates")}; }},
        {"pack index", [this](const Layout& s) { return std::vector{make_fifo(packed(s.repo))}; }},
        {"pack", [this](const Layout& s) { return std::vector{make_fifo(packed(s.repo).replace_extension(".pack"))}; }},
        {"multi-pack-index",
         [](const Layout& s) { return std::vector{make_fifo(s.repo / ".git/objects/pack/multi-pack-index")}; }},
        {"multi-pack-index of an alternate",
         [](const Layout& s) {
           // The alternates file sends object lookups to outside/alt, whose multi-pack-index is
           // then the FIFO.
           write_file(s.repo / ".git/objects/info/alternates", (s.outside / "alt").string() + "\n");
           return std::vector{make_fifo(s.outside / "alt/pack/multi-pack-index")};
         }},
    };
  }

  // Removes what a case put outside its own folder.
  void clean_home() {
    // The error_code overload keeps removal of files a case never made from throwing.
    std::error_code ignored;
    for (const char* name : {".gitconfig", ".config/git/config", "inc"}) fs::remove(home() / name, ignored);
  }
};

TEST_F(GitFiles, AFileLibgit2WouldBlockOnLeavesEveryClassUnavailable) {
  // The fixture classifies normally as long as every file is regular.
  EXPECT_EQ(classes_of(prepare("plain").repo), (std::vector<std::string>{"untracked", "ignored-repository"}));
  int n = 0;
  for (const Case& c : unreadable_cases()) {
    const Layout setup = prepare("case" + std::to_string(n++));
    const auto fifos = c.make(setup);
    std::vector<std::string> classes;
    {
      // The watchdog covers only the classification and is destroyed before the check.
      const FifoWatchdog watchdog(fifos);
      classes = classes_of(setup.repo);
    }
    EXPECT_EQ(classes, (std::vector<std::string>{"unavailable", "unavailable"})) << c.name;
    // The home folder is shared by all cases, so its files are removed before the next case.
    clean_home();
  }
}

TEST_F(GitFiles, RegularAndMissingIncludesStillClassify) {
  const Layout setup = prepare("repo");
  // Included by the configuration, it includes a file that does not exist;
  // its setting is honoured.
  write_file(setup.repo / ".git/more.cfg", "[include]\n\tpath = missing.cfg\n[core]\n\tignoreCase = true\n");
  git(setup.repo, {"config", "include.path", "more.cfg"});
  // A global include of a missing file must not stop classification either.
  git(setup.repo, {"config", "--global", "include.path", "~/missing"});
  write_file(setup.repo / ".gitignore", "N.MD\n");
  EXPECT_EQ(classes_of(setup.repo), (std::vector<std::string>{"ignored-repository", "ignored-repository"}));

  // A cycle whose spelling grows at every turn is scanned once; libgit2 then
  // refuses it for its depth.
  write_file(setup.repo / ".git/more.cfg", "[include]\n\tpath = ../.git/more.cfg\n");
  EXPECT_EQ(classes_of(setup.repo), (std::vector<std::string>{"unavailable", "unavailable"}));
}

TEST_F(GitFiles, ProbeNamesTheConfigurationFileItWouldBlockOn) {
  const std::string suffix = ": not a regular file";
  {
    const Layout setup = prepare("config");
    const auto fifo = make_fifo(setup.repo / ".git/config");
    const FifoWatchdog watchdog({fifo});
    const auto probed = probe_git_repository(setup.repo / ".ai");
    ASSERT_FALSE(probed.ok());
    // The reported path is built from the canonical repository path plus .git/config.
    EXPECT_EQ(probed.error(), "cannot read Git file " + (fs::canonical(setup.repo) / ".git/config").string() + suffix);
  }
  {
    const Layout setup = prepare("include");
    // The onbranch condition is false, yet the included FIFO is still reported, under the path as
    // configured.
    git(setup.repo, {"config", "includeIf.onbranch:nowhere.path", (setup.outside / "inc").string()});
    const auto fifo = make_fifo(setup.outside / "inc");
    const FifoWatchdog watchdog({fifo});
    const auto probed = probe_git_repository(setup.repo);
    ASSERT_FALSE(probed.ok());
    EXPECT_EQ(probed.error(), "cannot read Git file " + fifo.string() + suffix);
  }
  {
    // The probe reads no index.
    const Layout setup = prepare("index");
    const auto fifo = make_fifo(setup.repo / ".git/index");
    const FifoWatchdog watchdog({fifo});
    const auto probed = probe_git_repository(setup.repo);
    EXPECT_TRUE(probed.ok()) << probed.error();
  }
}

}  // namespace
}  // namespace vorlen::memory::tracking
