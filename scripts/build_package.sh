#!/usr/bin/env bash
# Builds the Debian package as an installation builds it: a plain Release
# build (no GoogleTest needed: it is made unfindable here, so that a build
# that reached for it would fail) for the prefix /usr, whose connection
# profile is /etc/qex/qexu004.profile, then cpack. Prints the package's path.
#   build_package.sh [BUILD_DIR]    (build-pkg by default)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-pkg}

cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >/dev/null
cmake --build "$dir" -j "$(nproc)" >/dev/null
(cd "$dir" && cpack -G DEB >cpack.log 2>&1) || { cat "$dir/cpack.log" >&2; exit 1; }
ls "$(cd "$dir" && pwd)"/qex-warehouse-toolkit_*.deb
