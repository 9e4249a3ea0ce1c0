#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the tests, on a free loopback port.
#   pg_cluster.sh start DIR   initialises and starts a cluster under DIR and
#                             prints the ODBC connection string of its superuser
#   pg_cluster.sh stop DIR    stops it and removes DIR
#   pg_cluster.sh halt DIR    stops it at once (immediate shutdown, as in a
#                             crash) and keeps its files
#   pg_cluster.sh resume DIR  starts a halted cluster again on its port
# The server cannot run as root: as root it runs as the postgres user.
set -euo pipefail

action=$1
dir=$2
bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -x "$bindir/initdb" ] || { echo "pg_cluster: PostgreSQL server binaries not found" >&2; exit 1; }

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

. "$(dirname "$0")/free_port.sh"

start_server() {
  as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
    -o "-p $1 -k $dir -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=200" start >/dev/null
}

case "$action" in
  start)
    mkdir -p "$dir"
    chmod 700 "$dir"
    [ "$(id -u)" -eq 0 ] && chown postgres: "$dir"
    password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
    printf '%s\n' "$password" > "$dir/pwfile"
    [ "$(id -u)" -eq 0 ] && chown postgres: "$dir/pwfile"
    as_owner "$bindir/initdb" -D "$dir/data" -U qex --auth=scram-sha-256 --pwfile="$dir/pwfile" \
      -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
    rm -f "$dir/pwfile"
    start_on_free_port start_server || { cat "$dir/server.log" >&2; exit 1; }
    printf '%s\n' "$port" > "$dir/port"
    printf 'Driver=PostgreSQL ANSI;Server=127.0.0.1;Port=%s;Database=postgres;UID=qex;PWD=%s;\n' "$port" "$password"
    ;;
  stop)
    if [ -d "$dir/data" ]; then as_owner "$bindir/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true; fi
    rm -rf "$dir"
    ;;
  halt)
    as_owner "$bindir/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null
    ;;
  resume)
    start_server "$(cat "$dir/port")" || { cat "$dir/server.log" >&2; exit 1; }
    ;;
  *)
    echo "usage: pg_cluster.sh start|stop|halt|resume DIR" >&2
    exit 2
    ;;
esac
