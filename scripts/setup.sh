#!/usr/bin/env bash
# Installs what the toolkit needs to build and test, when it is missing.
# Safe to run again: packages already present are left alone.
set -euo pipefail

packages=(
  build-essential cmake pkg-config time
  dpkg-dev file lintian man-db
  unixodbc unixodbc-dev odbcinst
  libsqliteodbc sqlite3 libsqlite3-dev
  postgresql postgresql-client odbc-postgresql libpq-dev
  mariadb-server mariadb-client odbc-mariadb libmariadb-dev
  galera-4 rsync
  googletest libgtest-dev
  clang libclang-rt-14-dev
  time
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  echo "setup: installing ${missing[*]}"
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
