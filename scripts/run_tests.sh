#!/usr/bin/env bash
# Sets up, builds (with AddressSanitizer and UndefinedBehaviorSanitizer) and
# runs every test, against SQLite files, a throwaway PostgreSQL cluster, a
# throwaway MariaDB server and a throwaway three-node MariaDB Galera cluster.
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
galeradir=$(mktemp -d /tmp/qex-galera.XXXXXX)
trap '"$root/scripts/pg_cluster.sh" stop "$pgdir"; "$root/scripts/mariadb_cluster.sh" stop "$mydir";
      "$root/scripts/galera_cluster.sh" stop "$galeradir"' EXIT
QEX_TEST_PG_CONN=$(./scripts/pg_cluster.sh start "$pgdir")
QEX_TEST_MARIADB_CONN=$(./scripts/mariadb_cluster.sh start "$mydir")
# The Galera cases skip, saying why, where the cluster cannot start.
QEX_TEST_GALERA_CONN=$(./scripts/galera_cluster.sh start "$galeradir") ||
  { echo "run_tests: the Galera cluster did not start; its cases skip" >&2; QEX_TEST_GALERA_CONN=""; }
export QEX_TEST_PG_CONN QEX_TEST_MARIADB_CONN QEX_TEST_GALERA_CONN
export QEX_REQUIRE_PG=1 QEX_REQUIRE_MARIADB=1
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

(cd build-test && ctest --output-on-failure -j "$(nproc)" "$@")

# The whole suite also runs each fuzz target briefly on its corpus.
if [ "$#" -eq 0 ]; then
  ./scripts/run_fuzz.sh "${QEX_FUZZ_SECONDS:-5}"
fi
