// The file-name grammar of tasks, notes and decisions, and the name rule of skill bundles.
#pragma once

#include <cstdint>
#include <string_view>

#include "memory/source/models.hpp"
#include "support/result.hpp"

namespace vorlen::memory::source {

// Splits "<timestamp>__<PREFIX-><slug>.md"; a failure is the discovery kind
// 3 to 7 of the first check that fails. Defined for tasks, notes and decisions.
support::Result<DocumentNameParts, std::uint8_t> parse_document_name(std::string_view name, ArtifactKind kind);

// Nothing when valid, else kind 7 (not ASCII kebab case) or 8 (a reserved device name).
support::Result<support::Unit, std::uint8_t> validate_skill_name(std::string_view name);

// Lower-case ASCII kebab case: [a-z], then [a-z0-9] or single "-", ending in [a-z0-9].
bool is_kebab_case(std::string_view text);

}  // namespace vorlen::memory::source
