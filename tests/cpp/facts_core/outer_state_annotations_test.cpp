// Scope bindings, the resolver's invariant and the caches of the outer-state and annotation families.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "facts/extension/helpers/gateway/program.hpp"
#include "facts/facts/helpers/outer_mutations.hpp"
#include "facts/facts/helpers/scopes.hpp"
#include "facts/parsing/main/parse_strict.hpp"
#include "support/panic.hpp"

namespace vorlen::facts {
namespace {

// Copies the names out and sorts them, so comparisons do not depend on the set's iteration order.
std::vector<std::string> sorted(const NameSet& names) {
  std::vector<std::string> out(names.begin(), names.end());
  std::sort(out.begin(), out.end());
  return out;
}

using Names = std::vector<std::string>;

// The second argument to scope_metadata decides whether imports bind. import a.b.c binds a, an
// as-alias binds the alias, and from k import * binds nothing. Names bound inside fn, K, the
// lambda and the comprehension, the match-case captures, and attribute and subscript targets are
// all absent from the bindings. del, with-as and except-as targets are present.
TEST(ScopeMetadata, WhatBindsAName) {
  const auto parsed = parsing::parse_strict(
      "import a.b.c\nimport d.e as f\nfrom g import h, i as j\nfrom k import *\n"
      "def fn(p): q = 1\nclass K: r = 1\nx, [y, *z] = w\nfor t in u: pass\nwith v as (s):\n    del o\n"
      "try: pass\nexcept E as err: pass\nlam = lambda m: (n := m)\ncomp = [c for c in cs]\n"
      "match subject:\n    case [cap, *rest]: pass\ntype Alias = int\nglobal gl\nnonlocal nl\nobj.attr = 1\nsub[key] = 2\n",
      3, 12);
  ASSERT_TRUE(parsed);
  const ScopeMetadata with_imports = scope_metadata(parsed->module().body, true);
  const Names common = {"Alias", "K", "comp", "err", "fn", "lam", "o", "s", "t", "x", "y", "z"};
  EXPECT_EQ(sorted(scope_metadata(parsed->module().body, false).bindings), common);
  Names all = common;
  for (const char* name : {"a", "f", "h", "j"}) all.push_back(name);
  std::sort(all.begin(), all.end());
  EXPECT_EQ(sorted(with_imports.bindings), all);
  // Names declared global or nonlocal are kept in their own sets, apart from the bindings.
  EXPECT_EQ(sorted(with_imports.global_names), Names{"gl"});
  EXPECT_EQ(sorted(with_imports.nonlocal_names), Names{"nl"});
}

// Every parameter kind binds, and an import binds its first segment. Names declared global or
// nonlocal are left out of the locals even though they are assigned; they appear in the
// declaration sets instead.
TEST(ScopeMetadata, FunctionLocalsLeaveOutDeclaredNames) {
  const auto parsed = parsing::parse_strict(
      "def f(a, /, b, *c, d, **e):\n    global g\n    nonlocal h\n    g = h = i = 1\n    import j.k\n", 3, 12);
  ASSERT_TRUE(parsed);
  const LocalScope scope = function_local_bindings(*parsed->module().body[0]->as<pp::FunctionDef>());
  EXPECT_EQ(sorted(scope.local_names), (Names{"a", "b", "c", "d", "e", "i", "j"}));
  EXPECT_EQ(sorted(scope.global_names), Names{"g"});
  EXPECT_EQ(sorted(scope.nonlocal_names), Names{"h"});
}

// A fresh Resolver has walked nothing, so asking for the scope of node 0 throws support::Panic
// rather than returning a scope.
TEST(Resolver, ScopeOfANodeOutsideTheWalkIsABrokenInvariant) {
  Resolver resolver;
  EXPECT_THROW(resolver.ensure_local_scope(0), support::Panic);
}

}  // namespace
}  // namespace vorlen::facts

namespace vorlen::facts::extension::gateway {
namespace {

// Appending to the module-level list items inside f gives one outer-state row, and the unannotated
// x gives one annotation parameter row. Asking for Annotations again must leave both run counters
// raised by exactly one.
TEST(ProgramHandle, OuterStateAndAnnotationCachesFillOnce) {
  auto parsed = ProgramHandle::parse("items = []\ndef f(x):\n    items.append(x)\n", 3, 12);
  ASSERT_TRUE(parsed);
  auto handle = std::move(parsed).value();
  const auto mutations = testing::extractor_runs(FactFamily::OuterStateMutations);
  const auto annotations = testing::extractor_runs(FactFamily::Annotations);
  handle->extract_rows(FactFamily::OuterStateMutations);
  handle->extract_rows(FactFamily::Annotations);
  EXPECT_EQ(handle->outer_state_mutations().size(), 1u);
  EXPECT_EQ(handle->annotations().parameters.size(), 1u);
  handle->extract_rows(FactFamily::Annotations);
  EXPECT_EQ(testing::extractor_runs(FactFamily::OuterStateMutations) - mutations, 1u);
  EXPECT_EQ(testing::extractor_runs(FactFamily::Annotations) - annotations, 1u);
}

}  // namespace
}  // namespace vorlen::facts::extension::gateway
