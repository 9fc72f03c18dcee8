"""Running out of memory and sequences that lie about their length: the caller's errors, never the panic."""

import subprocess
import sys
import textwrap

import pytest

import vorlen._native as native


class LyingSequence:
    """Claims far more items than it has; reading past the real ones raises IndexError."""

    def __init__(self, items):
        self.items = list(items)

    def __len__(self):
        return sys.maxsize // 8

    def __getitem__(self, index):
        if index >= len(self.items):
            raise IndexError("lying sequence ran out")
        return self.items[index]


@pytest.mark.parametrize(
    "call",
    [
        lambda items: native.parse_programs(LyingSequence(["x = 1\n", "y = 2\n"]), 3, 12),
        lambda items: native.hash_source_files(LyingSequence([__file__])),
        lambda items: native.walk_python_files(LyingSequence(["/nonexistent-root"])),
        lambda items: native.extract_fact_rows(LyingSequence([(native.parse_program("x = 1\n", 3, 12), ["functions"])])),
    ],
    ids=["parse_programs", "hash_source_files", "walk_python_files", "extract_fact_rows"],
)
def test_a_lying_length_raises_the_sequences_own_error(call):
    with pytest.raises(IndexError, match="lying sequence ran out"):
        call(None)


def _run_limited(body):
    """Runs `body` in a child whose address space is capped a little above what it uses."""
    script = textwrap.dedent(
        """
        import resource, sys
        import vorlen._native as native
        # Enough work to wake every worker: the pool and its stacks exist before the cap
        native.parse_programs(["x = 1\\n" * 20_000] * 256, 3, 12)
        source = "x = [" + "1, " * 4_000_000 + "]\\n"
        with open("/proc/self/statm") as statm:
            used = int(statm.read().split()[0]) * resource.getpagesize()
        limit = used + 256 * 1024 * 1024
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
        try:
            {body}
        except MemoryError:
            print("MemoryError")
        except BaseException as error:
            print(type(error).__name__, error)
        else:
            print("no failure")
        """
    ).format(body=body)
    child = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=300,
                           env={"PYTHONPATH": ":".join(sys.path)})
    return child.stdout.strip().splitlines()[-1] if child.stdout.strip() else child.stderr[-2000:]


@pytest.mark.parametrize(
    "body",
    [
        "native.list_syntax_nodes(source, 3, 12)",
        "native.parse_programs([source] * 4, 3, 12)",
    ],
    ids=["list_syntax_nodes", "parse_programs"],
)
def test_running_out_of_memory_raises_memory_error(body):
    assert _run_limited(body) == "MemoryError"
