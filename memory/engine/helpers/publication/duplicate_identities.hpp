// The one document kept for each identity when several share it, and what goes with the others.
#pragma once

#include "memory/source/models.hpp"

namespace vorlen::memory::engine::duplicates {

// Keeps one document per identity: an active one before an archived one, then
// the first in bytewise path order. The others leave the documents, and the
// support files of a bundle whose SKILL.md left go with it; the collision
// diagnostics stay. Documents must be sorted by repository-relative path; the
// order of what remains is unchanged.
void keep_one_document_per_identity(source::DiscoveryResult& discovery);

}  // namespace vorlen::memory::engine::duplicates
