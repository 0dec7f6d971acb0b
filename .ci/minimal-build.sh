#!/usr/bin/env bash
# Shows that lido configures, builds and passes its tests with only the compiler, CMake, Ninja and
# GoogleTest: the minimal workflow preset (lido-plot, lido-check, lido-run, lido-study and the
# Python module off) runs from a clean build folder in a mount namespace where the headers, CMake
# packages, pkg-config files and link libraries of GDAL, cairo, librsvg, Python, pybind11, zlib,
# yaml-cpp and netCDF are hidden and pkg-config fails; then no link line of the build names any
# of them, and lido is the only program built.
#   .ci/minimal-build.sh             (root, or a kernel that allows user namespaces)
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${LIDO_MINIMAL_EMPTY:-}" ]; then
    namespace=()
    if [ "$(id -u)" -eq 0 ] && unshare --mount true 2>/dev/null; then
        namespace=(unshare --mount --propagation private)
    elif unshare --map-root-user --mount true 2>/dev/null; then
        namespace=(unshare --map-root-user --mount --propagation private)
    else
        echo "minimal-build: no mount namespace (unshare refused): the packages cannot be" \
            "hidden" >&2
        exit 1
    fi
    # An empty folder and a failing pkg-config to mount over what is hidden.
    empty="$(mktemp -d)"
    trap 'rm -rf "$empty"' EXIT
    mkdir "$empty/folder"
    printf '#!/bin/sh\necho "pkg-config is hidden" >&2\nexit 1\n' >"$empty/pkg-config"
    chmod +x "$empty/pkg-config"
    status=0
    LIDO_MINIMAL_EMPTY="$empty" "${namespace[@]}" "$0" "$@" || status=$?
    exit $status
fi

# Inside the namespace: what the tools need and lido must not.
hidden_folders=(
    /usr/include/gdal /usr/lib/x86_64-linux-gnu/cmake/gdal
    /usr/include/cairo /usr/include/librsvg-2.0
    /usr/include/pybind11 /usr/lib/cmake/pybind11 /usr/share/cmake/pybind11
    "/usr/include/python3.*"
    /usr/include/yaml-cpp /usr/lib/x86_64-linux-gnu/cmake/yaml-cpp
    /usr/lib/x86_64-linux-gnu/cmake/netCDF
    /usr/lib/x86_64-linux-gnu/pkgconfig /usr/lib/pkgconfig /usr/share/pkgconfig
)
# Headers in shared folders. (The libraries' link names are symbolic links, which a mount would
# follow to the shared library itself: the link lines are checked instead.)
hidden_files=(/usr/include/zlib.h "/usr/include/netcdf*.h")
empty="$LIDO_MINIMAL_EMPTY"
shown=()
for pattern in "${hidden_folders[@]}"; do
    for path in $pattern; do
        [ -d "$path" ] || continue
        mount --bind "$empty/folder" "$path"
        shown+=("$path/")
    done
done
for pattern in "${hidden_files[@]}"; do
    for path in $pattern; do
        [ -f "$path" ] && [ ! -L "$path" ] || continue
        mount --bind /dev/null "$path"
        shown+=("$path")
    done
done
for path in /usr/bin/pkg-config /usr/bin/pkgconf /usr/bin/x86_64-linux-gnu-pkg-config; do
    [ -e "$path" ] || continue
    mount --bind "$empty/pkg-config" "$(realpath "$path")"
    shown+=("$path (fails)")
done
echo "minimal-build: hidden: ${shown[*]}"
if pkg-config --exists cairo 2>/dev/null || [ -e /usr/include/gdal/gdal.h ] ||
    [ -e /usr/include/yaml-cpp/yaml.h ] || [ -s /usr/include/netcdf.h ]; then
    echo "minimal-build: the packages are still visible" >&2
    exit 1
fi

rm -rf build/minimal
cmake --workflow --preset minimal
# Nothing of the tools was configured, and nothing links their libraries.
looked='^(LIDO_PYTHON|GDAL_DIR|pybind11_DIR|ZLIB_INCLUDE_DIR|PKG_CONFIG_EXECUTABLE|yaml-cpp_DIR|LIDO_NETCDF)'
if grep -Eq "$looked" build/minimal/CMakeCache.txt; then
    echo "minimal-build: the cache looked for a tool's package:" >&2
    grep -E "$looked" build/minimal/CMakeCache.txt >&2
    exit 1
fi
links="$(ninja -C build/minimal -t commands | grep -E ' -o [^ ]+ ' | grep -Ev ' -c ' || true)"
if grep -Eiq 'gdal|cairo|rsvg|python|pybind|yaml|netcdf|-lz( |$)|libz\.' <<<"$links"; then
    echo "minimal-build: a link line names a tool's library" >&2
    exit 1
fi
programs="$(find build/minimal -maxdepth 2 -type f -perm -u+x \( -name lido -o -name 'lido-*' \) \
    -printf '%f ')"
if [ "$programs" != "lido " ]; then
    echo "minimal-build: programs other than lido were built: $programs" >&2
    exit 1
fi
echo "minimal-build: lido alone built and tested; programs: $programs"
