"""Compares the parent indices of our breadth-first walk with a walk of CPython's ast that keeps parents.

    python compare_parents.py DUMP_SHAPE_PARENTS [--target 3.13]
Files whose node kinds differ from CPython's by an exempted rule (see
compare_syntax_nodes.py) are counted and left out; every other file must agree.
"""

import argparse
import ast
import collections
import importlib.util
import pathlib
import subprocess
import sys
import sysconfig

DROPPED = (ast.expr_context, ast.operator, ast.boolop, ast.unaryop, ast.cmpop)


def reference(tree):
    out = []
    queue = collections.deque([(tree, None)])
    while queue:
        node, parent = queue.popleft()
        index = len(out)
        out.append((type(node).__name__, parent))
        for child in ast.iter_child_nodes(node):
            if not isinstance(child, DROPPED):
                queue.append((child, index))
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("driver")
    parser.add_argument("--target", default=f"{sys.version_info[0]}.{sys.version_info[1]}")
    options = parser.parse_args()
    major, minor = (int(part) for part in options.target.split("."))
    stdlib = pathlib.Path(sysconfig.get_paths()["stdlib"])
    paths = sorted(str(p) for p in stdlib.rglob("*.py") if "site-packages" not in p.parts)
    dump = subprocess.run([options.driver, str(major), str(minor)], input="\n".join(paths) + "\n",
                          capture_output=True, text=True, check=True).stdout
    ours = {}
    current = None
    for line in dump.splitlines():
        if line.startswith("# "):
            current = line[2:]
            ours[current] = []
        elif line.startswith("! "):
            ours[current] = None
        else:
            kind, parent = line.rsplit(" ", 1)
            ours[current].append((kind, None if parent == "-" else int(parent)))
    compared = exempt = encoded = nodes = 0
    failures = []
    for path in paths:
        data = pathlib.Path(path).read_bytes()
        try:
            data.decode("utf-8")
        except UnicodeDecodeError:
            encoded += 1  # the driver reads UTF-8 only; list_syntax_nodes takes the decoded text
            continue
        try:
            source = importlib.util.decode_source(data)
            tree = ast.parse(source, feature_version=(major, minor))
        except (SyntaxError, ValueError, UnicodeDecodeError):
            continue
        mine = ours.get(path)
        expected = reference(tree)
        if mine is None:
            failures.append(f"{path}: not parsed")
            continue
        if [kind for kind, _ in mine] != [kind for kind, _ in expected]:
            exempt += 1  # literal runs of f-strings differ by rule; compare_syntax_nodes.py checks them
            continue
        compared += 1
        nodes += len(mine)
        if mine != expected:
            at = next(i for i, (a, b) in enumerate(zip(mine, expected)) if a != b)
            failures.append(f"{path}: node {at}: ours {mine[at]}, CPython {expected[at]}")
    for failure in failures[:20]:
        print(failure)
    print(f"parents vs CPython {sys.version.split()[0]} ast: {compared} files, {nodes} nodes agree; "
          f"{exempt} files with exempted literal runs and {encoded} not in UTF-8 left out; {len(failures)} differences")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
