// Class declaration conversions.
#include "facts/extension/helpers/conversion/class_declarations.hpp"

#include <string>
#include <vector>

#include "facts/extension/helpers/conversion/declarations.hpp"
#include "facts/extension/helpers/conversion/values.hpp"
#include "facts/extension/helpers/gateway/model_types.hpp"

namespace vorlen::facts::extension::conversion {

using bindings::Ref;

namespace {
// Maps each string to a Python str, keeping the vector's order.
Ref text_tuple(const std::vector<std::string>& texts) {
  return bindings::tuple_map(texts, [](const std::string& text) { return to_text(text); });
}
}  // namespace

// Both model classes are looked up once, before the rows, so the nested method lambda reuses the
// same method type for every class.
Ref class_declaration_facts_object(gateway::ProgramHandle& handle, PyObject* path) {
  Ref class_type = gateway::model_type("ClassDeclarationFact");
  if (!class_type) return {};
  Ref method_type = gateway::model_type("ClassMethodFact");
  if (!method_type) return {};
  const std::vector<ClassDeclarationRow>& rows = handle.class_declarations();
  return bindings::tuple_map(rows, [&](const ClassDeclarationRow& row) -> Ref {
    // The owner identity is built from the class's own name and location, once per class and
    // before its methods, so every method of that class receives the same owner object.
    const DefinitionIdentityRow identity{row.name, row.location.first, row.location.second};
    Ref owner = definition_identity_object(path, identity);
    if (!owner) return {};
    Ref methods = bindings::tuple_map(row.methods, [&](const ClassMethodRow& method) -> Ref {
      Ref name = to_text(method.name);
      if (!name) return {};
      Ref decorators = text_tuple(method.decorator_names);
      if (!decorators) return {};
      Ref location = location_object(path, method.location.first, method.location.second);
      if (!location) return {};
      return gateway::call_positional(method_type.get(), {name.get(), decorators.get(), location.get(), owner.get()});
    });
    // Methods are converted before the class's own fields; one failing method makes this class's
    // lambda return an empty Ref.
    if (!methods) return {};
    Ref name = to_text(row.name);
    if (!name) return {};
    Ref bases = text_tuple(row.base_names);
    if (!bases) return {};
    Ref decorators = text_tuple(row.decorator_names);
    if (!decorators) return {};
    Ref location = location_object(path, row.location.first, row.location.second);
    if (!location) return {};
    // Arguments are positional, so their order must match ClassDeclarationFact's constructor:
    // name, bases, decorators, location, top-level flag, methods.
    return gateway::call_positional(class_type.get(), {name.get(), bases.get(), decorators.get(), location.get(),
                                                       to_flag(row.is_top_level).get(), methods.get()});
  });
}

}  // namespace vorlen::facts::extension::conversion
