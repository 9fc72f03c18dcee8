// The exception type that stands for a broken internal invariant.
#pragma once

#include <stdexcept>
#include <string>

namespace vorlen::support {

// Thrown only when the code itself is wrong, never for bad input; the module
// boundary turns it into the Python panic exception.
class Panic : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

[[noreturn]] void panic(const std::string& message);

}  // namespace vorlen::support
