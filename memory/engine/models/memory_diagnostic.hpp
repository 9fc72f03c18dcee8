// MemoryDiagnostic: one coded finding about the memory tree.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorlen::memory::engine {

struct MemoryDiagnostic {
  // "MEM001" to "MEM009"; refers to a static constant.
  std::string_view code;
  // Repository-relative path of the source concerned.
  std::string path;
  // 1-based.
  std::optional<std::uint64_t> line;
  // 0-based.
  std::optional<std::uint64_t> column;
  std::string message;
  // Refers to a static constant.
  std::string_view remediation;

  friend bool operator==(const MemoryDiagnostic&, const MemoryDiagnostic&) = default;
};

}  // namespace vorlen::memory::engine
