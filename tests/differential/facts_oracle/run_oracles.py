"""Compares the fact families with their pure-Python oracles over CPython's own ast.

Run with the interpreter whose ast is the reference (3.13 for target 3.13):
    python run_oracles.py [--target 3.13] [--only NAME ...] [--jobs N] [paths...]
Without paths it reads every .py file of the running interpreter's standard
library and of CPython 3.11's site-packages (found through pyenv), as far as
CPython parses them. Each oracle module in families/ exposes

    NAME = "short name"
    def compare(case) -> (counts: dict[str, int], differences: list[str])

where `case` has `path` (the path object handed to the fact functions),
`source` (str), `tree` (CPython's ast.Module), `handle` (the ProgramHandle of
the source) and `native` (the module). Both sides build objects of the
stand-in model classes of tests/python/support, so results compare by value.
Prints the counts per oracle and every difference; exits non-zero when any
oracle finds one.
"""

import argparse
import collections
import importlib
import importlib.util
import multiprocessing
import os
import pathlib
import subprocess
import sys
import sysconfig
import warnings

HERE = pathlib.Path(__file__).resolve().parent
SUPPORT = HERE.parent.parent / "python" / "support"
sys.path.insert(0, str(SUPPORT))
sys.path.insert(0, str(HERE))

import vorlen._native as native  # noqa: E402
import vorlen.analysis.models  # noqa: E402,F401  (the stand-ins merge with the module)

MAX_DIFFERENCES_SHOWN = 50


def oracle_modules(only):
    names = sorted(p.stem for p in (HERE / "families").glob("*.py") if not p.stem.startswith("_"))
    modules = [importlib.import_module(f"families.{name}") for name in names]
    if only:
        modules = [m for m in modules if m.NAME in only or m.__name__.split(".")[-1] in only]
    return modules


def site_packages_311():
    try:
        root = subprocess.run(["pyenv", "root"], capture_output=True, text=True, check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return []
    versions = pathlib.Path(root) / "versions"
    return sorted(versions.glob("3.11*/lib/python3.11/site-packages"))


def default_corpus():
    stdlib = pathlib.Path(sysconfig.get_paths()["stdlib"])
    paths = [p for p in stdlib.rglob("*.py") if "site-packages" not in p.parts]
    for root in site_packages_311():
        paths.extend(root.rglob("*.py"))
    return sorted(paths)


def read_source(path):
    data = pathlib.Path(path).read_bytes()
    return importlib.util.decode_source(data)


class Case:
    __slots__ = ("path", "source", "tree", "handle", "native")


_MODULES = []
_TARGET = (3, 13)


def _init(only, target):
    global _MODULES, _TARGET
    _MODULES = oracle_modules(only)
    _TARGET = target


def check_file(path):
    """Counts and differences of every oracle for one file, or a skip reason."""
    import ast

    try:
        source = read_source(path)
    except (OSError, SyntaxError, UnicodeDecodeError, LookupError):
        return path, "unreadable", {}, []
    try:
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            tree = ast.parse(source, feature_version=_TARGET)
    except (SyntaxError, ValueError, MemoryError, RecursionError):
        return path, "cpython rejects", {}, []
    try:
        handle = native.parse_program(source, *_TARGET)
    except ValueError as error:
        return path, "parsed", {}, [f"{path}: native parse failed: {error}"]
    case = Case()
    case.path, case.source, case.tree, case.handle, case.native = pathlib.PurePath(path), source, tree, handle, native
    counts, differences = collections.Counter(), []
    for module in _MODULES:
        try:
            found_counts, found = module.compare(case)
        except Exception as error:  # an oracle crash is a difference, not a harness crash
            found_counts, found = {}, [f"{path}: {module.NAME}: {type(error).__name__}: {error}"]
        for key, value in found_counts.items():
            counts[f"{module.NAME}: {key}"] += value
        differences.extend(f"{module.NAME}: {d}" for d in found)
    return path, "parsed", dict(counts), differences


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--target", default=f"{sys.version_info.major}.{sys.version_info.minor}")
    parser.add_argument("--only", action="append", default=[])
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("paths", nargs="*")
    args = parser.parse_args()
    target = tuple(int(part) for part in args.target.split("."))

    paths = []
    for given in args.paths:
        given = pathlib.Path(given)
        paths.extend(sorted(given.rglob("*.py")) if given.is_dir() else [given])
    if not args.paths:
        paths = default_corpus()
    modules = oracle_modules(args.only)
    if not modules:
        print("no oracle selected", file=sys.stderr)
        return 2

    outcomes, counts, differences = collections.Counter(), collections.Counter(), []
    with multiprocessing.Pool(args.jobs, initializer=_init, initargs=(args.only, target)) as pool:
        for path, outcome, found_counts, found in pool.imap_unordered(check_file, paths, chunksize=8):
            outcomes[outcome] += 1
            counts.update(found_counts)
            differences.extend(found)

    print(f"oracles: {', '.join(m.NAME for m in modules)}; target {args.target}")
    print(f"files: {sum(outcomes.values())} ({', '.join(f'{k} {v}' for k, v in sorted(outcomes.items()))})")
    for key in sorted(counts):
        print(f"  {key}: {counts[key]}")
    for line in differences[:MAX_DIFFERENCES_SHOWN]:
        print(f"DIFFERENCE {line}")
    print(f"differences: {len(differences)}")
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
