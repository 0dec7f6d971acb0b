#!/usr/bin/env bash
# Uses what cmake --install put under PREFIX, away from the repository and the build folder: the
# installed lido runs the bundled example, lido-check and lido-plot run on it, lido-run writes
# lido's files byte for byte there and runs the pocket beach on the face-centred scheme, which
# lido-check reads, lido-study runs the synthetic study, and the installed Python module runs
# the README's Python lines, gives lido's scripts byte for byte and lido-run's face-centred ones.
#   .ci/check-install.sh PREFIX
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
prefix="$(realpath "$1")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/classic" "$work/pocket" "$work/study"
cp "$root"/examples/beach/* "$work/"
cp "$root"/examples/beach/* "$work/classic/"
cp "$root"/examples/pocket/* "$work/pocket/"
cp -r "$root"/examples/study/* "$work/study/"
rm -rf "$work/study/results"
cd "$work"

for program in lido lido-check lido-plot lido-run lido-study; do
    [ -x "$prefix/bin/$program" ] || { echo "check-install: no $prefix/bin/$program" >&2; exit 1; }
done
status=0
"$prefix/bin/lido-check" --answers answers.txt >/dev/null || status=$?
[ "$status" -le 1 ] || { echo "check-install: lido-check ended with $status" >&2; exit 1; }
"$prefix/bin/lido" <answers.txt >/dev/null
"$prefix/bin/lido-plot" --answers answers.txt spiaggia >/dev/null
[ -s spiaggia_evolution.svg ] || { echo "check-install: lido-plot drew nothing" >&2; exit 1; }

# lido-run: the classic scheme's files are lido's; the pocket beach on the face-centred scheme
# leaves its description, and lido-check reads the session (foreseeing no failure).
"$prefix/bin/lido-run" --answers answers.txt classic >classic/stdout.txt
for script in spiaggia_*.scr; do
    cmp -s "$script" "classic/$script" ||
        { echo "check-install: lido-run's $script is not lido's" >&2; exit 1; }
done
(cd pocket && "$prefix/bin/lido-run" --scheme face-centred --law cerc --structures groynes.csv \
    --sources sources.csv --answers answers.txt >/dev/null)
[ -s pocket/baia_scheme.json ] || { echo "check-install: lido-run left no description" >&2; exit 1; }
status=0
(cd pocket && "$prefix/bin/lido-check" --answers answers.txt >/dev/null) || status=$?
[ "$status" -le 1 ] ||
    { echo "check-install: lido-check on the face-centred example ended with $status" >&2; exit 1; }
# lido-study: the synthetic study's outputs.
(cd study && "$prefix/bin/lido-study" study.yaml >/dev/null)
[ -s study/results/shoreline.nc ] || { echo "check-install: lido-study wrote no NetCDF" >&2; exit 1; }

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

# The face-centred scheme: lido-run's scripts and description of the pocket beach.
pocket = folder / "pocket"
inputs = {p.name: p.read_bytes() for p in pocket.iterdir()
          if p.name == "costa.inp" or p.name.endswith("_lido.out")}
scheme = lido.Scheme("face-centred", law="cerc", structures=str(pocket / "groynes.csv"),
                     sources=str(pocket / "sources.csv"))
fc = lido.run_in_memory(inputs, "baia", 3, 4, scheme=scheme)
assert fc.scripts == {name: (pocket / name).read_bytes() for name in fc.scripts}, "differ"
assert fc.scheme_json == (pocket / "baia_scheme.json").read_bytes()
assert hasattr(lido, "Study"), "the installed module has no lido.Study"
print(f"installed module: {lido.__file__}, the example's 12 scripts as the installed lido's, "
      f"the pocket beach's {len(fc.scripts)} as the installed lido-run's")
PYTHON
echo "check-install: lido, lido-check, lido-plot, lido-run, lido-study and the module lido work" \
    "from $prefix"
