#!/usr/bin/env bash
# Installs the Debian packages that the build needs (only those missing, through apt-get: see
# .ci/packages.txt), builds lido, lido-plot, lido-check, lido-run, lido-study and the Python
# module lido (so that the README's other commands run as they stand), runs lido on
# the bundled example in a scratch copy (so the repository stays clean), checks it first with
# lido-check, shows the dialogue and draws the results with lido-plot.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
example="${1:-beach}"
cd "$root"
.ci/install-packages.sh build
cmake --preset release >/dev/null
cmake --build --preset release --target lido lido-plot lido-check lido-run lido-study lido_python
scratch="$root/scratch/$example"
rm -rf "$scratch"
mkdir -p "$scratch"
cp "$root/examples/$example"/* "$scratch/"
cd "$scratch"
base="$(head -n 1 answers.txt | tr -d '\r')"

echo
echo "--- lido-check, before lido runs (the whole report: $scratch/lido-check.txt) ---"
status=0
# The example's own check (examples/beach/README.md): the two kinds it accepts, and why.
"$root/build/release/check/lido-check" --answers answers.txt \
    --accept "odd-even:a pocket beach, whose closed low end takes drift both ways, so no point term can feed it; read the values next to the ends and the seawall smoothed 1-2-1" \
    --accept "frozen-points:points 1 to 3 and 49 to 60 are the headlands' rock, which never moves" \
    > lido-check.txt || status=$?
head -n 3 lido-check.txt
echo "(exit status $status: 0 nothing to report but notes and accepted kinds, 1 warnings, 2 lido" \
    "would fail; README.md, Exit statuses)"

echo
echo "--- lido, with the answers of answers.txt ---"
"$root/build/release/driver/lido" < answers.txt
echo
echo "--- lido-plot --answers answers.txt $base --format svg,png ---"
"$root/build/release/plot/lido-plot" --answers answers.txt "$base" --format svg,png
echo
echo "--- results in $scratch ---"
ls -1 "$scratch"/*.scr "$scratch/${base}"_{evolution,transects,budget}.{svg,png} \
    "$scratch/${base}"_{shorelines,transects,budget}.csv "$scratch/${base}_evolution.dxf" \
    "$scratch/${base}_shorelines.gpkg" "$scratch/${base}_evolution.html"

echo
echo "--- the Python module lido, for Debian's /usr/bin/python3 ---"
echo "export PYTHONPATH=$root/build/release/python   # then, for example, README.md's lines"
PYTHONPATH="$root/build/release/python" /usr/bin/python3 -c 'import lido; print("import lido:", lido.__file__)'
