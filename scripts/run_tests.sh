#!/usr/bin/env bash
# Sets up, builds (with AddressSanitizer and UndefinedBehaviorSanitizer) and
# runs every test, against SQLite files, a throwaway PostgreSQL cluster and a
# throwaway MariaDB server.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

./scripts/setup.sh
cmake -S . -B build-test -DQEX_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-test -j "$(nproc)"
# The build an installation makes, with no GoogleTest, and its Debian
# package: the package tests read them.
QEX_TEST_PACKAGE_BUILD="$root/build-package"
./scripts/build_package.sh "$QEX_TEST_PACKAGE_BUILD" >/dev/null
export QEX_TEST_PACKAGE_BUILD QEX_REQUIRE_PACKAGE=1

pgdir=$(mktemp -d /tmp/qex-pg.XXXXXX)
mydir=$(mktemp -d /tmp/qex-my.XXXXXX)
trap '"$root/scripts/pg_cluster.sh" stop "$pgdir"; "$root/scripts/mariadb_cluster.sh" stop "$mydir"' EXIT
QEX_TEST_PG_CONN=$(./scripts/pg_cluster.sh start "$pgdir")
QEX_TEST_MARIADB_CONN=$(./scripts/mariadb_cluster.sh start "$mydir")
export QEX_TEST_PG_CONN QEX_TEST_MARIADB_CONN
export QEX_REQUIRE_PG=1 QEX_REQUIRE_MARIADB=1
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

(cd build-test && ctest --output-on-failure -j "$(nproc)" "$@")

# The whole suite also runs each fuzz target briefly on its corpus.
if [ "$#" -eq 0 ]; then
  ./scripts/run_fuzz.sh "${QEX_FUZZ_SECONDS:-5}"
fi
