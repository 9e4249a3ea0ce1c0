#!/usr/bin/env bash
# A nightly batch on the embedded SQLite default: sets up, builds, creates a
# small warehouse under demo-run/ and runs the steps of scripts/demo.d/ in order.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh
cmake -S . -B build -DQEX_BUILD_TESTS=OFF >/dev/null
cmake --build build -j "$(nproc)" >/dev/null

export DEMO_DIR="$PWD/demo-run"
export BIN="$PWD/build/bin"
rm -rf "$DEMO_DIR"
mkdir -p "$DEMO_DIR"
export WAREHOUSE="$DEMO_DIR/warehouse.db"
export DW="Driver=SQLite3;Database=$WAREHOUSE;"
export SQL_SCRIPTS="$PWD/share/sql/sqlite"

# Runs one program, shows its command line, messages and exit status.
run() {
  echo "\$ $(basename "$1") ${*:2}"
  set +e
  "$@"
  local status=$?
  set -e
  echo "exit status $status"
  echo
}
export -f run

for step in scripts/demo.d/*.sh; do
  echo "=== $(basename "$step" .sh)"
  bash "$step"
done
