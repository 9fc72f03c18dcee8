// Releasing the bulky parsed content of a written batch, keeping what links and diagnostics still need.
#pragma once

#include "memory/markdown/models.hpp"

namespace vorlen::memory::engine::release {

// Whether any content that `release_bulky_content` clears is still held.
bool holds_releasable_content(const markdown::ParsedMarkdown& parsed);

// Clears the plain text, the preamble texts, the heading and section texts
// and the phase fields, and drops list items, code blocks and tags with their
// storage. The source, title, links, heading text, slug, ordinal, level, kind
// and span, and section ordinals and spans stay.
void release_bulky_content(markdown::ParsedMarkdown& parsed);

}  // namespace vorlen::memory::engine::release
