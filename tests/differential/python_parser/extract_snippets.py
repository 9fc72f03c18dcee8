"""Source snippets in CPython's syntax tests, printed as a JSON list.

Collects the doctest examples of the given test files (">>> " lines with their "... "
continuations) and every string constant passed to a checking call (check_syntax_error,
assertSyntaxError, compile, exec, ast.parse and the like), including strings in list or
tuple arguments. Run with a recent interpreter: it parses the test files with its own ast.
"""
import ast
import json
import re
import sys

CALLS = re.compile(r"syntax|error|raise|valid|compile|parse|exec|eval|check", re.I)


def doctest_examples(text):
    out = []
    current = None
    for line in text.splitlines():
        stripped = line.lstrip()
        if stripped.startswith(">>> "):
            if current is not None:
                out.append("\n".join(current) + "\n")
            current = [stripped[4:]]
        elif stripped.startswith("... ") or stripped == "...":
            if current is not None:
                current.append(stripped[4:])
        else:
            if current is not None:
                out.append("\n".join(current) + "\n")
            current = None
    if current is not None:
        out.append("\n".join(current) + "\n")
    return out


def call_name(func):
    if isinstance(func, ast.Name):
        return func.id
    if isinstance(func, ast.Attribute):
        return func.attr
    return ""


def strings_in(node):
    if isinstance(node, ast.Constant) and isinstance(node.value, str):
        yield node.value
    elif isinstance(node, (ast.List, ast.Tuple, ast.Set)):
        for e in node.elts:
            yield from strings_in(e)


def main():
    snippets = []
    seen = set()
    for path in sys.argv[1:]:
        with open(path, "rb") as fh:
            data = fh.read()
        try:
            text = data.decode("utf-8")
            tree = ast.parse(text)
        except (SyntaxError, UnicodeDecodeError, ValueError):
            continue
        found = doctest_examples(text)
        for node in ast.walk(tree):
            if isinstance(node, ast.Call) and CALLS.search(call_name(node.func)):
                for arg in node.args:
                    found.extend(strings_in(arg))
            elif isinstance(node, ast.Assign) and isinstance(node.value, (ast.List, ast.Tuple)):
                # Tables of snippets kept in variables.
                found.extend(strings_in(node.value))
        for s in found:
            if s not in seen and len(s) < 5000:
                seen.add(s)
                snippets.append(s)
    json.dump(snippets, sys.stdout)


if __name__ == "__main__":
    main()
