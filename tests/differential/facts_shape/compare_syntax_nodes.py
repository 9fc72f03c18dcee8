"""Compares list_syntax_nodes with a breadth-first walk of CPython's own ast.

Run with the interpreter whose ast is the reference (3.13 for target 3.13):
    python compare_syntax_nodes.py [--target 3.13] [paths...]
Without paths it walks the interpreter's whole standard library and the file of
hand-made cases beside this script. Exits non-zero on any difference that no
rule below exempts.

Exemptions, each by rule:
  * self-documenting fields (`{x=}`): CPython shows the `x=` text as literal
    text merged with its neighbours; our view gives that text no node;
  * an empty plain string part next to an f-string (`f'{a}' ''`): CPython drops
    it, our view gives it a literal run;
  * a source with a lone carriage return: CPython counts it as a line break,
    our line table does not, so only kinds are compared.
"""

import argparse
import ast
import collections
import importlib.util
import io
import multiprocessing
import os
import pathlib
import sys
import sysconfig
import tokenize

import vorlen._native as native

NO_SPAN = (ast.Module, ast.arguments, ast.comprehension, ast.match_case, ast.withitem)
DROPPED = (ast.expr_context, ast.operator, ast.boolop, ast.unaryop, ast.cmpop)
STAR = object()  # any number of literal runs


def read_source(path):
    with open(path, "rb") as handle:
        data = handle.read()
    return importlib.util.decode_source(data)


def has_empty_plain_part(segment):
    try:
        tokens = list(tokenize.generate_tokens(io.StringIO("(" + segment + ")").readline))
    except (tokenize.TokenError, SyntaxError, IndentationError):
        return False
    for token in tokens:
        if token.type == tokenize.STRING:
            try:
                if ast.literal_eval(token.string) in ("", b""):
                    return True
            except (ValueError, SyntaxError):
                continue
    return False


class ByteOffsets:
    """Byte offsets of CPython's (line, byte column) positions."""

    def __init__(self, source):
        self.data = source.encode("utf-8", "surrogatepass")
        self.starts = [0]
        for index, byte in enumerate(self.data):
            if byte == 0x0A:
                self.starts.append(index + 1)

    def at(self, line, column):
        return self.starts[line - 1] + column if line - 1 < len(self.starts) else len(self.data)


def is_debug_field(field, offsets):
    """`{x=}`: after the expression, before the end of the field, comes `=`."""
    after = offsets.data[offsets.at(field.value.end_lineno, field.value.end_col_offset):
                         offsets.at(field.end_lineno, field.end_col_offset)]
    return after.lstrip(b" \t\n\r\f)").startswith(b"=")


def exempt_joined(node, source, offsets):
    if any(isinstance(value, ast.FormattedValue) and is_debug_field(value, offsets) for value in node.values):
        return True
    segment = ast.get_source_segment(source, node)
    return segment is not None and has_empty_plain_part(segment)


def children(node):
    for field in node._fields:
        value = getattr(node, field, None)
        if isinstance(value, list):
            for item in value:
                if isinstance(item, ast.AST) and not isinstance(item, DROPPED):
                    yield item
        elif isinstance(value, ast.AST) and not isinstance(value, DROPPED):
            yield value


def reference(tree, source, exempted=None):
    """(kind, span) entries of a breadth-first walk; STAR for exempt literal runs."""
    offsets = ByteOffsets(source)
    out = []
    queue = collections.deque([tree])
    while queue:
        node = queue.popleft()
        if node is STAR:
            out.append(STAR)
            continue
        out.append(entry_of(node))
        kids = list(children(node))
        if isinstance(node, ast.JoinedStr) and exempt_joined(node, source, offsets):
            if exempted is not None:
                exempted.append(node)
            kids_out = []
            for kid in kids:
                if isinstance(kid, ast.Constant):
                    if not kids_out or kids_out[-1] is not STAR:
                        kids_out.append(STAR)
                else:
                    kids_out.append(kid)
            kids = kids_out
            if not kids or kids[-1] is not STAR:
                kids.append(STAR)
            if kids[0] is not STAR:
                kids.insert(0, STAR)
        queue.extend(kids)
    return out


def entry_of(node):
    kind = type(node).__name__
    if isinstance(node, NO_SPAN):
        return (kind, None)
    return (kind, (node.lineno, node.col_offset, node.end_lineno, node.end_col_offset))


def matches(ours, expected, kinds_only):
    i = 0
    for position, want in enumerate(expected):
        if want is STAR:
            following = expected[position + 1] if position + 1 < len(expected) else None
            while i < len(ours) and ours[i][0] == "Constant":
                if following is not None and following is not STAR and same(ours[i], following, kinds_only):
                    break
                i += 1
            continue
        if i >= len(ours) or not same(ours[i], want, kinds_only):
            return False, i, want
        i += 1
    return i == len(ours), i, None


def same(ours, want, kinds_only):
    return ours[0] == want[0] and (kinds_only or ours[1] == want[1])


def compare_source(label, source, target):
    major, minor = target
    try:
        tree = ast.parse(source, feature_version=(major, minor))
    except (SyntaxError, ValueError, RecursionError, MemoryError):
        return label, "skipped", 0, None
    try:
        ours = [(kind, tuple(span) if span is not None else None) for kind, span in native.list_syntax_nodes(source, major, minor)]
    except ValueError as error:
        return label, "rejected", 0, str(error)
    lone_cr = "\r" in source.replace("\r\n", "")
    exempted = []
    expected = reference(tree, source, exempted)
    ok, at, want = matches(ours, expected, kinds_only=lone_cr)
    if ok:
        if lone_cr:
            return label, "equal kinds (lone carriage return)", len(ours), None
        if exempted:
            return label, "equal (f-string literal runs exempted)", len(ours), None
        return label, "equal", len(ours), None
    got = ours[at] if at < len(ours) else None
    return label, "different", len(ours), f"node {at}: ours {got}, CPython {want}"


def compare_file(args):
    path, target = args
    try:
        source = read_source(path)
    except (UnicodeDecodeError, SyntaxError, OSError):
        return str(path), "skipped", 0, None
    return compare_source(str(path), source, target)


def hand_made_cases():
    here = pathlib.Path(__file__).resolve().parent
    text = (here / "cases.py.txt").read_text(encoding="utf-8")
    return [block.strip("\n") + "\n" for block in text.split("\n# ----\n") if block.strip()]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--target", default=f"{sys.version_info[0]}.{sys.version_info[1]}")
    parser.add_argument("paths", nargs="*")
    options = parser.parse_args()
    target = tuple(int(part) for part in options.target.split("."))
    paths = [pathlib.Path(p) for p in options.paths]
    if not paths:
        stdlib = pathlib.Path(sysconfig.get_paths()["stdlib"])
        paths = sorted(p for p in stdlib.rglob("*.py") if "site-packages" not in p.parts)
    counts = collections.Counter()
    nodes = 0
    failures = []
    with multiprocessing.Pool(os.cpu_count()) as pool:
        results = pool.map(compare_file, [(p, target) for p in paths], chunksize=8)
    for index, source in enumerate(hand_made_cases() if not options.paths else []):
        results.append(compare_source(f"case {index + 1}", source, target))
    for label, status, count, detail in results:
        counts[status] += 1
        nodes += count
        if status in ("different", "rejected"):
            failures.append((label, status, detail))
    for label, status, detail in failures[:40]:
        print(f"{status}: {label}: {detail}")
    print(
        f"syntax nodes vs CPython {sys.version.split()[0]} ast, target {target[0]}.{target[1]}: "
        f"{len(results)} sources, {nodes} nodes; "
        + ", ".join(f"{key} {value}" for key, value in sorted(counts.items()))
    )
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
