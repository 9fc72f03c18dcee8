"""CPython's tree of a source in the layout of tests/cpp/python_parser/tree_dump.cpp.

Run under the interpreter whose `ast` is the reference (3.13 for positions). Reads UTF-8
source from the file named as the first argument (or standard input) and prints the dump;
with --records it reads records as the driver does and dumps each.
"""
import ast
import struct
import sys

NO_POSITION = (ast.arguments, ast.comprehension, ast.withitem, ast.match_case, ast.Module)
SKIP_FIELDS = {"type_comment", "type_ignores", "ctx", "op", "ops", "kind", "conversion",
               "is_async", "simple", "level"}


def text_value(value):
    data = value.encode("utf-8", "surrogatepass") if isinstance(value, str) else value
    out = []
    for b in data:
        if b < 0x20 or b >= 0x7F or b in (0x5C, 0x27):
            out.append("\\x%02x" % b)
        else:
            out.append(chr(b))
    return "'" + "".join(out) + "'"


def position(node, line_starts):
    return " %d:%d-%d:%d" % (node.lineno, node.col_offset, node.end_lineno, node.end_col_offset)


def constant_attrs(node):
    v = node.value
    if v is None:
        return " value=None"
    if v is True:
        return " value=True"
    if v is False:
        return " value=False"
    if v is Ellipsis:
        return " value=Ellipsis"
    if isinstance(v, int):
        return " int=%d" % v if v < 2 ** 64 else " int=big"
    if isinstance(v, float):
        return " float=%016x" % struct.unpack("<Q", struct.pack("<d", v))[0]
    if isinstance(v, complex):
        return " complex=%016x" % struct.unpack("<Q", struct.pack("<d", v.imag))[0]
    if isinstance(v, str):
        return " str " + text_value(v) + (" kind=u" if node.kind == "u" else "")
    if isinstance(v, bytes):
        return " bytes " + text_value(v)
    return " value=?"


def dump(tree):
    out = []
    # (depth, label, node, inside an f-string as a direct piece)
    stack = [(0, "root", tree, False)]
    while stack:
        depth, label, node, in_fstring = stack.pop()
        line = "  " * depth + label + ": "
        if node is None:
            out.append(line + "None")
            continue
        name = type(node).__name__
        line += name
        if isinstance(node, NO_POSITION) or in_fstring or not hasattr(node, "lineno"):
            line += " -"
        else:
            line += position(node, None)
        if isinstance(node, (ast.Attribute, ast.Subscript, ast.Starred, ast.Name, ast.List, ast.Tuple)):
            line += " ctx=" + type(node.ctx).__name__
        children = []
        fields = list(node._fields)
        if isinstance(node, ast.FormattedValue):
            line += " conversion=%d" % node.conversion
        if isinstance(node, (ast.BoolOp, ast.BinOp, ast.UnaryOp, ast.AugAssign)):
            line += " op=" + type(node.op).__name__
        if isinstance(node, ast.Compare):
            line += " ops=" + ",".join(type(o).__name__ for o in node.ops)
        if isinstance(node, ast.AnnAssign):
            line += " simple=%d" % node.simple
        if isinstance(node, ast.comprehension):
            line += " is_async=%d" % node.is_async
        if isinstance(node, ast.Constant):
            line += constant_attrs(node)
        for f in fields:
            if f in SKIP_FIELDS:
                continue
            v = getattr(node, f, None)
            if isinstance(v, list):
                if v and not isinstance(v[0], ast.AST) and v[0] is not None:
                    line += " %s=%s" % (f, ",".join(v))
                    continue
                if f in ("names",) and isinstance(node, (ast.Global, ast.Nonlocal)):
                    line += " names=" + ",".join(v)
                    continue
                if f == "kwd_attrs":
                    line += " kwd_attrs=" + ",".join(v)
                    continue
                for i, x in enumerate(v):
                    children.append((depth + 1, "%s[%d]" % (f, i), x,
                                     isinstance(node, ast.JoinedStr)))
            elif isinstance(v, ast.AST):
                children.append((depth + 1, f, v, False))
            elif f in ("value",) and isinstance(node, ast.Constant):
                continue
            elif f == "value" and isinstance(node, ast.MatchSingleton):
                line += " value=%r" % (v,)
            elif isinstance(v, str) or v is None:
                if f in ("module", "name", "asname", "arg", "id", "attr", "rest") or v is None:
                    if v is None and f not in ("module", "name", "asname", "arg", "rest"):
                        continue
                    line += " %s=%s" % (f, v)
            elif isinstance(v, int) and f == "level":
                pass
        if isinstance(node, ast.ImportFrom):
            line += " level=%d" % (node.level or 0)
        if isinstance(node, (ast.Global, ast.Nonlocal)) and "names=" not in line:
            line += " names="
        if isinstance(node, ast.MatchClass) and "kwd_attrs=" not in line:
            line += " kwd_attrs="
        out.append(line)
        for c in reversed(children):
            stack.append(c)
    return "\n".join(out) + "\n"


def records():
    """Dumps of sources sent as "NAME\\nLENGTH\\nBYTES" records, each after "### NAME"."""
    stdin = sys.stdin.buffer
    while True:
        name = stdin.readline()
        if not name:
            break
        data = stdin.read(int(stdin.readline()))
        sys.stdout.write("### " + name.decode("utf-8"))
        try:
            sys.stdout.write(dump(ast.parse(data.decode("utf-8"))))
        except (SyntaxError, ValueError, MemoryError, RecursionError):
            sys.stdout.write("error\n")


def main():
    if sys.argv[1:] == ["--records"]:
        records()
        return
    if len(sys.argv) > 1:
        with open(sys.argv[1], encoding="utf-8") as f:
            src = f.read()
    else:
        src = sys.stdin.read()
    sys.stdout.write(dump(ast.parse(src)))


if __name__ == "__main__":
    main()
