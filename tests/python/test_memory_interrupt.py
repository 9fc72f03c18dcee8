"""Signals during long memory calls: the call stops soon with the handler's exception and changes nothing."""

import hashlib
import json
import os
import signal
import subprocess
import sys
import textwrap
import time

import pytest

import vorlen._native as native

ENDLESS = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c"
# About two seconds of work, well past the moment a signal is sent.
FINITE = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 10000000) SELECT count(*) FROM c"

# Runs one memory function in a child. With sender "thread" a thread of the
# child sends the signal after `delay` seconds; with "process" the test does.
CHILD = textwrap.dedent(
    """
    import json, os, signal, sys, threading, time
    import vorlen._native as native

    function, sender, delay, arguments = sys.argv[1], sys.argv[2], float(sys.argv[3]), json.loads(sys.argv[4])
    sent = []
    if sender == "thread":
        def send():
            time.sleep(delay)
            sent.append(time.monotonic())
            os.kill(os.getpid(), signal.SIGINT)
        threading.Thread(target=send, daemon=True).start()
    else:
        print("calling", flush=True)
    started = time.monotonic()
    try:
        getattr(native, function)(*arguments)
        outcome = "returned"
    except KeyboardInterrupt:
        outcome = "interrupted"
    print(json.dumps({"outcome": outcome, "ended": time.monotonic(), "sent": sent[0] if sent else None}), flush=True)
    """
)


def child_environment():
    return {**os.environ, "PYTHONPATH": os.pathsep.join(sys.path)}


def interrupt(function, arguments, sender, delay=0.5):
    """The outcome of the call in a child and the seconds from the signal to the end of the call."""
    arguments = [os.fspath(a) if isinstance(a, os.PathLike) else a for a in arguments]
    child = subprocess.Popen(
        [sys.executable, "-c", CHILD, function, sender, str(delay), json.dumps(arguments)],
        stdout=subprocess.PIPE,
        stderr=subprocess.PIPE,
        text=True,
        env=child_environment(),
    )
    try:
        sent = None
        if sender == "process":
            assert child.stdout.readline().strip() == "calling"
            time.sleep(delay)
            sent = time.monotonic()
            child.send_signal(signal.SIGINT)
        # Bounded, so that a call that is never stopped fails the test instead of hanging it.
        out, err = child.communicate(timeout=60)
    finally:
        child.kill()
        child.wait()
    assert out, err
    report = json.loads(out)
    # The monotonic clock is the system's, so the two processes share it.
    return report["outcome"], report["ended"] - (sent if sent is not None else report["sent"])


def stamp(n):
    return f"20250101T000000_{n:06d}Z"


def state(directory):
    """Every entry below the directory with its digest, inode and modification time."""
    out = {}
    for path in sorted(directory.rglob("*")):
        info = path.lstat()
        digest = hashlib.sha256(path.read_bytes()).hexdigest() if path.is_file() else None
        out[str(path.relative_to(directory))] = (digest, info.st_ino, info.st_mtime_ns)
    return out


@pytest.fixture(scope="module")
def large_tree(tmp_path_factory):
    """A tree whose rebuild takes seconds: 3000 tasks of 40 sections with links."""
    root = tmp_path_factory.mktemp("large") / "repo"
    tasks = root / ".ai" / "tasks" / "in-progress"
    tasks.mkdir(parents=True)
    body = "".join(f"## Part {i}\n\n- item {i} with [[task:{stamp(i)}]] and [a link](x.md)\n\n" for i in range(40))
    for n in range(3000):
        (tasks / f"{stamp(n)}__FEAT-t{n}.md").write_text(f"# Task {n}\n\n{body}")
    return root


@pytest.fixture
def published(tmp_path):
    """An index of a one-task tree, in a directory of its own."""
    small = tmp_path / "small"
    (small / ".ai" / "tasks" / "in-progress").mkdir(parents=True)
    (small / ".ai" / "tasks" / "in-progress" / f"{stamp(1)}__FEAT-one.md").write_text("# One\n")
    database = tmp_path / "state" / "memory.sqlite"
    native.memory_rebuild(small, database)
    return database


@pytest.mark.parametrize("sender", ["thread", "process"])
def test_an_endless_query_stops(published, sender):
    before = state(published.parent)
    outcome, latency = interrupt("memory_query", [published, ENDLESS, 1], sender)
    assert outcome == "interrupted"
    assert latency < 1.0
    assert state(published.parent) == before


@pytest.mark.parametrize(
    ("function", "sender"),
    [("memory_rebuild", "thread"), ("memory_rebuild", "process"), ("memory_check", "thread"), ("memory_sync", "process")],
)
def test_a_long_publication_stops_and_leaves_the_old_index(large_tree, published, function, sender):
    before = state(published.parent)
    outcome, latency = interrupt(function, [large_tree, published], sender)
    assert outcome == "interrupted"
    assert latency < 1.0
    # Byte for byte the old index, and no temporary file beside it.
    assert state(published.parent) == before


HANDLERS = textwrap.dedent(
    """
    import signal, sys, threading, time
    import vorlen._native as native

    database, sql = sys.argv[1], sys.argv[2]

    class Alarm(Exception):
        pass

    def raising(number, frame):
        raise Alarm()

    seen = []
    signal.signal(signal.SIGALRM, raising)
    signal.signal(signal.SIGUSR1, lambda number, frame: seen.append(number))

    # A handler that returns lets the call go on to its result.
    threading.Timer(0.3, signal.raise_signal, (signal.SIGUSR1,)).start()
    assert native.memory_query(database, sql, 1)[2] == ((10000000,),)
    assert seen == [signal.SIGUSR1]

    # The exception a handler raises is the call's.
    signal.setitimer(signal.ITIMER_REAL, 0.3)
    try:
        native.memory_query(database, sql, 1)
        sys.exit("not interrupted")
    except Alarm:
        pass

    # A call from another thread is not polled: it runs to its end while the
    # main thread takes the KeyboardInterrupt.
    results = []
    worker = threading.Thread(target=lambda: results.append(native.memory_query(database, sql, 1)[2]))
    worker.start()
    threading.Timer(0.3, signal.raise_signal, (signal.SIGINT,)).start()
    try:
        while worker.is_alive():
            time.sleep(0.01)
        sys.exit("no KeyboardInterrupt in the main thread")
    except KeyboardInterrupt:
        pass
    worker.join()
    assert results == [((10000000,),)]
    print("ok")
    """
)


def test_handlers_decide_and_other_threads_are_not_polled(published):
    done = subprocess.run(
        [sys.executable, "-c", HANDLERS, str(published), FINITE],
        capture_output=True,
        text=True,
        env=child_environment(),
        timeout=120,
    )
    assert done.returncode == 0 and done.stdout.strip() == "ok", done.stderr
