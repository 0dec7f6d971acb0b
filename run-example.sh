#!/usr/bin/env bash
# Builds lido and runs it on the bundled example in a scratch copy, so the repository stays clean.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
example="${1:-beach}"
cmake --preset release >/dev/null
cmake --build --preset release --target lido
scratch="$root/scratch/$example"
rm -rf "$scratch"
mkdir -p "$scratch"
cp "$root/examples/$example"/* "$scratch/"
cd "$scratch"
echo "--- lido, answers from answers.txt ---"
"$root/build/release/driver/lido" < answers.txt
echo
echo "--- results in $scratch ---"
ls -1 "$scratch"/*.scr
