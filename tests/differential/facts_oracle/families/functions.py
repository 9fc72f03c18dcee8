"""The function-level families against the oracle of tests/python/fact_oracle.py, row for row."""

import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[3] / "python"))

import fact_oracle  # noqa: E402

NAME = "functions"


def _plain(location):
    return location.args[1], location.args[2]


def compare(case):
    native, handle, path = case.native, case.handle, case.path
    if "\r" in case.source.replace("\r\n", ""):
        return {"files skipped (lone carriage return)": 1}, []
    facts = native.function_facts(handle, path)
    metrics = [(f.args[1], *_plain(f.args[0]), *f.args[2:]) for f in facts.args[0]]
    top = [facts.args[0].index(fact) for fact in facts.args[1]]
    mutations = [(f.args[0], f.args[1], *_plain(f.args[2]), *f.args[3:])
                 for f in native.parameter_mutation_facts(handle, path)]
    occurrences = [(f.args[0], f.args[1], f.args[2], *_plain(f.args[3]), *f.args[4:])
                   for f in native.parameter_mutation_occurrence_facts(handle, path)]
    expected_metrics, expected_top = fact_oracle.function_metric_rows(case.tree)
    expected_mutations = fact_oracle.parameter_mutation_rows(case.tree)
    expected_occurrences = fact_oracle.parameter_mutation_occurrence_rows(case.tree)
    differences = []
    for label, got, expected in (("function rows", metrics, expected_metrics), ("top level", top, expected_top),
                                 ("mutations", mutations, expected_mutations),
                                 ("occurrences", occurrences, expected_occurrences)):
        if got != expected:
            differences.append(f"{path}: {label} differ: native {got[:3]}... oracle {expected[:3]}...")
    counts = {"files": 1, "function rows": len(metrics), "mutation rows": len(mutations),
              "occurrence rows": len(occurrences)}
    return counts, differences
