// Releasing the bulky parsed content of a written batch, keeping what links and diagnostics still need.
#pragma once

#include <exception>
#include <thread>
#include <vector>

#include "memory/corpus/models.hpp"
#include "memory/markdown/models.hpp"

namespace vorlen::memory::engine::release {

// Whether any content that the two releases below clear is still held.
bool holds_releasable_content(const markdown::ParsedMarkdown& parsed);

// The release of a written document in two parts. The first clears the plain
// text, the preamble texts, the heading and section texts and the phase
// fields, and drops list items and code blocks with their storage; the second
// drops the tags. The source, title, links, heading text, slug, ordinal,
// level, kind and span, and section ordinals and spans stay.
void release_all_but_tags(markdown::ParsedMarkdown& parsed);
void release_tags(markdown::ParsedMarkdown& parsed);

// release_all_but_tags of every parsed document of a batch, on the work pool
// from a thread of its own, while the caller reads only what that keeps and
// the tags (the tag rows); done at once on the caller's thread when the pool
// has one worker. The documents must stay in place until wait() returns.
class ReleaseAllButTags {
 public:
  explicit ReleaseAllButTags(std::vector<corpus::CorpusDocument>& documents);
  // Waits for the release.
  ~ReleaseAllButTags();
  ReleaseAllButTags(const ReleaseAllButTags&) = delete;
  ReleaseAllButTags& operator=(const ReleaseAllButTags&) = delete;

  // Waits for the release; rethrows what it threw.
  void wait();

 private:
  void run();

  std::vector<corpus::CorpusDocument>& documents_;
  std::exception_ptr failure_;
  std::thread thread_;
};

}  // namespace vorlen::memory::engine::release
