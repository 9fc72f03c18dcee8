"""Every fact family over a standard library: extraction on all cores and on one CPU, the
conversions, and the pure-Python oracles of the tests, in one run.

    python bench_all_families.py [--repeat 3] [--sample 200]
Prints, for the running interpreter's standard library:
  * parse_programs + extract_fact_rows of all 17 family names on all cores;
  * the 21 per-family functions called on every handle (the conversions into model objects);
  * the same two in a child pinned with `taskset -c 0` (the work pool follows the affinity mask);
  * the oracles of tests/differential/facts_oracle run single-threaded over the same files
    (CPython's ast.parse included), with their objects checked equal to ours on a sample.
"""

import argparse
import ast
import importlib
import os
import pathlib
import subprocess
import sys
import sysconfig
import time
import warnings

HERE = pathlib.Path(__file__).resolve().parent
ORACLES = HERE.parent.parent / "tests" / "differential" / "facts_oracle"
sys.path.insert(0, str(HERE.parent.parent / "tests" / "python" / "support"))
sys.path.insert(0, str(ORACLES))

import vorlen._native as native  # noqa: E402
import vorlen.analysis.models  # noqa: E402,F401  (the stand-in model classes)

FAMILY_NAMES = [
    "annotations", "assignment_references", "class_declarations", "comparisons", "contracts", "control_flow",
    "declarations", "functions", "hygiene", "local_call_edges", "named_calls", "outer_state_mutations",
    "parameter_mutation_occurrences", "parameter_mutations", "references", "test_functions", "test_module",
]
FAMILY_FUNCTIONS = [
    "annotation_facts", "dataclass_facts", "project_facts", "comment_facts", "evaluate_rule_call_facts",
    "function_contract_facts", "function_facts", "parameter_mutation_facts", "module_declaration_facts",
    "outer_state_mutation_facts", "reference_facts", "test_function_facts", "test_module_facts", "hygiene_facts",
    "control_flow_facts", "class_declaration_facts", "assignment_reference_facts", "named_call_facts",
    "local_call_edge_facts", "comparison_facts", "parameter_mutation_occurrence_facts",
]
PATH = pathlib.PurePath("bench.py")


def sources():
    root = pathlib.Path(sysconfig.get_paths()["stdlib"])
    out = []
    for path in sorted(root.rglob("*.py")):
        if "site-packages" in path.parts:
            continue
        try:
            text = path.read_text(encoding="utf-8")
            ast.parse(text)
        except (SyntaxError, UnicodeDecodeError, ValueError):
            continue
        out.append((path, text))
    return out


def extract(texts, version):
    handles = [h for h in native.parse_programs(texts, *version) if h is not None]
    native.extract_fact_rows([(h, FAMILY_NAMES) for h in handles])
    return handles


def convert(handles):
    functions = [getattr(native, name) for name in FAMILY_FUNCTIONS]
    objects = 0
    for handle in handles:
        for function in functions:
            result = function(handle, PATH)
            objects += len(result) if isinstance(result, (list, tuple)) else 1
    return objects


def native_times(texts, repeat):
    """Best extraction time, and the conversion time of the handles of that run's kind."""
    version = sys.version_info[:2]
    best_extract = best_convert = float("inf")
    for _ in range(repeat):
        start = time.perf_counter()
        handles = extract(texts, version)
        middle = time.perf_counter()
        convert(handles)
        end = time.perf_counter()
        best_extract = min(best_extract, middle - start)
        best_convert = min(best_convert, end - middle)
    return best_extract, best_convert


def oracle_modules():
    names = sorted(p.stem for p in (ORACLES / "families").glob("*.py") if not p.stem.startswith("_"))
    return [importlib.import_module(f"families.{name}") for name in names]


class Case:
    __slots__ = ("path", "source", "tree", "handle", "native")


def run_oracles(files, modules, check_every):
    """Seconds of ast.parse plus every oracle, single-threaded; differences found on the sample."""
    version = sys.version_info[:2]
    handles = native.parse_programs([text for _, text in files], *version)
    elapsed = 0.0
    differences = []
    checked = 0
    for index, ((path, text), handle) in enumerate(zip(files, handles)):
        if handle is None:
            continue
        start = time.perf_counter()
        case = Case()
        case.path, case.source, case.tree, case.handle, case.native = PATH, text, ast.parse(text), handle, native
        for module in modules:
            _, found = module.compare(case)
            if index % check_every == 0:
                differences.extend(found)
        elapsed += time.perf_counter() - start
        if index % check_every == 0:
            checked += 1
    return elapsed, checked, differences


def main():
    warnings.simplefilter("ignore", SyntaxWarning)  # invalid escapes in some standard-library files
    parser = argparse.ArgumentParser()
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--sample", type=int, default=20, help="check every Nth file's objects")
    parser.add_argument("--native-only", action="store_true", help="print only the native times (pinned child)")
    options = parser.parse_args()
    files = sources()
    texts = [text for _, text in files]
    extraction, conversion = native_times(texts, options.repeat)
    if options.native_only:
        print(extraction, conversion)
        return
    child = subprocess.run(["taskset", "-c", "0", sys.executable, __file__, "--native-only", "--repeat",
                            str(options.repeat)], capture_output=True, text=True, check=True)
    pinned_extraction, pinned_conversion = map(float, child.stdout.split())
    modules = oracle_modules()
    oracle_time, checked, differences = run_oracles(files, modules, options.sample)
    cpus = len(os.sched_getaffinity(0))
    ours = extraction + conversion
    print(f"{len(files)} files of the {sys.version.split()[0]} standard library; {len(FAMILY_NAMES)} family names, "
          f"{len(FAMILY_FUNCTIONS)} per-family functions; oracles: {', '.join(m.NAME for m in modules)}")
    print(f"parse_programs + extract_fact_rows, {cpus} CPUs:   {extraction:8.3f} s")
    print(f"per-family functions (conversions), {cpus} CPUs:   {conversion:8.3f} s")
    print(f"parse_programs + extract_fact_rows, one CPU:  {pinned_extraction:8.3f} s   "
          f"speed-up {pinned_extraction / extraction:5.2f}x (target {0.7 * cpus:.1f}x)")
    print(f"per-family functions, one CPU:                {pinned_conversion:8.3f} s")
    print(f"oracles (ast.parse + pure Python), one thread: {oracle_time:8.3f} s   "
          f"extraction + conversion on {cpus} CPUs {oracle_time / ours:6.1f}x faster (target 50x)")
    print(f"objects compared on {checked} sampled files: {len(differences)} differences")
    for line in differences[:20]:
        print("  DIFFERENCE", line)


if __name__ == "__main__":
    main()
