#!/usr/bin/env bash
# Runs every scenario with each of the given lido executables and checks that they write the same
# bytes: standard output, standard error, exit status and every script. With --face-centred the
# executables are lido-run's, run on the face-centred scheme (with the CERC law, the groynes and
# the sources of a scenario that has groynes.csv and sources.csv, as examples/pocket), so that
# its scripts and its description are compared too.
#   compare_builds.sh [--face-centred] LIDO_A LIDO_B [LIDO_C ...]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
face_centred=0
if [ "${1:-}" = "--face-centred" ]; then
    face_centred=1
    shift
fi
[ $# -ge 2 ] || { echo "usage: $0 [--face-centred] LIDO_A LIDO_B [...]" >&2; exit 2; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

failures=0
for scenario in "$here"/scenarios/* "$root"/examples/*; do
    [ -f "$scenario/answers.txt" ] || continue
    name="$(basename "$scenario")"
    first=""
    n=0
    for lido in "$@"; do
        lido="$(realpath "$lido")"
        n=$((n + 1))
        run="$work/$name.$n"
        mkdir -p "$run"
        cp "$scenario"/* "$run/"
        status=0
        if [ "$face_centred" = 1 ]; then
            options=(--scheme face-centred)
            if [ -f "$run/groynes.csv" ] && [ -f "$run/sources.csv" ]; then
                options+=(--law cerc --structures groynes.csv --sources sources.csv)
            fi
            (cd "$run" && "$lido" "${options[@]}" --answers answers.txt > stdout.txt \
                2> stderr.txt) || status=$?
        else
            (cd "$run" && "$lido" < answers.txt > stdout.txt 2> stderr.txt) || status=$?
        fi
        echo "$status" > "$run/status.txt"
        rm "$run/answers.txt"
        if [ -z "$first" ]; then
            first="$run"
        elif ! diff -r "$first" "$run" > /dev/null; then
            echo "DIFFERENT: $name: $1 and $lido" >&2
            diff -r "$first" "$run" | head -5 >&2 || true
            failures=$((failures + 1))
        fi
    done
    scripts=$(ls "$first"/*.scr 2>/dev/null | wc -l)
    scheme="$([ "$face_centred" = 1 ] && echo "face-centred" || echo "classic")"
    echo "same bytes from $# builds, $scheme: $name ($scripts scripts, exit status" \
        "$(cat "$first/status.txt"))"
done
[ "$failures" -eq 0 ]
