#!/usr/bin/env bash
# A throwaway MariaDB server for the tests, on a free loopback port.
#   mariadb_cluster.sh start DIR   initialises and starts a server under DIR and
#                                  prints the ODBC connection string of its
#                                  user (all privileges, random password)
#   mariadb_cluster.sh stop DIR    stops it and removes DIR
#   mariadb_cluster.sh halt DIR    kills it at once (as in a crash), keeps its files
#   mariadb_cluster.sh resume DIR  starts a halted server again on its port
# Every option is on the command line (--no-defaults): no option file, no
# system service and nothing under /etc/mysql is read or touched. The server
# cannot run as root: as root it runs as the mysql user, which must be able to
# reach DIR. root itself can only log in as the server's root over its socket.
set -euo pipefail

action=${1:-}
dir=${2:-}
[ -n "$dir" ] || { echo "usage: mariadb_cluster.sh start|stop|halt|resume DIR" >&2; exit 2; }
server=$(command -v mariadbd || echo /usr/sbin/mariadbd)
[ -x "$server" ] || { echo "mariadb_cluster: mariadbd not found" >&2; exit 1; }

owner=$(id -un)
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u mysql -- "$@"; else "$@"; fi
}

. "$(dirname "$0")/free_port.sh"

# Small and not synced to disk (the data is thrown away with DIR), but a
# committed transaction survives a killed server.
common_options=(
  --no-defaults --datadir="$dir/data" --tmpdir="$dir/tmp" --skip-name-resolve
  --innodb-buffer-pool-size=32M --innodb-log-file-size=8M --innodb-doublewrite=0
  --innodb-flush-log-at-trx-commit=2 --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci
)

# Starts the server on the port and waits until it answers (or has died).
start_server() {
  local logged=0
  [ -f "$dir/server.log" ] && logged=$(wc -l <"$dir/server.log")
  as_owner "$server" "${common_options[@]}" --port="$1" --bind-address=127.0.0.1 \
    --socket="$dir/server.sock" --pid-file="$dir/server.pid" --log-error="$dir/server.log" \
    --max-connections=500 --local-infile=1 --secure-file-priv="$dir/tmp" </dev/null >/dev/null 2>&1 &
  local launcher=$!
  for _ in $(seq 1 600); do
    if tail -n +"$((logged + 1))" "$dir/server.log" 2>/dev/null | grep -q 'ready for connections'; then
      return 0
    fi
    kill -0 "$launcher" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}

# Waits until the server's process has gone.
kill_server() {
  [ -s "$dir/server.pid" ] || return 0
  local pid
  pid=$(cat "$dir/server.pid")
  kill -"$1" "$pid" 2>/dev/null || true
  for _ in $(seq 1 600); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  rm -f "$dir/server.pid"
}
kill_server_hard() { kill_server KILL; }

case "$action" in
  start)
    mkdir -p "$dir/tmp"
    chmod 700 "$dir" "$dir/tmp"
    if [ "$(id -u)" -eq 0 ]; then
      chown -R mysql: "$dir"
      runuser -u mysql -- test -w "$dir" ||
        { echo "mariadb_cluster: the mysql user cannot reach $dir (give it a TMPDIR it can enter)" >&2; exit 1; }
    fi
    user=qex
    password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
    # The bootstrap runs without grant tables until FLUSH PRIVILEGES loads them.
    umask 077
    cat >"$dir/init.sql" <<EOF
FLUSH PRIVILEGES;
CREATE DATABASE qex CHARACTER SET utf8mb4;
CREATE USER '$user'@'127.0.0.1' IDENTIFIED BY '$password';
GRANT ALL PRIVILEGES ON *.* TO '$user'@'127.0.0.1' WITH GRANT OPTION;
EOF
    [ "$(id -u)" -eq 0 ] && chown mysql: "$dir/init.sql"
    install_options=(--user="$owner")
    [ "$(id -u)" -eq 0 ] && install_options=(--user=mysql --auth-root-socket-user=root)
    mariadb-install-db "${common_options[@]}" "${install_options[@]}" --skip-test-db \
      --extra-file="$dir/init.sql" >"$dir/install.log" 2>&1 ||
      { rm -f "$dir/init.sql"; cat "$dir/install.log" >&2; exit 1; }
    rm -f "$dir/init.sql"
    start_on_free_port start_server kill_server_hard || { cat "$dir/server.log" >&2; exit 1; }
    printf '%s\n' "$port" >"$dir/port"
    printf 'Driver=MariaDB Unicode;Server=127.0.0.1;Port=%s;Database=qex;UID=%s;PWD=%s;CHARSET=utf8mb4;\n' \
      "$port" "$user" "$password"
    ;;
  stop)
    if [ -d "$dir" ]; then
      kill_server KILL
      rm -rf "$dir"
    fi
    ;;
  halt)
    kill_server KILL
    ;;
  resume)
    start_server "$(cat "$dir/port")" || { cat "$dir/server.log" >&2; exit 1; }
    ;;
  *)
    echo "usage: mariadb_cluster.sh start|stop|halt|resume DIR" >&2
    exit 2
    ;;
esac
