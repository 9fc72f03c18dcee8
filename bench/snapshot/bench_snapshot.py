"""Benchmark of the repository snapshot functions against named peers, in one run.

Builds (once) a tree of 50,000 copies of the standard library's .py files plus a
few 100 MB files, then prints:
  - hash_source_files on all cores, the same pinned to one CPU (taskset -c 0),
    and `xargs -0 -P$(nproc) sha256sum` over the same files;
  - walk_python_files beside a Python equivalent (os.walk, os.path.realpath and
    the same pathlib.Path objects), and the library's walk alone, before any
    Python object is built (the snapshot_walk_engine program).

Usage: python bench_snapshot.py --engine BUILD/bench/snapshot/snapshot_walk_engine [--tree DIR]
with vorlen._native importable (installed, or on PYTHONPATH).
"""

import argparse
import hashlib
import os
import pathlib
import shutil
import subprocess
import sys
import sysconfig
import time

import vorlen._native as native

SMALL_FILES = 50_000
LARGE_FILES = 3
LARGE_BYTES = 100 * 1024 * 1024
MARKER = ".complete"


def standard_library_sources():
    stdlib = os.path.realpath(sysconfig.get_paths()["stdlib"])
    sources = []
    for dirpath, dirnames, filenames in os.walk(stdlib):
        dirnames[:] = sorted(d for d in dirnames if d not in ("site-packages", "__pycache__"))
        for name in sorted(filenames):
            if name.endswith(".py"):
                path = os.path.join(dirpath, name)
                if os.path.isfile(path) and not os.path.islink(path):
                    sources.append((path, os.path.relpath(path, stdlib)))
    return sources


def build_tree(tree):
    if (tree / MARKER).exists():
        return
    if tree.exists():
        shutil.rmtree(tree)
    tree.mkdir(parents=True)
    sources = standard_library_sources()
    written = 0
    copy = 0
    while written < SMALL_FILES:
        for source, relative in sources:
            if written == SMALL_FILES:
                break
            target = tree / f"copy_{copy:03d}" / relative
            target.parent.mkdir(parents=True, exist_ok=True)
            shutil.copyfile(source, target)
            written += 1
        copy += 1
    large = tree / "large"
    large.mkdir()
    block = os.urandom(1 << 20)
    for i in range(LARGE_FILES):
        with open(large / f"blob_{i}.bin", "wb") as out:
            for k in range(LARGE_BYTES // len(block)):
                out.write(block[k % 7 :] + block[: k % 7])  # no two megabytes alike
    (tree / MARKER).write_text("")


def regular_files(tree):
    files = []
    for dirpath, dirnames, filenames in os.walk(tree):
        dirnames.sort()
        files.extend(os.path.join(dirpath, name) for name in sorted(filenames) if name != MARKER)
    return files


def best_of(runs, work):
    best = float("inf")
    result = None
    for _ in range(runs):
        start = time.perf_counter()
        result = work()
        best = min(best, time.perf_counter() - start)
    return best, result


def python_walk(root):
    """The same answer as walk_python_files([root]), built with os.walk, realpath and Path."""
    root_parts = pathlib.PurePath(root).parts
    found = []
    for dirpath, dirnames, filenames in os.walk(root):
        for name in dirnames + filenames:
            if not name.endswith(".py"):
                continue
            path = pathlib.Path(os.path.join(dirpath, name))
            try:
                resolved = os.path.realpath(path, strict=True)
            except OSError:
                found.append((path, None, None))
                continue
            resolved_parts = pathlib.PurePath(resolved).parts
            parts = (
                list(resolved_parts[len(root_parts) :])
                if resolved_parts[: len(root_parts)] == root_parts
                else None
            )
            found.append((path, pathlib.Path(resolved), parts))
    return found


PINNED_HASH = """
import sys, time
import vorlen._native as native
paths = open(sys.argv[1], "rb").read().split(b"\\0")[:-1]
paths = [p.decode() for p in paths]
best = float("inf")
for _ in range(int(sys.argv[2])):
    start = time.perf_counter()
    native.hash_source_files(paths)
    best = min(best, time.perf_counter() - start)
print(best)
"""


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--engine", required=True, help="the snapshot_walk_engine program")
    parser.add_argument("--tree", default="/tmp/vorlen-bench-snapshot/tree", help="where the tree is kept")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()

    tree = pathlib.Path(os.path.realpath(args.tree))
    build_tree(tree)
    files = regular_files(tree)
    listing = tree.parent / "files.lst"
    listing.write_bytes(b"".join(os.fsencode(f) + b"\0" for f in files))
    total_bytes = sum(os.path.getsize(f) for f in files)
    cores = os.cpu_count()
    print(f"tree {tree}: {len(files)} files, {total_bytes / 1e6:.0f} MB; {cores} CPUs; best of {args.runs}")

    # Everything is read once first, so that every figure is taken from the page cache.
    digests = native.hash_source_files(files)
    assert None not in digests
    for sample in files[:: len(files) // 50] + files[-LARGE_FILES:]:
        with open(sample, "rb") as f:
            assert digests[files.index(sample)] == hashlib.sha256(f.read()).hexdigest(), sample

    hash_all, _ = best_of(args.runs, lambda: native.hash_source_files(files))
    pinned = subprocess.run(
        ["taskset", "-c", "0", sys.executable, "-c", PINNED_HASH, str(listing), str(args.runs)],
        check=True, capture_output=True, text=True,
    )
    hash_one = float(pinned.stdout.strip())
    sha256sum, _ = best_of(
        args.runs,
        lambda: subprocess.run(
            f"xargs -0 -P{cores} sha256sum < '{listing}' > /dev/null", shell=True, check=True
        ),
    )

    walk_ours, ours = best_of(args.runs, lambda: native.walk_python_files([str(tree)]))
    walk_python, theirs = best_of(args.runs, lambda: python_walk(str(tree)))
    assert sorted(ours[0]) == sorted(theirs), "the two walks disagree"
    engine = subprocess.run([args.engine, str(tree), str(args.runs)], check=True, capture_output=True, text=True)
    walk_engine, engine_count = engine.stdout.split()
    walk_engine = float(walk_engine)
    assert int(engine_count) == len(ours[0])

    speedup = hash_one / hash_all
    print()
    print(f"hash_source_files, all {cores} CPUs       {hash_all:8.3f} s  {total_bytes / hash_all / 1e9:5.2f} GB/s")
    print(f"hash_source_files, taskset -c 0      {hash_one:8.3f} s  all CPUs {speedup:.2f}x faster"
          f" (target >= {0.7 * cores:.2f}x: {'met' if speedup >= 0.7 * cores else 'MISSED'})")
    print(f"xargs -0 -P{cores} sha256sum              {sha256sum:8.3f} s  ours {sha256sum / hash_all:.2f}x faster"
          f" (target > 1x: {'met' if sha256sum > hash_all else 'MISSED'})")
    print()
    found = len(ours[0])
    print(f"walk_python_files ({found} found)    {walk_ours:8.3f} s")
    print(f"  the walk before object building    {walk_engine:8.3f} s  ({walk_engine / walk_ours:.0%} of the call)")
    ratio = walk_python / walk_ours
    print(f"os.walk + realpath + pathlib.Path    {walk_python:8.3f} s  ours {ratio:.2f}x faster"
          f" (target >= 3x: {'met' if ratio >= 3 else 'MISSED'})")


if __name__ == "__main__":
    main()
