# Shared by the scripts: interpreters, virtual environments and the wheel.
# shellcheck shell=bash

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD="$ROOT/build"
PY_VERSIONS=(3.12 3.13)

# The interpreter of one minor version: pyenv's, else one on PATH.
find_python() {
  local version=$1 candidate
  if command -v pyenv >/dev/null 2>&1; then
    candidate=$(pyenv versions --bare 2>/dev/null | grep -E "^${version//./\\.}(\.[0-9]+)?$" | sort -V | tail -n 1 || true)
    if [ -n "$candidate" ] && [ -x "$(pyenv root)/versions/$candidate/bin/python" ]; then
      echo "$(pyenv root)/versions/$candidate/bin/python"
      return
    fi
  fi
  command -v "python$version" || { echo "python $version not found" >&2; return 1; }
}

# A virtual environment per version with the build backend and pytest.
ensure_venv() {
  local version=$1 venv="$BUILD/venv-$1"
  if [ ! -x "$venv/bin/python" ]; then
    "$(find_python "$version")" -m venv "$venv"
  fi
  if [ ! -f "$venv/.ready" ]; then
    "$venv/bin/python" -m pip install -q --disable-pip-version-check --upgrade pip
    "$venv/bin/python" -m pip install -q --disable-pip-version-check \
      "scikit-build-core>=0.10" "cmake>=3.26" ninja pytest
    touch "$venv/.ready"
  fi
  echo "$venv"
}

# Builds the one stable-ABI wheel with 3.12 and installs it into a venv.
build_wheel() {
  local venv
  venv=$(ensure_venv 3.12)
  rm -rf "$BUILD/wheelhouse"
  "$venv/bin/python" -m pip wheel -q --disable-pip-version-check --no-build-isolation --no-deps \
    -w "$BUILD/wheelhouse" "$ROOT"
  ls "$BUILD"/wheelhouse/*.whl
}

install_wheel() {
  local venv=$1 wheel=$2
  "$venv/bin/python" -m pip install -q --disable-pip-version-check --force-reinstall --no-deps "$wheel"
}
