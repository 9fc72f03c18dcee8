#!/usr/bin/env python3
"""Differential harness: our strict parse against ast.parse of every installed CPython 3.7 to 3.13.

For every corpus (the standard library of each installed interpreter, the version-gated
snippet table, a rejection corpus of CPython's own syntax-test snippets and of standard-library
files with one token deleted, expression texts parsed in expression mode against
ast.parse(text, mode="eval")) and every target 3.7 to 3.13, the driver's verdict must equal the
verdict of that target's interpreter. Disagreements that are allowed by design are recognised by
rule and counted: resource failures of CPython, a leading byte-order mark, Unicode table
versions, and the nesting limit. Every other disagreement is listed and makes the run fail.

Usage: run_differential.py --driver PATH [--jobs N] [--only snippets,lines,expressions,stdlib,ranges,rejection,mutants]
"""
import argparse
import concurrent.futures
import io
import os
import random
import re
import subprocess
import sys
import tokenize

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import gated_snippets  # noqa: E402

TARGETS = list(range(7, 14))
NESTING_TEXT = "Source is too deeply nested"
SHOW_ALLOWED = False


def find_interpreters(root):
    found = {}
    if not os.path.isdir(root):
        return found
    for name in os.listdir(root):
        m = re.fullmatch(r"3\.(\d+)\.(\d+)", name)
        if not m:
            continue
        minor = int(m.group(1))
        exe = os.path.join(root, name, "bin", "python")
        if minor in TARGETS and os.path.exists(exe):
            found[minor] = (os.path.join(root, name), exe)
    return found


def decode_source(data):
    """The text CPython reads from a file, or None when it cannot be decoded."""
    try:
        encoding, _ = tokenize.detect_encoding(io.BytesIO(data).readline)
        return data.decode(encoding)
    except (SyntaxError, UnicodeDecodeError, LookupError):
        return None


def records(items):
    out = bytearray()
    for name, text in items:
        data = text.encode("utf-8", "surrogatepass")
        out += name.encode("utf-8") + b"\n" + str(len(data)).encode() + b"\n" + data
    return bytes(out)


def run_batch(cmd, items):
    proc = subprocess.run(cmd, input=records(items), stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if proc.returncode != 0:
        raise RuntimeError("%s failed: %s" % (cmd[0], proc.stderr.decode("utf-8", "replace")[-2000:]))
    return proc.stdout.decode("utf-8", "replace").splitlines()


def chunks(items, size):
    for i in range(0, len(items), size):
        yield items[i:i + size]


def oracle_verdicts(interpreters, corpus, pool, chunk_size, expression=False):
    """{minor: {name: (status, detail)}} with status ok, reject or resource."""
    worker = os.path.join(HERE, "oracle_worker.py")
    futures = {}
    for minor, (_, exe) in interpreters.items():
        for part in chunks(corpus, chunk_size):
            cmd = [exe, "-X", "utf8", worker] + (["--eval"] if expression else [])
            futures[pool.submit(run_batch, cmd, part)] = minor
    result = {minor: {} for minor in interpreters}
    for future in concurrent.futures.as_completed(futures):
        minor = futures[future]
        for line in future.result():
            fields = line.split("\t")
            result[minor][fields[0]] = (fields[1], "\t".join(fields[2:]))
    return result


def our_verdicts(driver, corpus, pool, chunk_size, targets, expression=False):
    """{minor: {name: (status, detail)}} with status ok or reject."""
    cmd = [driver, "--records"] + (["--expression"] if expression else [])
    for minor in targets:
        cmd += ["--target", "3.%d" % minor]
    futures = [pool.submit(run_batch, cmd, part) for part in chunks(corpus, chunk_size)]
    result = {minor: {} for minor in targets}
    for future in futures:
        for line in future.result():
            fields = line.split("\t")
            minor = int(fields[1].split(".")[1])
            status = "ok" if fields[2] == "ok" else "reject"
            result[minor][fields[0]] = (status, "\t".join(fields[3:]))
    return result


NON_ASCII_NAME = re.compile(r"[^\x00-\x7f]")


def allowed_reason(text, ours, theirs, expression=False):
    """Why a disagreement is allowed, or None. An expression's text is a string's value, not a
    file: a leading byte-order mark is no encoding mark there."""
    if theirs[0] == "resource":
        return "resource failure of CPython"
    if theirs[0] == "internal" and ours[0] == "ok":
        return "CPython raised an error other than SyntaxError (no rejection)"
    if ours[0] == "reject" and NESTING_TEXT in ours[1]:
        return "nesting limit"
    if text.startswith("\ufeff") and not expression:
        return "byte-order mark"
    unicode_words = ("character", "identifier", "Unicode", "unicode")
    # U+FEFF is the same character in every Unicode version.
    if ("\\N{" in text or NON_ASCII_NAME.search(text.replace("\ufeff", ""))) and (
            any(w in ours[1] for w in unicode_words) or any(w in theirs[1] for w in unicode_words)):
        return "Unicode table version"
    return None


class Tally:
    def __init__(self, label, expression=False):
        self.label = label
        self.expression = expression
        self.agree = 0
        self.agree_accept = 0
        self.allowed = {}
        self.allowed_examples = {}
        self.disagreements = []

    def add(self, name, minor, text, ours, theirs):
        if (ours[0] == "ok") == (theirs[0] == "ok") and theirs[0] not in ("resource", "internal"):
            self.agree += 1
            if ours[0] == "ok":
                self.agree_accept += 1
            return
        reason = allowed_reason(text, ours, theirs, self.expression)
        if reason:
            self.allowed[reason] = self.allowed.get(reason, 0) + 1
            self.allowed_examples.setdefault(reason, []).append((name, minor, ours, theirs))
        else:
            self.disagreements.append((name, minor, ours, theirs))

    def report(self, limit):
        allowed = sum(self.allowed.values())
        print("%s: %d agreements (%d accepted, %d rejected), %d allowed disagreements, %d other disagreements"
              % (self.label, self.agree, self.agree_accept, self.agree - self.agree_accept, allowed,
                 len(self.disagreements)))
        for reason, count in sorted(self.allowed.items()):
            print("    allowed: %s: %d" % (reason, count))
            if SHOW_ALLOWED:
                for name, minor, ours, theirs in self.allowed_examples[reason][:limit]:
                    print("        3.%d %s: ours %s %s; cpython %s %s" % (minor, name, ours[0], ours[1], theirs[0],
                                                                         theirs[1]))
        for name, minor, ours, theirs in self.disagreements[:limit]:
            print("    DISAGREE 3.%d %s\n        ours:   %s %s\n        cpython: %s %s"
                  % (minor, name, ours[0], ours[1], theirs[0], theirs[1]))
        if len(self.disagreements) > limit:
            print("    ... %d more" % (len(self.disagreements) - limit))


def compare(label, corpus, ours, theirs, targets, expression=False):
    tally = Tally(label, expression)
    texts = dict(corpus)
    for minor in targets:
        if minor not in theirs:
            continue
        for name, _ in corpus:
            o = ours[minor].get(name)
            t = theirs[minor].get(name)
            if o is None or t is None:
                tally.disagreements.append((name, minor, o or ("missing", ""), t or ("missing", "")))
                continue
            tally.add(name, minor, texts[name], o, t)
    return tally


def stdlib_corpus(prefix, minor):
    root = os.path.join(prefix, "lib", "python3.%d" % minor)
    corpus = []
    undecodable = 0
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames[:] = sorted(d for d in dirnames if d not in ("site-packages", "__pycache__"))
        for f in sorted(filenames):
            if not f.endswith(".py"):
                continue
            path = os.path.join(dirpath, f)
            with open(path, "rb") as fh:
                text = decode_source(fh.read())
            if text is None:
                undecodable += 1
                continue
            corpus.append(("3.%d:%s" % (minor, os.path.relpath(path, root)), text))
    return corpus, undecodable


def directory_corpus(root):
    corpus = []
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames.sort()
        for f in sorted(filenames):
            if f.endswith(".py"):
                path = os.path.join(dirpath, f)
                with open(path, "rb") as fh:
                    text = decode_source(fh.read())
                if text is not None:
                    corpus.append((path, text))
    return corpus


# Calls whose string arguments are snippets in CPython's syntax tests.
SNIPPET_CALLS = re.compile(r"syntax|error|raise|valid|compile|parse|exec|eval|check", re.I)


def test_snippets(prefix, minor, reference_exe):
    """String snippets of CPython's syntax tests of one version: doctest examples and the string
    arguments of the tests' checking calls. Extracted with the reference interpreter's ast."""
    root = os.path.join(prefix, "lib", "python3.%d" % minor, "test")
    files = []
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames.sort()
        for name in sorted(filenames):
            if name.startswith("test_") and name.endswith(".py"):
                files.append(os.path.join(dirpath, name))
    extractor = os.path.join(HERE, "extract_snippets.py")
    proc = subprocess.run([reference_exe, extractor] + files, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if proc.returncode != 0:
        raise RuntimeError(proc.stderr.decode("utf-8", "replace"))
    import json
    snippets = json.loads(proc.stdout.decode("utf-8"))
    return snippets


def mutants(corpus, count, seed):
    """Standard-library sources with one token deleted."""
    rng = random.Random(seed)
    small = [(n, t) for n, t in corpus if len(t) < 20000]
    out = []
    while small and len(out) < count:
        name, text = rng.choice(small)
        try:
            tokens = [t for t in tokenize.generate_tokens(io.StringIO(text).readline)
                      if t.type not in (tokenize.NL, tokenize.COMMENT, tokenize.ENDMARKER, tokenize.DEDENT)]
        except (tokenize.TokenError, SyntaxError, IndentationError):
            continue
        if not tokens:
            continue
        tok = rng.choice(tokens)
        lines = text.splitlines(keepends=True)
        (sl, sc), (el, ec) = tok.start, tok.end
        if sl != el or sl > len(lines):
            continue
        line = lines[sl - 1]
        lines[sl - 1] = line[:sc] + line[ec:]
        out.append(("mutant%d:%s@%d:%d" % (len(out), name, sl, sc), "".join(lines)))
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--driver", required=True, help="path of the vorlen_pyparse driver")
    ap.add_argument("--pythons", default=os.path.expanduser("~/.pyenv/versions"))
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 4)
    ap.add_argument("--only", default="snippets,lines,expressions,stdlib,ranges,rejection,mutants")
    ap.add_argument("--mutants", type=int, default=3000)
    ap.add_argument("--show", type=int, default=40, help="disagreements listed per corpus")
    ap.add_argument("--extra", action="append", default=[],
                    help="another directory of .py files compared like a standard library (repeatable)")
    ap.add_argument("--show-allowed", action="store_true", help="list allowed disagreements too")
    args = ap.parse_args()
    global SHOW_ALLOWED
    SHOW_ALLOWED = args.show_allowed

    interpreters = find_interpreters(args.pythons)
    if not interpreters:
        print("no CPython 3.7 to 3.13 found under", args.pythons)
        return 2
    print("interpreters: " + ", ".join("3.%d" % m for m in sorted(interpreters)))
    parts = set(args.only.split(","))
    failed = False
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        if "snippets" in parts:
            failed |= check_gated_snippets(args, interpreters, pool)

        if "lines" in parts:
            corpus = line_corpus()
            theirs = oracle_verdicts(interpreters, corpus, pool, 200)
            ours = our_verdicts(args.driver, corpus, pool, 400, TARGETS)
            tally = compare("continuation lines and long literals (%d snippets x %d targets)"
                            % (len(corpus), len(interpreters)), corpus, ours, theirs, TARGETS)
            show_snippets(tally, dict(corpus), args.show)
            failed |= bool(tally.disagreements)

        if "expressions" in parts:
            corpus = expression_corpus()
            theirs = oracle_verdicts(interpreters, corpus, pool, 400, expression=True)
            ours = our_verdicts(args.driver, corpus, pool, 400, TARGETS, expression=True)
            tally = compare("expression mode (%d texts x %d targets)" % (len(corpus), len(interpreters)),
                            corpus, ours, theirs, TARGETS, expression=True)
            show_snippets(tally, dict(corpus), args.show)
            failed |= bool(tally.disagreements)

        stdlib = []
        if parts & {"stdlib", "mutants"}:
            for minor in sorted(interpreters):
                corpus, undecodable = stdlib_corpus(interpreters[minor][0], minor)
                stdlib.extend(corpus)
                if undecodable:
                    print("3.%d standard library: %d files cannot be decoded and are skipped" % (minor, undecodable))
        if "stdlib" in parts:
            theirs = oracle_verdicts(interpreters, stdlib, pool, 150)
            ours = our_verdicts(args.driver, stdlib, pool, 400, TARGETS)
            tally = compare("standard libraries (%d files x %d targets)" % (len(stdlib), len(interpreters)),
                            stdlib, ours, theirs, TARGETS)
            tally.report(args.show)
            failed |= bool(tally.disagreements)

        for directory in args.extra:
            corpus = directory_corpus(directory)
            theirs = oracle_verdicts(interpreters, corpus, pool, 150)
            ours = our_verdicts(args.driver, corpus, pool, 400, TARGETS)
            tally = compare("%s (%d files x %d targets)" % (directory, len(corpus), len(interpreters)),
                            corpus, ours, theirs, TARGETS)
            tally.report(args.show)
            failed |= bool(tally.disagreements)

        if "ranges" in parts:
            failed |= check_ranges(args, interpreters, pool)

        if "rejection" in parts:
            corpus = snippet_corpus(interpreters, pool)
            theirs = oracle_verdicts(interpreters, corpus, pool, 2000)
            ours = our_verdicts(args.driver, corpus, pool, 2000, TARGETS)
            tally = compare("syntax-test snippets (%d snippets x %d targets)" % (len(corpus), len(interpreters)),
                            corpus, ours, theirs, TARGETS)
            show_snippets(tally, dict(corpus), args.show)
            failed |= bool(tally.disagreements)

        if "mutants" in parts:
            corpus = mutants(stdlib, args.mutants, 1234)
            theirs = oracle_verdicts(interpreters, corpus, pool, 200)
            ours = our_verdicts(args.driver, corpus, pool, 400, TARGETS)
            tally = compare("token-deleted sources (%d files x %d targets)" % (len(corpus), len(interpreters)),
                            corpus, ours, theirs, TARGETS)
            tally.report(args.show)
            failed |= bool(tally.disagreements)
    return 1 if failed else 0


def split_dumps(lines):
    dumps = {}
    name = None
    for line in lines:
        if line.startswith("### "):
            name = line[4:]
            dumps[name] = []
        elif name is not None:
            dumps[name].append(line)
    return dumps


# Self-documenting fields whose expression text holds a comment: CPython drops the comment
# from the shown text, the tree keeps the text as written.
DEBUG_COMMENT = re.compile(r"\{[^{}]*#[^{}]*=\s*[!:}]|=\s*#")


_SNIPPETS = []


def line_corpus():
    """Generated sources around backslash continuations and long integer literals.

    Lines that begin with a continuation (after any indentation) inside and outside blocks,
    followed by code, blank lines, comments or the end of the source, with LF and CRLF; and
    decimal, zero, underscored, hexadecimal, float and imaginary literals around the
    4300-digit limit of decimal integer conversion.
    """
    contexts = ["", "x = 1\n", "def g():\n", "if 1:\n    x = 1\n", "if 1:\n  x\n", "class C:\n\tpass\n"]
    openers = ["\\", " \\", "  \\", "    \\", "\t\\", "\f\\", "\\ ", "  \\x"]
    followers = ["", " return 1", "return 1", "  return 1", "    y = 2", "y = 2", "# c", "\\", "  \\",
                 " \\\n  return 1"]
    endings = ["", "\n", "z = 3\n", "\n  w = 4\n"]
    corpus = []
    for context in contexts:
        for opener in openers:
            for follower in followers:
                for newline in ("\n", "\r\n"):
                    for ending in endings:
                        text = context + opener + newline + follower
                        text += (newline if ending else "") + ending.replace("\n", newline)
                        corpus.append(text)
    for line in ("x = 1\\", "x = 1 + \\", "\\", "if 1:\n  x = 1\\", "if 1:\n  \\"):
        for ending in ("", "\n", "\r\n", "\r", "\r\n\r\n", "\n\n"):
            corpus.append(line + ending)
    for digits in (4299, 4300, 4301, 5000):
        corpus.append("x = " + "1" * digits + "\n")
        corpus.append("x = " + "0" * digits + "\n")
        corpus.append("x = 1_" + "2" * (digits - 1) + "\n")
        corpus.append("x = 0x" + "f" * digits + "\n")
        corpus.append("x = " + "1" * digits + ".5\n")
        corpus.append("x = " + "1" * digits + "j\n")
        corpus.append("x = " + "1" * digits + "e3\n")
        corpus.append("y = 2\nx = -" + "9" * digits + "\n")
        corpus.append("f'{" + "1" * digits + "}'\n")
    unique = dict.fromkeys(corpus)
    return [("line%d" % i, text) for i, text in enumerate(unique)]


def expression_corpus():
    """Texts parsed in expression mode, as string annotations are: expressions (one line, a
    continued line, a bracketed pair of lines, a string spanning lines) with leading and trailing
    blanks, line breaks, comments, form feeds and continuations, and a U+FEFF before or after."""
    heads = ["Iterator", "a +\\\n b", "(a,\n b)", "x if y else z", "'''a\n  '''", "f'{x}'"]
    leads = ["", " ", "\t", "\n", "\n ", "# c\n", "\\\n", "\f", "\ufeff", "\ufeff\n", "\ufeff# c\n"]
    tails = ["", "\n", "\n\n", "  ", "\t", " \n", "\r\n", "\r", "\n  ", "\n\t", "\n\n  ", "\n  \n",
             "\n \n ", "\r\n  ", "\r  ", "\r\n\r\n ", "\n\n\n\n        ", "\n  # c", "  # c", "\n# c\n",
             "\f", "\n\f", "\f\n  ", "\n\f  ", "\n  \f", "\\\n", "\\\n  ", "\n\\\n  ", "\n  \\\n",
             "\n \\\n  ", "\n  x", ";", "\ufeff", "\n\ufeff"]
    corpus = [lead + head + tail for head in heads for lead in leads for tail in tails]
    corpus += ["", "  ", "\n  ", "\ufeff", "\ufeff  ", "(x\n  )", "[x,\n  "]
    return [("expr%d" % i, text) for i, text in enumerate(dict.fromkeys(corpus))]


def snippet_corpus(interpreters, pool):
    """The syntax-test snippets of every installed version, each once (extracted once per run)."""
    if not _SNIPPETS:
        _SNIPPETS.append(_extract_snippets(interpreters, pool))
    return list(_SNIPPETS[0])


def _extract_snippets(interpreters, pool):
    reference = interpreters[max(interpreters)][1]
    snippets = {}
    unencodable = 0
    extracted = pool.map(lambda m: test_snippets(interpreters[m][0], m, reference), sorted(interpreters))
    for texts in extracted:
        for text in texts:
            try:
                text.encode("utf-8")
            except UnicodeEncodeError:
                # Lone surrogates: no UTF-8 source, outside what a parse is given.
                unencodable += 1
                continue
            snippets.setdefault(text, "snippet%d" % len(snippets))
    if unencodable:
        print("syntax-test snippets: %d holding lone surrogates skipped" % unencodable)
    return [(name, text) for text, name in snippets.items()]


def check_ranges(args, interpreters, pool):
    """Tree dumps (kinds, fields, values, every CPython position) against the newest
    interpreter's ast on its own standard library."""
    minor = max(interpreters)
    prefix, exe = interpreters[minor]
    corpus, _ = stdlib_corpus(prefix, minor)
    corpus += snippet_corpus(interpreters, pool)
    corpus = [(n, t) for n, t in corpus if "\r" not in t.replace("\r\n", "\n")]
    worker = os.path.join(HERE, "dump_ast.py")
    theirs_f = [pool.submit(run_batch, [exe, "-X", "utf8", worker, "--records"], part) for part in chunks(corpus, 100)]
    ours_f = [pool.submit(run_batch, [args.driver, "--records", "--dump", "--target", "3.%d" % minor], part)
              for part in chunks(corpus, 100)]
    theirs, ours = {}, {}
    for f in theirs_f:
        theirs.update(split_dumps(f.result()))
    for f in ours_f:
        ours.update(split_dumps(f.result()))
    same = compared = exempt = 0
    differences = []
    for name, text in corpus:
        t = theirs.get(name)
        if t is None or t == ["error"]:
            continue
        compared += 1
        o = ours.get(name)
        if o == t:
            same += 1
            continue
        first = next((i for i in range(max(len(o or []), len(t))) if (o or [])[i:i + 1] != t[i:i + 1]), 0)
        if DEBUG_COMMENT.search(text) and o is not None and "Constant" in t[first]:
            exempt += 1
            continue
        differences.append((name, first + 1, t[first] if first < len(t) else "<end>",
                            o[first] if o and first < len(o) else "<end>"))
    print("tree dumps against CPython 3.%d (%d accepted standard-library files and snippets, lone-CR ones left out): %d identical, %d exempt "
          "(comments in self-documenting f-string fields), %d different" % (minor, compared, same, exempt,
                                                                           len(differences)))
    for name, line, t, o in differences[:args.show]:
        print("    DIFF %s line %d\n        cpython: %s\n        ours:    %s" % (name, line, t.strip(), o.strip()))
    return bool(differences)


def show_snippets(tally, texts, limit):
    for reason, examples in tally.allowed_examples.items():
        tally.allowed_examples[reason] = [(repr(texts[n][:120]), m, o, t) for n, m, o, t in examples]
    tally.report(0 if not SHOW_ALLOWED else limit)
    shown = 0
    for name, minor, ours, theirs in tally.disagreements:
        if shown >= limit:
            print("    ... %d more" % (len(tally.disagreements) - shown))
            break
        print("    DISAGREE 3.%d %r\n        ours:   %s %s\n        cpython: %s %s"
              % (minor, texts[name][:300], ours[0], ours[1], theirs[0], theirs[1]))
        shown += 1


def check_gated_snippets(args, interpreters, pool):
    """The version-gate table: each row's first accepting version, checked against the
    interpreters (3.7 to 3.13) and against the driver for every target including 3.14."""
    rows = gated_snippets.ROWS
    corpus = [("gate%d" % i, row[0]) for i, row in enumerate(rows)]
    theirs = oracle_verdicts(interpreters, corpus, pool, 1000)
    ours = our_verdicts(args.driver, corpus, pool, 1000, TARGETS + [14])
    table_errors = []
    mismatches = []
    for i, row in enumerate(rows):
        text, first = row[0], row[1]
        last = row[2] if len(row) > 2 else None
        name = "gate%d" % i

        def expected(minor):
            if isinstance(first, (set, frozenset)):
                return minor in first
            return first is not None and first <= minor and (last is None or minor <= last)

        for minor in sorted(interpreters):
            status = theirs[minor][name][0]
            if status != "resource" and (status == "ok") != expected(minor):
                table_errors.append((text, minor, theirs[minor][name]))
        for minor in TARGETS + [14]:
            if (ours[minor][name][0] == "ok") != expected(minor):
                mismatches.append((text, minor, ours[minor][name]))
    print("version-gate table: %d rows x %d targets, %d table rows contradicted by CPython, %d mismatches"
          % (len(rows), len(TARGETS) + 1, len(table_errors), len(mismatches)))
    for text, minor, verdict in table_errors[:args.show]:
        print("    TABLE 3.%d %r: cpython %s %s" % (minor, text, verdict[0], verdict[1]))
    for text, minor, verdict in mismatches[:args.show]:
        print("    GATE 3.%d %r: ours %s %s" % (minor, text, verdict[0], verdict[1]))
    return bool(table_errors or mismatches)


if __name__ == "__main__":
    sys.exit(main())
