"""list_syntax_nodes over the standard library beside ast.parse plus a breadth-first walk in Python.

    python bench_list_syntax_nodes.py [--repeat 3]
Run with the interpreter whose standard library is measured (3.12 for the figures of record).
"""

import argparse
import ast
import collections
import pathlib
import sys
import sysconfig
import time

import vorlen._native as native

DROPPED = (ast.expr_context, ast.operator, ast.boolop, ast.unaryop, ast.cmpop)


def python_listing(source):
    out = []
    queue = collections.deque([ast.parse(source)])
    while queue:
        node = queue.popleft()
        span = (node.lineno, node.col_offset, node.end_lineno, node.end_col_offset) if hasattr(node, "end_lineno") else None
        out.append((type(node).__name__, span))
        queue.extend(child for child in ast.iter_child_nodes(node) if not isinstance(child, DROPPED))
    return out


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
        if native.check_syntax(text, *sys.version_info[:2]) is None:
            out.append(text)
    return out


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
    options = parser.parse_args()
    texts = sources()
    megabytes = sum(len(text.encode()) for text in texts) / 1e6
    version = sys.version_info[:2]
    ours = best(options.repeat, lambda: [native.list_syntax_nodes(text, *version) for text in texts])
    theirs = best(options.repeat, lambda: [python_listing(text) for text in texts])
    print(f"{len(texts)} files, {megabytes:.1f} MB of the {sys.version.split()[0]} standard library, best of {options.repeat}")
    print(f"list_syntax_nodes:                 {ours:8.3f} s")
    print(f"ast.parse + breadth-first walk:    {theirs:8.3f} s")
    print(f"ratio (ast / ours):                {theirs / ours:8.2f}x")


if __name__ == "__main__":
    main()
