// The ProgramHandle record: one strictly parsed module with its once-only row caches.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "facts/extension/helpers/gateway/families.hpp"
#include "facts/facts/declaration_models.hpp"
#include "facts/facts/contract_models.hpp"
#include "facts/facts/harness_models.hpp"
#include "facts/facts/models.hpp"
#include "facts/facts/module_shape_models.hpp"
#include "facts/facts/rule_authoring_models.hpp"
#include "facts/parsing/models.hpp"
#include "facts/positions/models.hpp"
#include "support/once_cell.hpp"
#include "support/result.hpp"

namespace vorlen::facts::extension::gateway {

// One cell per row group, each filled at most once by its extractor.
struct FactRowCache {
  support::OnceCell<FunctionMetricRows> function_metrics;
  support::OnceCell<std::vector<ParameterMutationRow>> parameter_mutations;
  support::OnceCell<std::vector<ParameterMutationOccurrenceRow>> parameter_mutation_occurrences;
  support::OnceCell<std::vector<SourceRangeRow>> outer_state_mutations;
  support::OnceCell<AnnotationRows> annotations;
  support::OnceCell<ModuleDeclarationRows> declarations;
  support::OnceCell<std::vector<ClassDeclarationRow>> class_declarations;
  // Serves both named_calls and local_call_edges.
  support::OnceCell<RuleCallRows> rule_calls;
  // Serves both assignment_references and comparisons.
  support::OnceCell<RuleReferenceRows> rule_references;
  support::OnceCell<ReferenceRows> references;
  support::OnceCell<TestModuleRows> test_module;
  support::OnceCell<HygieneRows> hygiene;
  support::OnceCell<std::vector<FunctionContractRow>> contracts;
  support::OnceCell<ControlFlowRows> control_flow;
  support::OnceCell<std::vector<TestFunctionRow>> test_functions;
};

class ProgramHandle {
 public:
  static support::Result<std::unique_ptr<ProgramHandle>, parsing::ParseFailure> parse(std::string_view source,
                                                                                      std::uint8_t major,
                                                                                      std::uint8_t minor);

  // The parser's own copy of the source, which the tree refers into.
  std::string_view source() const { return parsed_.source(); }
  const python_parser::Module& module() const { return parsed_.module(); }
  const parsing::ParsedModule& parsed() const { return parsed_; }
  const positions::LineIndex& line_index() const { return line_index_; }
  std::uint8_t major() const { return major_; }
  std::uint8_t minor() const { return minor_; }

  // Fills the cache that serves the family (nothing yet for families whose
  // extractor is not part of this build).
  void extract_rows(FactFamily family);

  const FunctionMetricRows& function_metrics();
  const std::vector<ParameterMutationRow>& parameter_mutations();
  const std::vector<ParameterMutationOccurrenceRow>& parameter_mutation_occurrences();
  const std::vector<SourceRangeRow>& outer_state_mutations();
  const AnnotationRows& annotations();
  const ModuleDeclarationRows& declarations();
  const std::vector<ClassDeclarationRow>& class_declarations();
  const RuleCallRows& rule_calls();
  const RuleReferenceRows& rule_references();
  const ReferenceRows& references();
  const TestModuleRows& test_module();
  const HygieneRows& hygiene();
  const std::vector<FunctionContractRow>& contracts();
  const ControlFlowRows& control_flow();
  const std::vector<TestFunctionRow>& test_functions();

 private:
  ProgramHandle(parsing::ParsedModule parsed, std::uint8_t major, std::uint8_t minor);

  parsing::ParsedModule parsed_;
  positions::LineIndex line_index_;
  std::uint8_t major_;
  std::uint8_t minor_;
  FactRowCache rows_;
};

namespace testing {
// Extractor runs per family, and a switch that makes the next extractor run
// fail; only test builds compile them in.
std::uint64_t extractor_runs(FactFamily family);
void fail_next_extraction();
}  // namespace testing

}  // namespace vorlen::facts::extension::gateway
