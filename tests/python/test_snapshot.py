"""Repository snapshot functions: hashing, Python file walks, stat/context/glob queries."""

import hashlib
import os
import pathlib
import sysconfig
from concurrent.futures import ThreadPoolExecutor

import pytest

import vorlen._native as native

EMPTY_DIGEST = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"



@pytest.fixture
def root(tmp_path):
    """A canonical temporary root: parts and relative texts need the root as realpath gives it."""
    return pathlib.Path(os.path.realpath(tmp_path))


def write(path, text="x = 1\n"):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text)
    return path


# --- hash_source_files ---------------------------------------------------------------------------


def test_hash_answers_each_path_in_order(root):
    source = write(root / "a.py", "print('hi')\n")
    empty = write(root / "empty.py", "")
    (root / "pkg").mkdir()
    os.mkfifo(root / "pipe")
    os.symlink("a.py", root / "alias.py")
    digests = native.hash_source_files(
        [
            source,
            str(root / "missing.py"),
            root / "pkg",
            empty,
            str(source),  # duplicates are hashed once per occurrence
            root / "alias.py",
            root / "pipe",  # no hang on a FIFO
            "/dev/null",
            str(source) + "\0.bak",  # an embedded NUL is never truncated away
        ]
    )
    expected = hashlib.sha256(b"print('hi')\n").hexdigest()
    assert type(digests) is list
    assert digests == [expected, None, None, EMPTY_DIGEST, expected, expected, None, None, None]
    assert len(digests[0]) == 64 and digests[0] == digests[0].lower()


def test_hash_matches_hashlib_on_real_files():
    stdlib = pathlib.Path(sysconfig.get_paths()["stdlib"])
    files = sorted(stdlib.glob("*.py"))[:200]
    assert files
    expected = [hashlib.sha256(p.read_bytes()).hexdigest() for p in files]
    assert native.hash_source_files(files) == expected
    assert native.hash_source_files(tuple(map(str, files))) == expected


def test_hash_large_file_in_pieces(root):
    data = os.urandom(3 * (1 << 20) + 17)
    big = root / "big.bin"
    big.write_bytes(data)
    assert native.hash_source_files([big]) == [hashlib.sha256(data).hexdigest()]


def test_hash_from_many_threads(root):
    files = [write(root / f"f{i}.py", f"x = {i}\n" * i) for i in range(200)]
    expected = [hashlib.sha256(p.read_bytes()).hexdigest() for p in files]
    # The lock is released while hashing, so the threads' batches overlap on the pool.
    with ThreadPoolExecutor(max_workers=4) as pool:
        results = list(pool.map(lambda _: native.hash_source_files(files), range(8)))
    assert results == [expected] * 8


@pytest.mark.filterwarnings("ignore:This process .* is multi-threaded:DeprecationWarning")
def test_hash_in_a_forked_child(root):
    files = [write(root / f"f{i}.py", f"y = {i}\n" * i) for i in range(50)]
    expected = native.hash_source_files(files)  # the pool's threads now exist in the parent
    assert None not in expected
    # A forked child has none of them: its batch runs on the calling thread.
    read_end, write_end = os.pipe()
    pid = os.fork()
    if pid == 0:
        try:
            ok = native.hash_source_files(files) == expected
            os.write(write_end, b"ok" if ok else b"wrong")
        finally:
            os._exit(0)
    os.close(write_end)
    with os.fdopen(read_end, "rb") as answer:
        assert answer.read() == b"ok"
    os.waitpid(pid, 0)


@pytest.mark.parametrize(
    "paths",
    ["a.py", b"a.py", {"a.py"}, (p for p in ["a.py"]), 3, [b"a.py"], [1], [None], [pathlib.PurePosixPath]],
)
def test_hash_rejects_bad_arguments(paths):
    with pytest.raises(TypeError):
        native.hash_source_files(paths)


def test_hash_rejects_a_pathlike_giving_bytes():
    class BytesPath:
        def __fspath__(self):
            return b"/etc/passwd"

    with pytest.raises(TypeError):
        native.hash_source_files([BytesPath()])


# --- walk_python_files ---------------------------------------------------------------------------


def walk_one(root_arg):
    [walk] = native.walk_python_files([root_arg])
    return {str(path): (resolved, parts) for path, resolved, parts in walk}


def test_walk_canonical_root(root):
    write(root / "a.py")
    write(root / "notes.txt")
    write(root / "sub" / "b.py")
    walks = native.walk_python_files([root])
    assert type(walks) is list and len(walks) == 1
    walk = walks[0]
    assert type(walk) is list and len(walk) == 2
    for entry in walk:
        assert type(entry) is tuple and len(entry) == 3
        assert type(entry[0]) is type(pathlib.Path()) and type(entry[1]) is type(pathlib.Path())
        assert type(entry[2]) is list
    found = walk_one(root)
    assert found == {
        str(root / "a.py"): (root / "a.py", ["a.py"]),
        str(root / "sub" / "b.py"): (root / "sub" / "b.py", ["sub", "b.py"]),
    }


def test_walk_relative_root_has_no_parts(root, monkeypatch):
    write(root / "proj" / "a.py")
    write(root / "proj" / "sub" / "b.py")
    monkeypatch.chdir(root)
    found = walk_one("proj")
    assert found == {
        "proj/a.py": (root / "proj" / "a.py", None),
        "proj/sub/b.py": (root / "proj" / "sub" / "b.py", None),
    }


def test_walk_roots_that_give_nothing(root):
    lone = write(root / "lone.py")
    write(root / "dir" / "a.py")
    os.mkfifo(root / "pipe")
    walks = native.walk_python_files(
        [lone, root / "missing", root / "pipe", "/dev/null", str(root / "dir") + "\0/x", root / "dir"]
    )
    assert walks[:-1] == [[], [], [], [], []]
    assert len(walks[-1]) == 1


def test_walk_names_links_and_python_named_directories(root):
    write(root / "upper.PY")
    write(root / "pkg.py" / "inner.py")
    write(root / "elsewhere" / "far.py")
    write(root / "tree" / "real.txt")
    tree = root / "tree"
    os.symlink("../elsewhere", tree / "linkdir")
    os.symlink("../elsewhere", tree / "linkdir.py")
    os.symlink("real.txt", tree / "to_file.py")
    os.symlink("missing", tree / "dangling.py")
    (tree / "pkg.py").mkdir()
    write(tree / "pkg.py" / "m.py")
    found = walk_one(tree)
    assert found == {
        str(tree / "linkdir.py"): (root / "elsewhere", None),  # reported, never entered
        str(tree / "to_file.py"): (tree / "real.txt", ["real.txt"]),
        str(tree / "dangling.py"): (None, None),
        str(tree / "pkg.py"): (tree / "pkg.py", ["pkg.py"]),
        str(tree / "pkg.py" / "m.py"): (tree / "pkg.py" / "m.py", ["pkg.py", "m.py"]),
    }
    assert walk_one(root)[str(root / "pkg.py" / "inner.py")][1] == ["pkg.py", "inner.py"]
    assert str(root / "upper.PY") not in walk_one(root)


def test_walk_linked_root_is_followed_without_parts(root):
    write(root / "real" / "sub" / "b.py")
    os.symlink("real", root / "alias")
    assert walk_one(root / "alias") == {
        str(root / "alias" / "sub" / "b.py"): (root / "real" / "sub" / "b.py", None),
    }


def test_walk_undecodable_names_round_trip(root):
    name = b"caf\xff.py"
    with open(os.path.join(os.fsencode(root), name), "wb"):
        pass
    [(path, resolved, parts)] = native.walk_python_files([root])[0]
    assert os.fsencode(path) == os.fsencode(root) + b"/" + name
    assert os.fsencode(resolved) == os.fsencode(path)
    assert [os.fsencode(p) for p in parts] == [name]


def python_walk(top):
    """What walk_python_files finds, the slow way: os.walk, os.path.realpath and pathlib.Path."""
    found = set()
    for dirpath, dirnames, filenames in os.walk(top):
        for name in dirnames + filenames:
            if name.endswith(".py"):
                path = pathlib.Path(os.path.join(dirpath, name))
                resolved = os.path.realpath(path, strict=True) if os.path.exists(path) else None
                rel = os.path.relpath(resolved, top) if resolved else None
                parts = rel.split("/") if rel and not rel.startswith("..") else None
                found.add((path, pathlib.Path(resolved) if resolved else None, tuple(parts) if parts else None))
    return found


def test_walk_agrees_with_os_walk_on_the_standard_library():
    stdlib = os.path.realpath(sysconfig.get_paths()["stdlib"])
    [walk] = native.walk_python_files([stdlib])
    ours = {(path, resolved, tuple(parts) if parts is not None else None) for path, resolved, parts in walk}
    assert len(ours) == len(walk)
    assert ours == python_walk(stdlib)


# --- observe_repository_stats --------------------------------------------------------------------


def test_stats_answers(root):
    write(root / "pkg" / "mod.py")
    write(root / "f.txt")
    os.symlink("nowhere", root / "dangling")
    answers = native.observe_repository_stats(
        root,
        [
            ("pkg/mod.py", "is_file"),
            ("pkg/mod.py", "is_dir"),
            (pathlib.Path("pkg/missing.py"), "exists"),
            ("", "is_dir"),
            (root, "exists"),
            ("../outside", "exists"),
            ("pkg/mod.py", "IS_FILE"),  # unknown kind
            ("dangling", "exists"),
            ("f.txt/x", "exists"),
            ("pkg\0/mod.py", "exists"),
            (str(root / "pkg"), "is_dir"),
        ],
    )
    assert answers == [
        ("pkg/mod.py", True),
        ("pkg/mod.py", False),
        ("pkg/missing.py", False),
        (".", True),
        (".", True),
        None,
        None,
        None,
        ("f.txt/x", False),
        None,
        ("pkg", True),
    ]
    assert type(answers) is list and type(answers[0]) is tuple and answers[0][1] is True


def test_roots_that_are_not_canonical_answer_nothing(root, monkeypatch):
    write(root / "repo" / "a.py")
    os.symlink("repo", root / "alias")
    queries = [("a.py", "exists"), ("", "is_dir")]
    for bad_root in [root / "alias", str(root / "repo") + "\0/x"]:
        assert native.observe_repository_stats(bad_root, queries) == [None, None]
        assert native.observe_repository_contexts(bad_root, [("", "directory_entries")]) == [None]
        assert native.observe_repository_python_globs(bad_root, [("", True)]) == [None]
    monkeypatch.chdir(root)
    assert native.observe_repository_stats("repo", queries) == [None, None]
    assert native.observe_repository_stats(root / "repo", queries) == [("a.py", True), (".", True)]


# --- observe_repository_contexts -----------------------------------------------------------------


def test_contexts_source_and_directory_entries(root):
    write(root / "a.py", "import os\n")
    write(root / "d" / ".hidden")
    write(root / "d" / "x.py")
    (root / "d" / "sub").mkdir()
    (root / "empty").mkdir()
    os.mkfifo(root / "pipe")
    answers = native.observe_repository_contexts(
        root,
        [
            ("a.py", "source"),
            ("d", "source"),
            ("pipe", "source"),
            ("d", "directory_entries"),
            ("empty", "directory_entries"),
            ("missing", "directory_entries"),
            ("a.py", "sources"),
        ],
    )
    assert answers[0] == ("a.py", hashlib.sha256(b"import os\n").hexdigest(), [])
    assert answers[1] == ("d", None, [])
    assert answers[2] == ("pipe", None, [])
    assert answers[3] == ("d", None, ["d/" + name for name in os.listdir(root / "d")])
    assert answers[4] == ("empty", None, [])
    assert answers[5:] == [None, None]


def test_contexts_python_anchor(root):
    write(root / "pkg" / "__init__.py")
    write(root / "pkg" / "a.py")
    write(root / "loose" / "b.py")
    write(root / "loose" / "a.py")
    write(root / "nested" / "a-b" / "x.py")  # a plain string comparison would pick this one
    write(root / "nested" / "a" / "y.py")
    write(root / "plain" / "deeper" / "README")
    answers = native.observe_repository_contexts(
        root, [(d, "python_anchor") for d in ["pkg", "loose", "nested", "plain", "missing"]]
    )
    assert answers == [
        ("pkg", None, ["pkg/__init__.py"]),
        ("loose", None, ["loose/a.py"]),
        ("nested", None, ["nested/a/y.py"]),
        ("plain", None, []),
        ("missing", None, []),
    ]


def test_contexts_with_names_that_are_not_utf8(root):
    (root / "bad").mkdir()
    with open(os.path.join(os.fsencode(root), b"bad", b"\xff.py"), "wb"):
        pass
    assert native.observe_repository_contexts(root, [("bad", "directory_entries")]) == [None]
    assert native.observe_repository_python_globs(root, [("bad", False)]) == [None]
    assert native.observe_repository_stats(root, [(os.fsdecode(b"bad/\xff.py"), "exists")]) == [None]


# --- observe_repository_python_globs -------------------------------------------------------------


def test_globs_flat_and_recursive(root):
    write(root / "src" / "a.py")
    write(root / "src" / "UPPER.PY")
    write(root / "src" / "pkg" / "b.py")
    write(root / "src" / "pkg" / "deep" / "c.py")
    write(root / "elsewhere" / "e.py")
    os.symlink("../elsewhere", root / "src" / "linked")
    [flat, deep, missing, outside] = native.observe_repository_python_globs(
        root, [("src", False), ("src", True), ("missing", True), ("..", False)]
    )
    assert flat == ("src", ["src/a.py"])
    assert deep == ("src", ["src/a.py", "src/pkg/b.py", "src/pkg/deep/c.py"])
    assert missing == ("missing", [])
    assert outside is None


def test_globs_recursive_order_is_siblings_before_deeper_levels(root):
    for d in ["R/A/A1/A1x", "R/A/A2", "R/B/B1"]:
        (root / d).mkdir(parents=True)
    for d in ["R", "R/A", "R/B", "R/A/A1", "R/A/A2", "R/A/A1/A1x", "R/B/B1"]:
        write(root / d / "m.py")

    def subdirs(d):
        return [d + "/" + n for n in os.listdir(root / d) if (root / d / n).is_dir()]

    order = ["R"] + subdirs("R")
    for top in subdirs("R"):
        order += subdirs(top)
        for second in subdirs(top):
            order += subdirs(second)
    [(_, paths)] = native.observe_repository_python_globs(root, [("R", True)])
    assert paths == [d + "/m.py" for d in order]
    assert sorted(order) == ["R", "R/A", "R/A/A1", "R/A/A1/A1x", "R/A/A2", "R/B", "R/B/B1"]


# --- argument errors -----------------------------------------------------------------------------


@pytest.mark.parametrize(
    "function, queries",
    [
        (native.observe_repository_stats, [["a", "exists"]]),
        (native.observe_repository_stats, [("a", 1)]),
        (native.observe_repository_stats, [(b"a", "exists")]),
        (native.observe_repository_stats, "queries"),
        (native.observe_repository_contexts, [("a", None)]),
        (native.observe_repository_contexts, [(1, "source")]),
        (native.observe_repository_python_globs, [("a", 1)]),
        (native.observe_repository_python_globs, [("a", None)]),
        (native.observe_repository_python_globs, [(b"a", True)]),
    ],
)
def test_queries_of_the_wrong_type_raise_type_error(root, function, queries):
    with pytest.raises(TypeError):
        function(root, queries)


@pytest.mark.parametrize(
    "function, query",
    [
        (native.observe_repository_stats, ("a", "exists", "x")),
        (native.observe_repository_contexts, ("a",)),
        (native.observe_repository_python_globs, ("a", True, False)),
    ],
)
def test_query_tuples_of_the_wrong_length_raise_value_error(root, function, query):
    with pytest.raises(ValueError) as raised:
        function(root, [("", "is_dir") if function is not native.observe_repository_python_globs else ("", True), query])
    assert "2" in str(raised.value) and str(len(query)) in str(raised.value)


def test_unknown_kinds_still_have_their_paths_converted(root):
    with pytest.raises(TypeError):
        native.observe_repository_stats(root, [(b"a", "unknown")])
    with pytest.raises(TypeError):
        native.observe_repository_contexts(root, [(None, "unknown")])


def test_bad_repo_root_raises_type_error():
    for bad in [b"/tmp", None, 1]:
        with pytest.raises(TypeError):
            native.observe_repository_stats(bad, [])
    with pytest.raises(TypeError):
        native.walk_python_files([b"/tmp"])
    with pytest.raises(TypeError):
        native.walk_python_files("/tmp")
