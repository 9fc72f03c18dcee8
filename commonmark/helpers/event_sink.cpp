// The event collector: one text buffer for all events, views fixed when the list is handed over.
#include "commonmark/helpers/event_sink.hpp"

#include <cstring>
#include <memory>

namespace vorlen::commonmark::helpers {

std::size_t EventSink::store(std::string_view s) {
  std::size_t offset = pool_.size();
  // An empty text still gets a valid offset with length zero.
  if (s.empty()) return offset;
  // Bytes are copied in one go unless a NUL is present; then each NUL becomes the three UTF-8
  // bytes of U+FFFD.
  if (std::memchr(s.data(), 0, s.size()) == nullptr) {
    pool_.append(s);
  } else {
    for (char c : s) {
      if (c == '\0') pool_.append("\xEF\xBF\xBD");
      else pool_.push_back(c);
    }
  }
  return offset;
}

Event& EventSink::push(const Event& event, std::string_view text, std::string_view title) {
  Texts t;
  t.text_offset = store(text);
  // Lengths come from pool growth, not the input size, because NUL replacement makes stored text
  // longer.
  t.text_length = pool_.size() - t.text_offset;
  t.title_offset = store(title);
  t.title_length = pool_.size() - t.title_offset;
  events_.push_back(event);
  texts_.push_back(t);
  // Any pushed event ends a run of text, so a later text() call never merges across it.
  last_mergeable_ = false;
  return events_.back();
}

void EventSink::text(std::string_view text, std::uint64_t start, std::uint64_t end) {
  if (last_mergeable_ && !events_.empty() && events_.back().end == start) {
    Texts& t = texts_.back();
    // Merging extends the previous text in place, which only works while its bytes are the last
    // ones in the pool and it has no title.
    if (t.text_offset + t.text_length == pool_.size() && t.title_length == 0) {
      store(text);
      t.text_length = pool_.size() - t.text_offset;
      events_.back().end = end;
      return;
    }
  }
  Event e;
  e.kind = EventKind::text;
  e.start = start;
  e.end = end;
  push(e, text);
  last_mergeable_ = true;
}

Event EventSink::start(Tag tag, std::uint64_t start, std::uint64_t end) const {
  Event e;
  e.kind = EventKind::start;
  e.tag = tag;
  e.start = start;
  e.end = end;
  return e;
}

EventList EventSink::finish() {
  // Views are made only now because the pool can reallocate while growing; the heap string keeps
  // one address even when the EventList is moved.
  auto storage = std::make_unique<std::string>(std::move(pool_));
  const char* base = storage->data();
  for (std::size_t i = 0; i < events_.size(); ++i) {
    const Texts& t = texts_[i];
    events_[i].text = std::string_view(base + t.text_offset, t.text_length);
    events_[i].title = std::string_view(base + t.title_offset, t.title_length);
  }
  texts_.clear();
  return EventList(std::move(events_), std::move(storage));
}

void EventSink::reserve_for(std::size_t length) {
  // These capacities are estimates only; no result depends on them.
  events_.reserve(length / 12 + 16);
  texts_.reserve(length / 12 + 16);
  pool_.reserve(length + 16);
}

}  // namespace vorlen::commonmark::helpers
