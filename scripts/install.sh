#!/usr/bin/env bash
# Builds and installs the module into build/venv-3.12 (pip install .) and shows it at work.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

bash "$ROOT/scripts/ensure-deps.sh"
venv=$(ensure_venv 3.12)
"$venv/bin/python" -m pip install -q --disable-pip-version-check "$ROOT"
"$venv/bin/python" - <<'PY'
import vorlen._native as native
print("vorlen._native", native.backend_version(), "with", len(native.__all__), "names")
print("locate_byte_offset('ab\\ncd', 4) ->", native.locate_byte_offset("ab\ncd", 4))
PY
echo "installed into $venv"
