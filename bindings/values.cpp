// Tuples built from owned references.
#include "bindings/values.hpp"

namespace vorlen::bindings {

// Builds a tuple from owned references, returning null before allocating anything when any item is
// null; each reference is then handed into its slot in order, the tuple taking ownership.
Ref tuple_from(std::vector<Ref> items) {
  for (const Ref& item : items) {
    if (!item) return {};
  }
  Ref tuple = Ref::steal(PyTuple_New(static_cast<Py_ssize_t>(items.size())));
  if (!tuple) return {};
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (PyTuple_SetItem(tuple.get(), static_cast<Py_ssize_t>(i), items[i].release()) != 0) return {};
  }
  return tuple;
}

Ref tuple_of(std::initializer_list<Ref> items) { return tuple_from(std::vector<Ref>(items)); }

}  // namespace vorlen::bindings
