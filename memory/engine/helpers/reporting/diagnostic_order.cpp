// The order in which memory diagnostics are reported.
#include "memory/engine/helpers/reporting/diagnostic_order.hpp"

#include <algorithm>
#include <tuple>

namespace vorlen::memory::engine::diagnostics {

bool precedes(const MemoryDiagnostic& left, const MemoryDiagnostic& right) {
  // std::string_view compares through char_traits<char>, which orders bytes as
  // unsigned char; an empty optional orders before every value.
  const auto key = [](const MemoryDiagnostic& d) {
    return std::tuple(std::string_view(d.path), d.line, d.column, d.code, std::string_view(d.message));
  };
  return key(left) < key(right);
}

void sort(std::vector<MemoryDiagnostic>& diagnostics) {
  std::stable_sort(diagnostics.begin(), diagnostics.end(), precedes);
}

}  // namespace vorlen::memory::engine::diagnostics
