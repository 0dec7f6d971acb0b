#!/usr/bin/env bash
# Times the whole program on a long run from outside: a 10000-point coastline, 4 wave-climate
# files of 50 000 steps each over the full active stretch (9 million point-steps in all), and four
# 10000-line scripts. Uses hyperfine (Debian package hyperfine) when present.
#   bench/run_long.sh [path/to/lido]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
lido="$(realpath "${1:-$root/build/bench/driver/lido}")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

awk 'BEGIN { print 10000; for (j = 1; j <= 10000; j++) printf "%.3f %.3f\n", 150 + 8 * sin(j / 9), (j >= 30 && j <= 38) ? 150 + 8 * sin(j / 9) - 0.05 : 60 }' > costa.inp
for f in 1 2 3 4; do
    awk -v f="$f" 'BEGIN { print 1; print 50; print 25; print 0.1; print 550; print 0; print 2; print 99998;
        for (r = 1; r <= 50; r++) printf "0 %.3f 0 6 %.3f\n", 1 + 0.2 * cos(r / 7), 0.12 * (f % 2 ? 1 : -1) }' > "long_00${f}_lido.out"
done
printf 'long\n1\n4\n' > answers.txt

echo "lido: $lido"
echo "work: 4 runs x 50000 steps x 45 active points = 9,000,000 point-steps, 4 scripts of 10000 lines"
if command -v hyperfine >/dev/null; then
    hyperfine --warmup 1 --runs 10 --output null "$lido < answers.txt"
else
    time "$lido" < answers.txt > /dev/null
fi
