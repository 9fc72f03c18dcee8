// ProgramHandle: parsing into a handle and filling its caches once.
#include "facts/extension/helpers/gateway/program.hpp"

#include <array>
#include <atomic>

#include "facts/facts/main/extract_annotations.hpp"
#include "facts/facts/main/extract_class_declarations.hpp"
#include "facts/facts/main/extract_control_flow.hpp"
#include "facts/facts/main/extract_module_declarations.hpp"
#include "facts/facts/main/extract_outer_state_mutations.hpp"
#include "facts/facts/main/extract_rule_calls.hpp"
#include "facts/facts/main/extract_rule_references.hpp"
#include "facts/facts/main/extract_function_contracts.hpp"
#include "facts/facts/main/function_metric_rows.hpp"
#include "facts/facts/main/hygiene_rows.hpp"
#include "facts/facts/main/parameter_mutation_occurrence_rows.hpp"
#include "facts/facts/main/parameter_mutation_rows.hpp"
#include "facts/facts/main/reference_rows.hpp"
#include "facts/facts/main/test_module_rows.hpp"
#include "facts/facts/main/test_function_rows.hpp"
#include "facts/parsing/main/parse_strict.hpp"
#include "support/panic.hpp"

namespace vorlen::facts::extension::gateway {

namespace testing {
namespace {
// One counter per family, indexed by the enum value and zero-initialised by the braces; atomic, so
// concurrent increments are never lost.
std::array<std::atomic<std::uint64_t>, kFactFamilyCount> runs{};
// When set, the next counted extractor run panics and clears the flag, so one fail_next_extraction
// call makes exactly one run fail.
std::atomic<bool> fail_next{false};
}  // namespace
// Nothing increments the counters unless VORLEN_TEST_HOOKS is defined, so without the hooks this
// always reads zero.
std::uint64_t extractor_runs(FactFamily family) { return runs[static_cast<std::size_t>(family)].load(); }
void fail_next_extraction() { fail_next.store(true); }
}  // namespace testing

namespace {
// Called first inside each cell's fill function, so under OnceCell's fill-at-most-once rule it
// counts real extractor runs, not cache hits; the family argument is unused without the test
// hooks.
inline void count_run([[maybe_unused]] FactFamily family) {
#ifdef VORLEN_TEST_HOOKS
  testing::runs[static_cast<std::size_t>(family)].fetch_add(1);
  // exchange reads and clears the flag in one step, so a single request is consumed once; the
  // panic comes before the extractor runs.
  if (testing::fail_next.exchange(false)) support::panic("extractor failed on purpose");
#endif
}
}  // namespace

// Parses strictly for the given language version; on failure the parse error is passed back and no
// handle is made.
support::Result<std::unique_ptr<ProgramHandle>, parsing::ParseFailure> ProgramHandle::parse(std::string_view source,
                                                                                           std::uint8_t major,
                                                                                           std::uint8_t minor) {
  auto parsed = parsing::parse_strict(source, major, minor);
  if (!parsed) return support::err(std::move(parsed).error());
  // Uses new rather than make_unique because the constructor is private.
  return std::unique_ptr<ProgramHandle>(new ProgramHandle(std::move(parsed).value(), major, minor));
}

// parsed_ is declared before line_index_, so it is initialised first and parsed_.source() is valid
// when the line index is built from it; reordering these members would break that.
ProgramHandle::ProgramHandle(parsing::ParsedModule parsed, std::uint8_t major, std::uint8_t minor)
    : parsed_(std::move(parsed)), line_index_(positions::LineIndex::of(parsed_.source())), major_(major), minor_(minor) {}

// Each accessor fills its cell on the first call and afterwards returns the cached rows; the
// reference stays valid as long as the handle does. Extractors receive the module tree, the line
// index and the parser's copy of the source.
const FunctionMetricRows& ProgramHandle::function_metrics() {
  return rows_.function_metrics.get([&] {
    count_run(FactFamily::Functions);
    return function_metric_rows(module(), line_index_, source());
  });
}

const std::vector<ParameterMutationRow>& ProgramHandle::parameter_mutations() {
  return rows_.parameter_mutations.get([&] {
    count_run(FactFamily::ParameterMutations);
    return parameter_mutation_rows(module(), line_index_, source());
  });
}

const std::vector<ParameterMutationOccurrenceRow>& ProgramHandle::parameter_mutation_occurrences() {
  return rows_.parameter_mutation_occurrences.get([&] {
    count_run(FactFamily::ParameterMutationOccurrences);
    return parameter_mutation_occurrence_rows(module(), line_index_, source());
  });
}

const std::vector<SourceRangeRow>& ProgramHandle::outer_state_mutations() {
  return rows_.outer_state_mutations.get([&] {
    count_run(FactFamily::OuterStateMutations);
    return extract_outer_state_mutations(module(), line_index_, source());
  });
}

const AnnotationRows& ProgramHandle::annotations() {
  return rows_.annotations.get([&] {
    count_run(FactFamily::Annotations);
    return extract_annotations(module(), line_index_, source());
  });
}

const ModuleDeclarationRows& ProgramHandle::declarations() {
  return rows_.declarations.get([&] {
    count_run(FactFamily::Declarations);
    return extract_module_declarations(module(), line_index_, source());
  });
}

const std::vector<ClassDeclarationRow>& ProgramHandle::class_declarations() {
  return rows_.class_declarations.get([&] {
    count_run(FactFamily::ClassDeclarations);
    return extract_class_declarations(module(), line_index_, source());
  });
}

const RuleCallRows& ProgramHandle::rule_calls() {
  return rows_.rule_calls.get([&] {
    // Counted as NamedCalls although the same cell also serves LocalCallEdges, so a LocalCallEdges
    // fill shows up under NamedCalls.
    count_run(FactFamily::NamedCalls);
    return extract_rule_calls(module(), line_index_, source());
  });
}

const RuleReferenceRows& ProgramHandle::rule_references() {
  return rows_.rule_references.get([&] {
    // Likewise counted as AssignmentReferences, though the cell also serves Comparisons.
    count_run(FactFamily::AssignmentReferences);
    return extract_rule_references(module(), line_index_, source());
  });
}

const ReferenceRows& ProgramHandle::references() {
  return rows_.references.get([&] {
    count_run(FactFamily::References);
    return reference_rows(module(), line_index_, source());
  });
}

const TestModuleRows& ProgramHandle::test_module() {
  return rows_.test_module.get([&] {
    count_run(FactFamily::TestModule);
    return test_module_rows(module(), line_index_, source());
  });
}

const HygieneRows& ProgramHandle::hygiene() {
  return rows_.hygiene.get([&] {
    count_run(FactFamily::Hygiene);
    return hygiene_rows(module(), line_index_, source());
  });
}

const std::vector<FunctionContractRow>& ProgramHandle::contracts() {
  return rows_.contracts.get([&] {
    count_run(FactFamily::Contracts);
    // The only extractor that is also given the language version passed to parse.
    return extract_function_contracts(module(), line_index_, source(), major_, minor_);
  });
}

const ControlFlowRows& ProgramHandle::control_flow() {
  return rows_.control_flow.get([&] {
    count_run(FactFamily::ControlFlow);
    return extract_control_flow(module(), line_index_, source());
  });
}

const std::vector<TestFunctionRow>& ProgramHandle::test_functions() {
  return rows_.test_functions.get([&] {
    count_run(FactFamily::TestFunctions);
    return test_function_rows(module(), line_index_, source());
  });
}

// Maps the family to the accessor of the cell that serves it and discards the rows; a cell that is
// already full costs nothing more. All 17 enumerators have a case, so only a value outside the
// enum falls through.
void ProgramHandle::extract_rows(FactFamily family) {
  switch (family) {
    case FactFamily::Functions: function_metrics(); return;
    case FactFamily::ParameterMutations: parameter_mutations(); return;
    case FactFamily::ParameterMutationOccurrences: parameter_mutation_occurrences(); return;
    case FactFamily::OuterStateMutations: outer_state_mutations(); return;
    case FactFamily::Annotations: annotations(); return;
    case FactFamily::Declarations: declarations(); return;
    case FactFamily::ClassDeclarations: class_declarations(); return;
    case FactFamily::NamedCalls:
    // Two families share one cell; e.g. asking for LocalCallEdges after NamedCalls runs no
    // extractor.
    case FactFamily::LocalCallEdges: rule_calls(); return;
    case FactFamily::AssignmentReferences:
    // The same sharing applies here: Comparisons and AssignmentReferences both read
    // rule_references.
    case FactFamily::Comparisons: rule_references(); return;
    case FactFamily::References: references(); return;
    case FactFamily::TestModule: test_module(); return;
    case FactFamily::Hygiene: hygiene(); return;
    case FactFamily::Contracts: contracts(); return;
    case FactFamily::ControlFlow: control_flow(); return;
    case FactFamily::TestFunctions: test_functions(); return;
  }
}

}  // namespace vorlen::facts::extension::gateway
