// Naming predicates over parsed statements and expressions.
#include <gtest/gtest.h>

#include <string>

#include "facts/facts/helpers/naming.hpp"
#include "facts/parsing/main/parse_strict.hpp"

namespace vorlen::facts {
namespace {

// Owns the parsed module, so the references its accessors return stay valid while it lives. Each
// accessor reads the first top-level statement and assumes it has the kind asked for.
struct Parsed {
  parsing::ParsedModule module;
  const pp::Stmt& first() const { return *module.module().body[0]; }
  const pp::ClassDef& class_def() const { return *first().as<pp::ClassDef>(); }
  const pp::Expr& expression() const { return *first().as<pp::ExprStmt>()->value; }
};

// A parse error is recorded as a non-fatal failure that names the source.
Parsed parse(const std::string& source) {
  auto parsed = parsing::parse_strict(source, 3, 13);
  if (!parsed) ADD_FAILURE() << source << ": " << parsed.error().message;
  return Parsed{std::move(parsed).value()};
}

// Each decorator text is parsed as an expression statement. The table shows calls stripped to
// their callee, even when chained, and dotted names kept whole. A leading subscript gives "". A
// subscript inside a chain keeps only the names after it, while a call inside one keeps its
// callee, so "x[0].setter" gives "setter" but "a().b.c" gives "a.b.c".
TEST(Naming, DecoratorNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"property", "property"},     {"x.setter", "x.setter"},   {"functools.lru_cache(maxsize=1)", "functools.lru_cache"},
      {"handlers[0]", ""},          {"f()()", "f"},             {"a.b(1)(2)", "a.b"},
      {"x[0].setter", "setter"},    {"a().b.c", "a.b.c"},
  };
  for (const auto& [text, name] : cases) EXPECT_EQ(decorator_name(parse(std::string(text) + "\n").expression()), name) << text;
}

// The three flags are checked separately for each class. The rows show that a leading underscore
// rules out a model class but not an exception class, and that a metaclass keyword is not a base.
// A name containing Error without an error base is no exception. A decorator named dataclass or
// mydataclass makes a model even with a Protocol base.
TEST(Naming, ClassPredicates) {
  struct Case {
    const char* source;
    bool type_class, model_class, exception_class;
  };
  const Case cases[] = {
      {"class Color(enum.Enum): pass", true, false, false},
      {"class P(Protocol[T]): pass", true, false, false},
      {"class M(BaseModel, Enum): pass", false, true, false},
      {"@dataclass\nclass D(Protocol): pass", false, true, false},
      {"@mydataclass\nclass D: pass", false, true, false},
      {"class _Private(BaseModel): pass", false, false, false},
      {"class Public(models.BaseModel): pass", false, true, false},
      {"class ValidationError(Exception): pass", false, false, true},
      {"class Failure(errors.BaseError): pass", false, false, true},
      {"class _Bad(ValueError): pass", false, false, true},
      {"class ErrorLog: pass", false, false, false},
      {"class K(metaclass=Enum): pass", false, false, false},
  };
  for (const Case& c : cases) {
    const Parsed parsed = parse(std::string(c.source) + "\n");
    EXPECT_EQ(is_type_class(parsed.class_def()), c.type_class) << c.source;
    EXPECT_EQ(is_model_class(parsed.class_def()), c.model_class) << c.source;
    EXPECT_EQ(is_exception_class(parsed.class_def()), c.exception_class) << c.source;
  }
}

// A type alias counts as public only without a leading underscore and with a plain-name target. It
// must be annotated TypeAlias or typing.TypeAlias, or be declared with the type statement.
TEST(Naming, StatementPredicates) {
  const std::pair<const char*, bool> aliases[] = {
      {"X: TypeAlias = int", true}, {"X: typing.TypeAlias = int", true}, {"_X: TypeAlias = int", false},
      {"type _Y = int", false},     {"type Y = int", true},              {"x.y: TypeAlias = int", false},
      {"X = int", false},
  };
  for (const auto& [source, expected] : aliases) EXPECT_EQ(is_public_type_alias(parse(std::string(source) + "\n").first()), expected) << source;

  // Only a bare TYPE_CHECKING and exactly __name__ == '__main__' count as guards. The name must be
  // on the left, with no further comparison.
  const std::pair<const char*, bool> guards[] = {
      {"TYPE_CHECKING", true},          {"__name__ == '__main__'", true}, {"__name__ != '__main__'", false},
      {"typing.TYPE_CHECKING", false},  {"'__main__' == __name__", false}, {"__name__ == '__main__' == x", false},
  };
  for (const auto& [source, expected] : guards) EXPECT_EQ(is_nonexecuting_guard(parse(std::string(source) + "\n").expression()), expected) << source;

  // The decorator's final name must be exactly rule, whether bare, dotted or called, and it must
  // sit on a def or an async def. rules, rule_checks and a decorated class do not qualify.
  const std::pair<const char*, bool> rules[] = {
      {"@registry.rule\ndef f(): pass", true}, {"@rule\nasync def f(): pass", true}, {"@api.rule(x)\ndef f(): pass", true},
      {"@rules\ndef f(): pass", false},        {"@rule_checks\ndef f(): pass", false}, {"@rule\nclass C: pass", false},
  };
  for (const auto& [source, expected] : rules) EXPECT_EQ(is_rule_decorated_function(parse(std::string(source) + "\n").first()), expected) << source;

  // A chained assignment gives every target in order, and a tuple target gives none. For a dotted
  // subscript the base name is its last attribute, and a call has no base name.
  EXPECT_EQ(assignment_target_names(parse("a = b = 1\n").first()), (std::vector<std::string_view>{"a", "b"}));
  EXPECT_TRUE(assignment_target_names(parse("a, b = 1\n").first()).empty());
  EXPECT_EQ(subscript_base_name(parse("typing.Generic[T]\n").expression()), std::optional<std::string_view>("Generic"));
  EXPECT_FALSE(subscript_base_name(parse("f()\n").expression()));
}

}  // namespace
}  // namespace vorlen::facts
