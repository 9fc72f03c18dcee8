"""Module entry: registration order, signatures, argument errors, re-import."""

import importlib
import inspect
import sys

import pytest

import vorlen._native as native

FACT_FUNCTIONS = [
    ("annotation_facts", "handle, path"),
    ("backend_version", ""),
    ("check_syntax", "source, major, minor"),
    ("dataclass_facts", "handle, path"),
    ("project_facts", "handle, path"),
    ("list_syntax_nodes", "source, major, minor"),
    ("comment_facts", "handle, path"),
    ("evaluate_rule_call_facts", "handle, path"),
    ("function_contract_facts", "handle, path"),
    ("function_facts", "handle, path"),
    ("locate_byte_offset", "source, offset"),
    ("parameter_mutation_facts", "handle, path"),
    ("module_declaration_facts", "handle, path"),
    ("outer_state_mutation_facts", "handle, path"),
    ("extract_fact_rows", "requests"),
    ("parse_program", "source, major, minor"),
    ("parse_programs", "sources, major, minor"),
    ("reference_facts", "handle, path"),
    ("test_function_facts", "handle, path"),
    ("test_module_facts", "handle, path"),
    ("hygiene_facts", "handle, path"),
    ("control_flow_facts", "handle, path"),
    ("class_declaration_facts", "handle, path"),
    ("assignment_reference_facts", "handle, path"),
    ("named_call_facts", "handle, path"),
    ("local_call_edge_facts", "handle, path"),
    ("comparison_facts", "handle, path"),
    ("parameter_mutation_occurrence_facts", "handle, path"),
    ("walk_python_files", "roots"),
    ("hash_source_files", "paths"),
    ("observe_repository_stats", "repo_root, queries"),
    ("observe_repository_python_globs", "repo_root, queries"),
    ("observe_repository_contexts", "repo_root, queries"),
]
MEMORY_FUNCTIONS = [
    ("memory_dependency_probe", "repository_root"),
    ("memory_summary", "repository_root"),
    ("memory_rebuild", "repository_root, database_path"),
    ("memory_check", "repository_root, database_path"),
    ("memory_archive", "repository_root, database_path, requested_paths, archive_after_days, confirmed"),
    ("memory_sync", "repository_root, database_path"),
    ("memory_overview", "database_path"),
    ("memory_schema_sql", ""),
    ("memory_schema", ""),
    ("memory_relation_schema", "name"),
    ("memory_query", "database_path, sql, limit"),
    ("memory_graph", "database_path, request"),
]
FUNCTIONS = FACT_FUNCTIONS + MEMORY_FUNCTIONS


def test_all_lists_46_names_in_registration_order():
    expected = [name for name, _ in FACT_FUNCTIONS] + ["ProgramHandle"] + [name for name, _ in MEMORY_FUNCTIONS]
    assert native.__all__ == expected
    assert len(native.__all__) == 46
    assert "NativePanic" not in native.__all__


@pytest.mark.parametrize("name, parameters", FUNCTIONS)
def test_text_signature_is_the_only_documentation(name, parameters):
    function = getattr(native, name)
    assert function.__doc__ is None
    assert function.__text_signature__ == f"({parameters})"
    assert str(inspect.signature(function)) == f"({parameters})"
    assert function.__module__ == "vorlen._native"
    assert function.__name__ == name
    for parameter in inspect.signature(function).parameters.values():
        assert parameter.kind is inspect.Parameter.POSITIONAL_OR_KEYWORD
        assert parameter.default is inspect.Parameter.empty


def test_module_doc_and_backend_version():
    assert native.__doc__ == "Register Vorlen's private native Python module."
    assert native.backend_version() == "0.1.0"
    with pytest.raises(TypeError):
        native.backend_version(1)
    with pytest.raises(TypeError):
        native.backend_version(x=1)


def test_program_handle_class():
    handle_type = native.ProgramHandle
    assert handle_type.__module__ == "vorlen._native"
    assert handle_type.__doc__ == "One parsed Python module retained for repeated fact extraction."
    with pytest.raises(TypeError):
        handle_type()
    with pytest.raises(TypeError):

        class Sub(handle_type):  # noqa: F841 - the class cannot be subclassed
            pass


def test_native_panic_class():
    panic = native.NativePanic
    assert issubclass(panic, BaseException)
    assert not issubclass(panic, Exception)


@pytest.mark.parametrize(
    "call, names",
    [
        # missing, surplus, duplicated, unknown keyword
        (lambda: native.locate_byte_offset("x"), ["locate_byte_offset", "offset"]),
        (lambda: native.locate_byte_offset(offset=1), ["locate_byte_offset", "source"]),
        (lambda: native.locate_byte_offset("x", 1, 2), ["locate_byte_offset"]),
        (lambda: native.locate_byte_offset("x", 1, source="y"), ["locate_byte_offset", "source"]),
        (lambda: native.locate_byte_offset("x", 1, extra=2), ["locate_byte_offset", "extra"]),
        (lambda: native.memory_schema(1), ["memory_schema"]),
        (lambda: native.memory_query("db", "select 1"), ["memory_query", "limit"]),
    ],
)
def test_argument_errors_name_function_and_parameter(call, names):
    with pytest.raises(TypeError) as caught:
        call()
    for name in names:
        assert name in str(caught.value)


def test_arguments_pass_by_keyword_in_any_order():
    assert native.locate_byte_offset(offset=3, source="ab\ncd") == (2, 0)


@pytest.mark.parametrize(
    "offset, expected",
    [(0, (1, 0)), (2, (1, 2)), (3, (2, 0)), (5, (2, 2)), (1000, (2, 2)), (True, (1, 1))],
)
def test_locate_byte_offset(offset, expected):
    assert native.locate_byte_offset("ab\ncd", offset) == expected


@pytest.mark.parametrize(
    "source, offset, expected",
    [
        ("", 0, (1, 0)),
        ("", 2**64 - 1, (1, 0)),
        ("a\rb\rc", 4, (1, 4)),  # a carriage return alone starts no line
        ("a\r\nb", 1, (1, 1)),
        ("a\r\nb", 3, (2, 0)),
        ("ab\n", 3, (2, 0)),  # the offset after a final line feed is on the next line
        ("ab", 2, (1, 2)),
        ("\u00e9x", 2, (1, 2)),  # columns count bytes
        ("\u00e9x", 1, (1, 1)),  # inside a two-byte character
    ],
)
def test_locate_byte_offset_edges(source, offset, expected):
    assert native.locate_byte_offset(source, offset) == expected


@pytest.mark.parametrize(
    "source, offset, error",
    [
        ("x", -1, OverflowError),
        ("x", 2**64, OverflowError),
        ("x", 1.0, TypeError),
        ("x", "1", TypeError),
        (b"x", 0, TypeError),
        (None, 0, TypeError),
        ("\ud800", 0, UnicodeEncodeError),
    ],
)
def test_locate_byte_offset_argument_errors(source, offset, error):
    with pytest.raises(error) as caught:
        native.locate_byte_offset(source, offset)
    if error is TypeError:
        parameter = "source" if not isinstance(source, str) else "offset"
        assert str(caught.value).startswith(f"argument '{parameter}': ")
    if error is OverflowError:
        assert str(caught.value) == "out of range integral type conversion attempted"


def test_str_subclass_is_accepted():
    class Text(str):
        pass

    assert native.locate_byte_offset(Text("a\nb"), 2) == (2, 0)


def test_reimport_registers_again_on_a_fresh_module():
    first = sys.modules.pop("vorlen._native")
    try:
        again = importlib.import_module("vorlen._native")
        assert again is not first
        assert again.__all__ == first.__all__
        assert again.backend_version() == "0.1.0"
        # One handle class for the process, one panic class per module object.
        assert again.ProgramHandle is first.ProgramHandle
        assert again.NativePanic is not first.NativePanic
    finally:
        sys.modules["vorlen._native"] = first


def test_only_the_module_entry_is_exported():
    import shutil
    import subprocess

    nm = shutil.which("nm")
    if nm is None:
        pytest.skip("nm is not installed")
    listing = subprocess.run([nm, "-D", "--defined-only", native.__file__], capture_output=True, text=True, check=True)
    symbols = [line.split()[-1] for line in listing.stdout.splitlines() if line.strip()]
    assert symbols == ["PyInit__native"]
    assert native.__file__.endswith("_native.abi3.so")
