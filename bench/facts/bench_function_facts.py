"""parse_programs + extract_fact_rows for the function-level families, on all cores, on one CPU,
and against a single-threaded pure-Python baseline (ast.parse plus the same algorithms over ast).

    python bench_function_facts.py [--repeat 3]
The one-CPU figure runs this script again in a child pinned with `taskset -c 0`; the work pool
follows the affinity mask.
"""

import argparse
import ast
import os
import pathlib
import subprocess
import sys
import sysconfig
import time

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent.parent / "tests" / "python"))
sys.path.insert(0, str(HERE.parent.parent / "tests" / "python" / "support"))

import fact_oracle  # noqa: E402
import vorlen._native as native  # noqa: E402

FAMILIES = ["functions", "parameter_mutations", "parameter_mutation_occurrences"]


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
        out.append(text)
    return out


def native_run(texts):
    version = sys.version_info[:2]
    handles = [h for h in native.parse_programs(texts, *version) if h is not None]
    count = native.extract_fact_rows([(h, FAMILIES) for h in handles])
    return handles, count


def native_row_counts(handles):
    metrics = mutations = occurrences = 0
    for h in handles:
        metrics += len(native.function_facts(h, "p").args[0])
        mutations += len(native.parameter_mutation_facts(h, "p"))
        occurrences += len(native.parameter_mutation_occurrence_facts(h, "p"))
    return metrics, mutations, occurrences


def baseline(texts):
    metrics = mutations = occurrences = 0
    for text in texts:
        tree = ast.parse(text)
        metrics += len(fact_oracle.function_metric_rows(tree)[0])
        mutations += len(fact_oracle.parameter_mutation_rows(tree))
        occurrences += len(fact_oracle.parameter_mutation_occurrence_rows(tree))
    return metrics, mutations, occurrences


def best(repeat, work):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        work()
        times.append(time.perf_counter() - start)
    return min(times)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--native-only", action="store_true", help="print only the native time (for the pinned child)")
    options = parser.parse_args()
    texts = sources()
    all_cores = best(options.repeat, lambda: native_run(texts))
    if options.native_only:
        print(all_cores)
        return
    pinned = float(subprocess.run(["taskset", "-c", "0", sys.executable, __file__, "--native-only",
                                   "--repeat", str(options.repeat)], capture_output=True, text=True, check=True).stdout)
    handles, _ = native_run(texts)
    ours_counts = native_row_counts(handles)
    start = time.perf_counter()
    theirs_counts = baseline(texts)
    python_time = time.perf_counter() - start
    cpus = len(os.sched_getaffinity(0))
    print(f"{len(texts)} files of the {sys.version.split()[0]} standard library; families {', '.join(FAMILIES)}")
    print(f"row counts (functions, mutations, occurrences): ours {ours_counts}, baseline {theirs_counts}"
          f" {'equal' if ours_counts == theirs_counts else 'DIFFERENT'}")
    print(f"parse_programs + extract_fact_rows, {cpus} CPUs: {all_cores:8.3f} s")
    print(f"same, pinned to one CPU:                 {pinned:8.3f} s   speed-up {pinned / all_cores:5.2f}x (target {0.7 * cpus:.1f}x)")
    print(f"ast.parse + the same algorithms in Python: {python_time:8.3f} s   ours {python_time / all_cores:6.1f}x faster (target 30x)")


if __name__ == "__main__":
    main()
