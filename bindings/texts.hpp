// Fixed texts of the binding layer.
#pragma once

namespace vorlen::bindings::texts {

inline constexpr const char* kOutOfRange = "out of range integral type conversion attempted";
inline constexpr const char* kUncaughtPanic = "uncaught panic at ffi boundary";
inline constexpr const char* kPanicClassName = "NativePanic";

}  // namespace vorlen::bindings::texts
