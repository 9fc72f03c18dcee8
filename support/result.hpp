// A value or an error record: how failures travel through the libraries.
#pragma once

#include <utility>
#include <variant>

namespace vorlen::support {

template <typename E>
struct Err {
  E error;
};

template <typename E>
Err<std::decay_t<E>> err(E&& e) {
  return Err<std::decay_t<E>>{std::forward<E>(e)};
}

template <typename T, typename E>
class [[nodiscard]] Result {
 public:
  // Both constructors are implicit, so a function returning Result can return a T or an err(...)
  // directly; Err keeps the two apart even when T and E are the same type.
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Err<E> e) : state_(std::in_place_index<1>, std::move(e.error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  E& error() & { return std::get<1>(state_); }
  const E& error() const& { return std::get<1>(state_); }
  E&& error() && { return std::get<1>(std::move(state_)); }

 private:
  // Index 0 holds the value and 1 the error; value() on an error or error() on a value throws
  // std::bad_variant_access.
  std::variant<T, E> state_;
};

// A success that carries no value.
struct Unit {};

}  // namespace vorlen::support
