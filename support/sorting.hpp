// Stable sorting of record lists that usually arrive in order already.
#pragma once

#include <algorithm>
#include <vector>

namespace vorlen::support {

// A stable sort of a sorted list changes nothing but still moves every record,
// so a list already in order is left as it is.
template <typename Record, typename Less>
void stable_sort_unless_sorted(std::vector<Record>& records, const Less& less) {
  if (!std::is_sorted(records.begin(), records.end(), less)) std::stable_sort(records.begin(), records.end(), less);
}

}  // namespace vorlen::support
