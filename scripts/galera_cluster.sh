#!/usr/bin/env bash
# A throwaway three-node MariaDB Galera cluster for the tests, on loopback.
#   galera_cluster.sh start DIR            initialises and starts three nodes under
#                                          DIR/node1..3 and prints the ODBC connection
#                                          string of each node, one a line, node 1 first
#                                          (one user on all: all privileges, random password)
#   galera_cluster.sh stop DIR             stops every node and removes DIR
#   galera_cluster.sh kill-node DIR N      kills node N at once (as in a crash)
#   galera_cluster.sh restart-node DIR N   starts node N again on its ports; it
#                                          rejoins and takes what it missed
# As mariadb_cluster.sh: every option on the command line (--no-defaults), the
# server as the mysql user when run as root. The nodes replicate through the
# galera-4 provider; a joining node takes its state over rsync.
set -euo pipefail

action=${1:-}
dir=${2:-}
usage="usage: galera_cluster.sh start|stop DIR | kill-node|restart-node DIR N"
[ -n "$dir" ] || { echo "$usage" >&2; exit 2; }
dir=$(realpath -m "$dir")  # the server changes to its data directory
server=$(command -v mariadbd || echo /usr/sbin/mariadbd)
[ -x "$server" ] || { echo "galera_cluster: mariadbd not found" >&2; exit 1; }
provider=""
for candidate in /usr/lib/galera/libgalera_smm.so /usr/lib/libgalera_smm.so /usr/lib64/galera-4/libgalera_smm.so; do
  [ -f "$candidate" ] && provider=$candidate && break
done
[ -n "$provider" ] || { echo "galera_cluster: libgalera_smm.so (galera-4) not found" >&2; exit 1; }
command -v rsync >/dev/null || { echo "galera_cluster: rsync not found (a joining node's state transfer)" >&2; exit 1; }

owner=$(id -un)
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u mysql -- "$@"; else "$@"; fi
}

. "$(dirname "$0")/free_port.sh"

# The node's four ports (SQL, replication, incremental and full state
# transfer), chosen once at the start and kept in DIR/nodeN/ports.
node_ports() { read -r sql_port group_port ist_port sst_port <"$dir/node$1/ports"; }

# Below the kernel's range of ports for outgoing connections, which may
# hold a port that no server listens on.
free_ports() {
  local chosen=() p low
  low=$(cut -f1 /proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || echo 32768)
  while [ "${#chosen[@]}" -lt 4 ]; do
    p=$((10000 + RANDOM % (low - 10000)))
    port_is_free "$p" && [[ " ${chosen[*]} " != *" $p "* ]] && chosen+=("$p")
  done
  echo "${chosen[@]}"
}

# The replication addresses of all three nodes.
cluster_address() {
  local list="" n
  for n in 1 2 3; do
    read -r _ gp _ _ <"$dir/node$n/ports"
    list="$list${list:+,}127.0.0.1:$gp"
  done
  echo "gcomm://$list"
}

# Starts node N (with 'new' as the first of a new cluster) and waits until it
# is synced with the others and answers (or has died).
start_node() {
  local n=$1 new=${2:-} node="$dir/node$1" logged=0
  node_ports "$n"
  [ -f "$node/server.log" ] && logged=$(wc -l <"$node/server.log")
  local address
  address=$(cluster_address)
  [ "$new" = new ] && address="gcomm://"
  as_owner "$server" --no-defaults --datadir="$node/data" --tmpdir="$node/tmp" --skip-name-resolve \
    --innodb-buffer-pool-size=32M --innodb-log-file-size=8M --innodb-doublewrite=0 \
    --innodb-flush-log-at-trx-commit=2 --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci \
    --port="$sql_port" --bind-address=127.0.0.1 --socket="$node/server.sock" --pid-file="$node/server.pid" \
    --log-error="$node/server.log" --max-connections=200 --local-infile=1 --secure-file-priv="$node/tmp" \
    --binlog-format=ROW --default-storage-engine=InnoDB --innodb-autoinc-lock-mode=2 \
    --wsrep-on=ON --wsrep-provider="$provider" --wsrep-cluster-name=qex --wsrep-node-name="node$n" \
    --wsrep-cluster-address="$address" --wsrep-node-address=127.0.0.1:"$group_port" \
    --wsrep-provider-options="gmcast.listen_addr=tcp://127.0.0.1:$group_port;ist.recv_addr=127.0.0.1:$ist_port;gcache.size=64M;evs.suspect_timeout=PT3S;evs.inactive_timeout=PT6S;evs.install_timeout=PT5S" \
    --wsrep-sst-method=rsync --wsrep-sst-receive-address=127.0.0.1:"$sst_port" \
    </dev/null >/dev/null 2>&1 &
  local launcher=$!
  for _ in $(seq 1 1200); do
    if tail -n +"$((logged + 1))" "$node/server.log" 2>/dev/null | grep -q 'ready for connections' &&
      tail -n +"$((logged + 1))" "$node/server.log" 2>/dev/null | grep -q 'Synchronized with group\|synced with group'; then
      return 0
    fi
    kill -0 "$launcher" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# Waits until node N's process has gone.
kill_node() {
  local pidfile="$dir/node$1/server.pid" pid
  [ -s "$pidfile" ] || return 0
  pid=$(cat "$pidfile")
  kill -"$2" "$pid" 2>/dev/null || true
  for _ in $(seq 1 600); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  rm -f "$pidfile"
}

node_number() {
  case "${1:-}" in 1 | 2 | 3) echo "$1" ;; *) echo "$usage" >&2; exit 2 ;; esac
}

case "$action" in
  start)
    mkdir -p "$dir"
    chmod 700 "$dir"
    user=qex
    password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
    for n in 1 2 3; do
      mkdir -p "$dir/node$n/tmp" "$dir/node$n/data"
      free_ports >"$dir/node$n/ports"
    done
    if [ "$(id -u)" -eq 0 ]; then
      chown -R mysql: "$dir"
      runuser -u mysql -- test -w "$dir" ||
        { echo "galera_cluster: the mysql user cannot reach $dir (give it a TMPDIR it can enter)" >&2; exit 1; }
    fi
    umask 077
    cat >"$dir/init.sql" <<SQL
FLUSH PRIVILEGES;
CREATE DATABASE qex CHARACTER SET utf8mb4;
CREATE USER '$user'@'127.0.0.1' IDENTIFIED BY '$password';
GRANT ALL PRIVILEGES ON *.* TO '$user'@'127.0.0.1' WITH GRANT OPTION;
SQL
    [ "$(id -u)" -eq 0 ] && chown mysql: "$dir/init.sql"
    install_options=(--user="$owner")
    [ "$(id -u)" -eq 0 ] && install_options=(--user=mysql --auth-root-socket-user=root)
    # Only the first node is initialised: the others take its state when they join.
    mariadb-install-db --no-defaults --datadir="$dir/node1/data" --tmpdir="$dir/node1/tmp" \
      --innodb-log-file-size=8M "${install_options[@]}" --skip-test-db \
      --extra-file="$dir/init.sql" >"$dir/install.log" 2>&1 ||
      { rm -f "$dir/init.sql"; cat "$dir/install.log" >&2; exit 1; }
    rm -f "$dir/init.sql"
    # A port taken between its probe and the bind: the node tries others.
    for n in 1 2 3; do
      new=""
      [ "$n" -eq 1 ] && new=new
      for try in 1 2 3; do
        start_node "$n" $new && break
        kill_node "$n" KILL
        [ "$try" -eq 3 ] && { cat "$dir/node$n/server.log" >&2; exit 1; }
        free_ports >"$dir/node$n/ports"
        [ "$(id -u)" -eq 0 ] && chown mysql: "$dir/node$n/ports"
      done
    done
    for n in 1 2 3; do
      node_ports "$n"
      printf 'Driver=MariaDB Unicode;Server=127.0.0.1;Port=%s;Database=qex;UID=%s;PWD=%s;CHARSET=utf8mb4;\n' \
        "$sql_port" "$user" "$password"
    done
    ;;
  stop)
    if [ -d "$dir" ]; then
      for n in 3 2 1; do kill_node "$n" KILL; done
      rm -rf "$dir"
    fi
    ;;
  kill-node)
    kill_node "$(node_number "${3:-}")" KILL
    ;;
  restart-node)
    n=$(node_number "${3:-}")
    start_node "$n" || { tail -n 50 "$dir/node$n/server.log" >&2; exit 1; }
    ;;
  *)
    echo "$usage" >&2
    exit 2
    ;;
esac
