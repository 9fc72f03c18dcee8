// Fuzz target: parses any bytes and aborts when an event range or the nesting of events is unsound.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "commonmark/parse_events.hpp"
#include "event_invariants.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  vorlen::commonmark::EventList events = vorlen::commonmark::parse_events(text);
  std::string problem = vorlen::commonmark::testing::check_event_invariants(text, events);
  if (!problem.empty()) {
    std::fprintf(stderr, "event invariant broken: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
