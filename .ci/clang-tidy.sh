#!/usr/bin/env bash
# Runs clang-tidy with the committed .clang-tidy files on every C++ source of the compile
# database (the programs, the tools, the tests and the benchmarks built there), as many files at
# once as the machine has cores; any finding fails.
#   .ci/clang-tidy.sh [BUILD_FOLDER]     (default build/default, configured and built)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath "${1:-$root/build/default}")"
[ -f "$build/compile_commands.json" ] || {
    echo "clang-tidy: no compile database in $build (configure it first)" >&2
    exit 1
}
tidy="$(command -v run-clang-tidy || command -v run-clang-tidy-14 || true)"
[ -n "$tidy" ] || {
    echo "clang-tidy: run-clang-tidy not found (Debian: clang-tidy; .ci/install-packages.sh tools)" >&2
    exit 1
}
log="$build/clang-tidy.log"
# Sources of the repository only (not those the build generates); gcc's warning options that
# clang does not know are no findings.
# Headers are checked wherever they are in the repository: the filter is anchored at its root, so
# that where the clone lies (a parent folder named like a subsystem) changes nothing.
headers="^$(sed 's/[][\.*^$+?(){}|]/\\&/g' <<<"$root")/"
status=0
"$tidy" -p "$build" -j "$(nproc)" -quiet -extra-arg=-Wno-unknown-warning-option \
    -header-filter="$headers" "${headers}(?!build/)" >"$log" 2>&1 || status=$?
findings="$(sed 's/\x1b\[[0-9;]*m//g' "$log" | grep -E '^/.*: (warning|error): ' | sort -u || true)"
files="$(grep -Ec "\"file\": \"$root/" "$build/compile_commands.json" || true)"
if [ -n "$findings" ] || [ "$status" -ne 0 ]; then
    echo "$findings"
    echo "clang-tidy: $(grep -c . <<<"$findings") findings (the whole output: $log)" >&2
    exit 1
fi
echo "clang-tidy: $files files clean"
