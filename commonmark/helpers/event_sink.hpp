// Collects events and their texts in one buffer, and hands them over as an EventList.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "commonmark/events.hpp"

namespace vorlen::commonmark::helpers {

class EventSink {
 public:
  // Appends an event; its texts are copied (U+0000 becomes U+FFFD).
  Event& push(const Event& event, std::string_view text = {}, std::string_view title = {});
  // Appends inline text, merged into the previous text event when the two are adjacent.
  void text(std::string_view text, std::uint64_t start, std::uint64_t end);
  Event start(Tag tag, std::uint64_t start, std::uint64_t end) const;
  std::size_t size() const { return events_.size(); }
  Event& at(std::size_t i) { return events_[i]; }
  EventList finish();
  // Room for the events of a text of `length` bytes, to spare regrowth.
  void reserve_for(std::size_t length);

 private:
  struct Texts {
    std::size_t text_offset = 0;
    std::size_t text_length = 0;
    std::size_t title_offset = 0;
    std::size_t title_length = 0;
  };
  std::size_t store(std::string_view s);

  std::vector<Event> events_;
  std::vector<Texts> texts_;
  std::string pool_;
  bool last_mergeable_ = false;
};

}  // namespace vorlen::commonmark::helpers
