// Releasing the bulky parsed content of a written batch, keeping what links and diagnostics still need.
#include "memory/engine/helpers/publication/release.hpp"

#include <algorithm>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "support/work_pool.hpp"

namespace vorlen::memory::engine::release {
namespace {

// Clearing alone would keep the capacity.
template <typename T>
void give_back(T& value) {
  T().swap(value);
}

}  // namespace

bool holds_releasable_content(const markdown::ParsedMarkdown& parsed) {
  if (!parsed.plain_text.empty() || !parsed.preamble_raw_markdown.empty() || !parsed.preamble_plain_text.empty()) {
    return true;
  }
  if (!parsed.list_items.empty() || !parsed.code_blocks.empty() || !parsed.tags.empty()) return true;
  const bool heading_text = std::any_of(parsed.headings.begin(), parsed.headings.end(),
                                        [](const markdown::MarkdownHeading& h) { return !h.raw_markdown.empty(); });
  const bool section_text = std::any_of(parsed.sections.begin(), parsed.sections.end(), [](const markdown::MarkdownSection& s) {
    return !s.raw_markdown.empty() || !s.plain_text.empty();
  });
  return heading_text || section_text;
}

void release_all_but_tags(markdown::ParsedMarkdown& parsed) {
  give_back(parsed.plain_text);
  give_back(parsed.preamble_raw_markdown);
  give_back(parsed.preamble_plain_text);
  for (markdown::MarkdownHeading& heading : parsed.headings) {
    give_back(heading.heading_path);
    give_back(heading.raw_markdown);
    heading.phase_key.reset();
    heading.phase_title.reset();
  }
  for (markdown::MarkdownSection& section : parsed.sections) {
    give_back(section.heading_path);
    give_back(section.raw_markdown);
    give_back(section.plain_text);
  }
  give_back(parsed.list_items);
  give_back(parsed.code_blocks);
}

void release_tags(markdown::ParsedMarkdown& parsed) { give_back(parsed.tags); }

ReleaseAllButTags::ReleaseAllButTags(std::vector<corpus::CorpusDocument>& documents) : documents_(documents) {
  if (support::pool_concurrency() > 1) {
    try {
      thread_ = std::thread([this] { run(); });
      return;
    } catch (const std::system_error&) {
      // Without a thread of its own it releases here and now.
    }
  }
  run();
}

ReleaseAllButTags::~ReleaseAllButTags() {
  if (thread_.joinable()) thread_.join();
}

void ReleaseAllButTags::wait() {
  if (thread_.joinable()) thread_.join();
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void ReleaseAllButTags::run() {
  // Nothing may leave the thread; wait() rethrows it on the caller's.
  try {
    // Each document's release touches only that document.
    support::parallel_for(documents_.size(), [&](std::size_t i) {
      if (documents_[i].parsed) release_all_but_tags(*documents_[i].parsed);
    });
  } catch (...) {
    failure_ = std::current_exception();
  }
}

}  // namespace vorlen::memory::engine::release
