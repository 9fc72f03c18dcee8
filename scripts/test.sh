#!/usr/bin/env bash
# Runs every test: the C++ tests (debug, ASan and UBSan), then the Python tests on CPython 3.12 and 3.13.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

bash "$ROOT/scripts/ensure-deps.sh"
venv312=$(ensure_venv 3.12)
venv313=$(ensure_venv 3.13)
export PATH="$venv312/bin:$PATH"   # cmake and ninja from the venv
jobs=$(nproc)

echo "== C++ tests (debug, sanitizers)"
cmake -S "$ROOT" -B "$BUILD/debug" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVORLEN_BUILD_TESTS=ON \
  -DVORLEN_SANITIZE=ON -DVORLEN_BUILD_MODULE=OFF -DPython_EXECUTABLE="$venv312/bin/python" >/dev/null
cmake --build "$BUILD/debug" -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$BUILD/debug" --output-on-failure -j "$jobs"

echo "== Python tests"
wheel=$(build_wheel)
for venv in "$venv312" "$venv313"; do
  install_wheel "$venv" "$wheel"
  echo "-- $("$venv/bin/python" --version)"
  (cd "$ROOT" && "$venv/bin/python" -m pytest -q -p no:cacheprovider tests/python)
done

echo "== Differential harnesses"
"$venv312/bin/python" "$ROOT/tests/differential/python_parser/run_differential.py" \
  --driver "$BUILD/debug/tests/cpp/python_parser/vorlen_pyparse"
"$venv313/bin/python" "$ROOT/tests/differential/facts_shape/compare_syntax_nodes.py" --target 3.13
"$venv313/bin/python" "$ROOT/tests/differential/facts_shape/compare_parents.py" \
  "$BUILD/debug/tests/differential/facts_shape/dump_shape_parents" --target 3.13
"$venv313/bin/python" "$ROOT/tests/differential/facts_oracle/run_oracles.py" --target 3.13 --jobs "$jobs"
