// Texts of the Git tracking classes.
#include "memory/tracking/types.hpp"

namespace vorlen::memory::tracking {

// Each enumerator maps to its stored text. The trailing return covers a value outside the
// enumerators, for example a byte cast to GitTracking, and gives "unavailable".
std::string_view git_tracking_text(GitTracking tracking) {
  switch (tracking) {
    case GitTracking::Tracked:
      return "tracked";
    case GitTracking::IgnoredRepository:
      return "ignored-repository";
    case GitTracking::IgnoredLocal:
      return "ignored-local";
    case GitTracking::IgnoredGlobal:
      return "ignored-global";
    case GitTracking::Untracked:
      return "untracked";
    case GitTracking::Unavailable:
      return "unavailable";
  }
  return "unavailable";
}

}  // namespace vorlen::memory::tracking
