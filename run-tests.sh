#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need (only those missing, through
# apt-get: see .ci/packages.txt), then builds everything and runs every test, as many tests at
# once as the machine has cores.
set -euo pipefail
cd "$(dirname "$0")"
.ci/install-packages.sh build test
export CTEST_PARALLEL_LEVEL="${CTEST_PARALLEL_LEVEL:-$(nproc)}"
cmake --workflow --preset default
