#!/usr/bin/env bash
# Uses what cmake --install put under PREFIX, away from the repository and the build folder: the
# installed lido runs the bundled example, lido-check and lido-plot run on it, and the installed
# Python module runs the README's Python lines and gives lido's scripts byte for byte.
#   .ci/check-install.sh PREFIX
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
prefix="$(realpath "$1")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$root"/examples/beach/* "$work/"
cd "$work"

for program in lido lido-check lido-plot; do
    [ -x "$prefix/bin/$program" ] || { echo "check-install: no $prefix/bin/$program" >&2; exit 1; }
done
status=0
"$prefix/bin/lido-check" --answers answers.txt >/dev/null || status=$?
[ "$status" -le 1 ] || { echo "check-install: lido-check ended with $status" >&2; exit 1; }
"$prefix/bin/lido" <answers.txt >/dev/null
"$prefix/bin/lido-plot" --answers answers.txt spiaggia >/dev/null
[ -s spiaggia_evolution.svg ] || { echo "check-install: lido-plot drew nothing" >&2; exit 1; }

site="$(find "$prefix" -type d -name dist-packages | head -n 1)"
[ -f "$site/lido/__init__.py" ] || { echo "check-install: no package under $prefix" >&2; exit 1; }
# The README's lines, then the example's scripts from the module against the installed lido's.
PYTHONPATH="$site" /usr/bin/python3 - <<'PYTHON'
import pathlib

import lido

inputs = lido.make_inputs("beach", shore=[200.0] * 60, limit=120.0,
                          waves=[dict(dx=25, dt=6, end_time=2184, height=1.2, angle=0.1, depth=8)])
result = lido.run_in_memory(inputs, "beach", years=3, files=1)   # writes nothing anywhere
print(result.shorelines[-1], lido.ensemble([lido.Scenario(inputs, "beach", y, 1) for y in (1, 2, 3)]))

folder = pathlib.Path(".")
example = {p.name: p.read_bytes() for p in folder.iterdir()
           if p.name == "costa.inp" or p.name.endswith("_lido.out")}
scripts = lido.run_in_memory(example, "spiaggia", 3, 4).scripts
assert scripts == {name: (folder / name).read_bytes() for name in scripts}, "scripts differ"
assert len(scripts) == 12
print(f"installed module: {lido.__file__}, the example's 12 scripts as the installed lido's")
PYTHON
echo "check-install: lido, lido-check, lido-plot and the module lido work from $prefix"
