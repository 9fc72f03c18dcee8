// Raising a panic.
#include "support/panic.hpp"

namespace vorlen::support {

void panic(const std::string& message) { throw Panic(message); }

}  // namespace vorlen::support
