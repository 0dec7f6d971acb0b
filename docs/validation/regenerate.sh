#!/usr/bin/env bash
# Regenerates the pictures of docs/validation.md: builds and runs the report tool, draws the SVG
# pictures (Python standard library) and converts them to PNG (rsvg-convert, Debian package
# librsvg2-bin). Prints the table of measured errors.
#
#   docs/validation/regenerate.sh [build folder]     (default: build/validation)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build/validation}"
out="$root/docs/validation"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target lido_validation_report lido_face_centred_report >/dev/null
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
"$build/tests/validation/lido_validation_report" "$data"
"$build/tests/validation/lido_face_centred_report" "$data"
python3 "$out/plot.py" "$data" "$data"
for name in fill fillet convergence zigzag fc_convergence fc_structures fc_sawtooth; do
    rsvg-convert --zoom 1.5 -o "$out/$name.png" "$data/$name.svg"
done
