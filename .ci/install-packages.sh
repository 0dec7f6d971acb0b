#!/usr/bin/env bash
# Installs the Debian packages of the named sections of .ci/packages.txt (every section when none
# is named) that are not installed yet, through apt-get, with sudo when not run as root, and says
# which ones it installs.
#   .ci/install-packages.sh [SECTION...]     for example: .ci/install-packages.sh build test
set -euo pipefail
list="$(cd "$(dirname "$0")" && pwd)/packages.txt"

for section in "$@"; do
    grep -qx "\[$section\]" "$list" || {
        echo "install-packages: no section [$section] in $list" >&2
        exit 2
    }
done
# The packages of the wanted sections: lines that are neither empty nor comments.
packages=$(awk -v wanted=" $* " '
    /^[[:space:]]*(#|$)/ { next }
    /^\[[^]]+\]/ { section = substr($1, 2, length($1) - 2); next }
    wanted == "  " || index(wanted, " " section " ") { print $1 }' "$list")
what="${*:-every section}"

if ! command -v dpkg-query >/dev/null || ! command -v apt-get >/dev/null; then
    echo "install-packages: not a Debian system (no dpkg-query or apt-get); install the" \
        "equivalents of:" $packages >&2
    exit 1
fi

installed() {
    [ "$(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null)" = installed ]
}
missing=()
for package in $packages; do
    installed "$package" || missing+=("$package")
done
if [ ${#missing[@]} -eq 0 ]; then
    echo "Debian packages ($what): all $(wc -w <<<"$packages") installed"
    exit 0
fi

echo "Debian packages ($what): installing ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
        echo "install-packages: not root and no sudo; as root run:" \
            "apt-get update && apt-get install ${missing[*]}" >&2
        exit 1
    fi
    sudo=(sudo)
fi
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"

for package in "${missing[@]}"; do
    installed "$package" || {
        echo "install-packages: $package is still not installed" >&2
        exit 1
    }
done
echo "Debian packages ($what): installed ${missing[*]}"
