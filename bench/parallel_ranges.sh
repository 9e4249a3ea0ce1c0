#!/usr/bin/env bash
# N runs of QEXU001 at once, each loading its own range of one work file
# (FirstRecord to LastRecord, each with its own reject file), into one
# table of a throwaway PostgreSQL and of a throwaway MariaDB, against one
# psql \copy and one LOAD DATA LOCAL INFILE of the same rows.
#
#   bench/parallel_ranges.sh [ROWS] [NS]
#
# ROWS (default 2000000) records of a warehouse-shaped table (integer key,
# two varchar(30), a numeric(12,2), a date, an integer NULL in one row of
# ten); NS (default "1 2 4 8") the numbers of runs. The runs load under
# InsertOnly with CommitInterval=${COMMIT_INTERVAL:-10000}, on the
# connection strings as the servers' scripts print them (MariaDB's with
# OPTION=2, as bench/run_bench.sh), the ranges cut from the work file's
# count of records as docs/qexu001.md tells an operator to. Prints one line per
# database and N: rows/s (first start to last end), the ratio to the single
# peer, the CPU seconds of the clients (all N) and of the server (and the
# cores they kept busy on average), the machine's load average at the
# start and its idle CPU share during the run (the machine is shared), what
# the server's working sessions were doing,
# sampled ten times a second (PostgreSQL: pg_stat_activity's wait events,
# "CPU" for an active session without one, "idle in transaction" between a
# client's statements; MariaDB: the process list's states), and the
# server's counters of what held writers up (PostgreSQL: WAL written and
# writes for want of a WAL buffer; InnoDB: waits for a free page, for the
# redo log, for row locks, and the pages flushed).
# MARIADB_MEMORY=1G (bytes, or with K, M or G) sets the MariaDB server's
# buffer pool and redo log to that size for every line (the throwaway
# server keeps 32M and 8M), to see what a server's own sizes change.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
rows=${1:-2000000}
ns=${2:-"1 2 4 8"}
interval=${COMMIT_INTERVAL:-10000}

./scripts/setup.sh >/dev/null
command -v /usr/bin/time >/dev/null || { echo "bench: /usr/bin/time is missing (apt-get install time)" >&2; exit 1; }
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQEX_BUILD_TESTS=OFF >/dev/null
cmake --build build-bench -j 6 >/dev/null
bin=$root/build-bench/bin

work=$(mktemp -d /tmp/qex-ranges.XXXXXX)
chmod 755 "$work"
pgdir="$work/pg"
mydir="$work/my"
sampler=
trap '[ -z "$sampler" ] || kill "$sampler" 2>/dev/null; "$root/scripts/pg_cluster.sh" stop "$pgdir";
  "$root/scripts/mariadb_cluster.sh" stop "$mydir"; rm -rf "$work"' EXIT
pg=$("$root/scripts/pg_cluster.sh" start "$pgdir")
mkdir -p "$mydir"
my="$("$root/scripts/mariadb_cluster.sh" start "$mydir")OPTION=2;"
export MYSQL_PWD PGPASSWORD
MYSQL_PWD=$(sed -E 's/.*PWD=([^;]*);.*/\1/' <<<"$my")
myport=$(sed -E 's/.*Port=([0-9]+);.*/\1/' <<<"$my")
mariadb_cmd=(mariadb -h 127.0.0.1 -P "$myport" -u qex --local-infile=1 qex)
PGPASSWORD=$(sed -E 's/.*PWD=([^;]*);.*/\1/' <<<"$pg")
pgport=$(sed -E 's/.*Port=([0-9]+);.*/\1/' <<<"$pg")
psql_cmd=(psql -q -X -h 127.0.0.1 -p "$pgport" -U qex -d postgres -v ON_ERROR_STOP=1)

columns="pk_id integer NOT NULL PRIMARY KEY, name1 varchar(30), name2 varchar(30), amount numeric(12,2), day date, maybe integer"
"${psql_cmd[@]}" -c "CREATE TABLE t ($columns); CREATE TABLE t_load ($columns);
  INSERT INTO t SELECT i, 'name ' || i, 'second name ' || (i % 977), (i % 100000) / 100.0 - 500,
    DATE '2000-01-01' + (i % 9000), CASE WHEN i % 10 = 0 THEN NULL ELSE i % 1000 END
  FROM generate_series(1, $rows) AS i; ANALYZE t;"
"${mariadb_cmd[@]}" -e "CREATE TABLE t_load ($columns)"
if [ -n "${MARIADB_MEMORY:-}" ]; then
  bytes=$(numfmt --from=iec "$MARIADB_MEMORY")
  "${mariadb_cmd[@]}" -e "SET GLOBAL innodb_buffer_pool_size = $bytes; SET GLOBAL innodb_log_file_size = $bytes"
fi
file=$work/t.work
"$bin/QEXU001" "DBConnectionInParameter=$pg" InTableName=t SourceDatabase=MSACCESS "WorkFileName=$file" \
  DataMovementOption=Unload 2>/dev/null
# The peers' files of the same rows: '~'-separated for psql, PostgreSQL's
# text form (tabs, \N for NULL) for LOAD DATA.
"${psql_cmd[@]}" -c "\\copy t to '$work/t.psql' with (delimiter '~')"
"${psql_cmd[@]}" -c "\\copy t to '$work/t.infile'"
# The operator's count: every line of the work file but its header.
count=$(($(wc -l <"$file") - 1))
[ "$count" -eq "$rows" ] || { echo "bench: the work file holds $count records, not $rows" >&2; exit 1; }

ticks=$(getconf CLK_TCK)
# CPU seconds of the server: PostgreSQL's ended backends (the postmaster's
# children times), MariaDB's server process (all its threads).
server_cpu() {
  if [ "$1" = mariadb ]; then
    awk -v t="$ticks" '{ printf "%.2f\n", ($14 + $15) / t }' "/proc/$(cat "$mydir/server.pid")/stat"
  else
    awk -v t="$ticks" '{ printf "%.2f\n", ($16 + $17) / t }' "/proc/$(head -n 1 "$pgdir/data/postmaster.pid")/stat"
  fi
}

# What the sessions of the load are doing, one line per session and sample.
sample() {
  while :; do
    if [ "$1" = mariadb ]; then
      "${mariadb_cmd[@]}" -N -B -e "SELECT IF(command = 'Sleep', 'Sleep (waiting for the client)', COALESCE(NULLIF(state, ''), command))
        FROM information_schema.processlist WHERE id <> connection_id() AND user = 'qex'" 2>/dev/null || true
    else
      "${psql_cmd[@]}" -At -c "SELECT CASE WHEN state = 'active' THEN coalesce(wait_event_type || ':' || wait_event, 'CPU')
        ELSE state || coalesce(' (' || wait_event || ')', '') END
        FROM pg_stat_activity WHERE backend_type = 'client backend' AND pid <> pg_backend_pid() AND state <> 'idle'" \
        2>/dev/null || true
    fi
    sleep 0.1
  done
}

# The three most frequent states of the samples, with their shares.
top_waits() {
  sort "$1" | uniq -c | sort -rn | awk '{ n[NR] = $1; $1 = ""; w[NR] = substr($0, 2); total += n[NR] }
    END { for (i = 1; i <= NR && i <= 3; ++i) printf "%s%s %d%%", (i > 1 ? ", " : ""), w[i], 100 * n[i] / total }'
}

# The machine's CPU ticks: "idle total" (idle and I/O wait of all cores),
# to tell how much CPU the shared machine had to spare.
machine_ticks() { awk '$1 == "cpu" { t = 0; for (i = 2; i <= NF; ++i) t += $i; print $5 + $6, t }' /proc/stat; }

# The server's counters of what held writers up, "name value" lines:
# PostgreSQL's WAL (bytes, writes for want of a free WAL buffer), InnoDB's
# waits for a free page and for the redo log, its row lock waits.
counters() {
  if [ "$1" = mariadb ]; then
    "${mariadb_cmd[@]}" -N -B -e "SHOW GLOBAL STATUS WHERE Variable_name IN ('Innodb_buffer_pool_wait_free',
      'Innodb_log_waits', 'Innodb_row_lock_waits', 'Innodb_buffer_pool_pages_flushed')" | tr '\t' ' '
  else
    "${psql_cmd[@]}" -At -F ' ' -c "SELECT 'wal_MB', wal_bytes / 1048576 FROM pg_stat_wal UNION ALL
      SELECT 'wal_buffers_full', wal_buffers_full FROM pg_stat_wal"
  fi
}

empty() {  # $1 postgres | mariadb
  if [ "$1" = mariadb ]; then
    "${mariadb_cmd[@]}" -e "TRUNCATE t_load"
  else
    "${psql_cmd[@]}" -c "TRUNCATE t_load" -c "CHECKPOINT"
  fi
}

loaded() {  # $1 postgres | mariadb: the rows in t_load
  if [ "$1" = mariadb ]; then
    "${mariadb_cmd[@]}" -N -B -e "SELECT count(*) FROM t_load"
  else
    "${psql_cmd[@]}" -At -c "SELECT count(*) FROM t_load"
  fi
}

# Runs a measurement: $1 database, $2 label, then a command that starts the
# clients and waits for them, leaving "user system" lines in $work/cpu.*.
# Prints "seconds client_cpu server_cpu load waits".
measure() {
  local db=$1
  shift
  empty "$db" >/dev/null
  rm -f "$work"/cpu.* "$work/waits"
  local load before after start end
  load=$(cut -d ' ' -f 1 /proc/loadavg)
  sample "$db" >"$work/waits" &
  sampler=$!
  counters "$db" >"$work/counters.before"
  local ticks_before ticks_after
  ticks_before=$(machine_ticks)
  before=$(server_cpu "$db")
  start=$(date +%s.%N)
  "$@"
  end=$(date +%s.%N)
  ticks_after=$(machine_ticks)
  kill "$sampler"
  wait "$sampler" 2>/dev/null || true
  sampler=
  # A backend's time counts once it is reaped.
  sleep 0.5
  after=$(server_cpu "$db")
  counters "$db" >"$work/counters.after"
  local got
  got=$(loaded "$db")
  [ "$got" -eq "$rows" ] || { echo "bench: $db holds $got rows after $*" >&2; exit 1; }
  printf '%s %s %s %s %s|%s|%s\n' "$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }')" \
    "$(cat "$work"/cpu.* | awk '{ c += $1 + $2 } END { printf "%.2f", c }')" \
    "$(awk -v b="$before" -v a="$after" 'BEGIN { printf "%.2f", a - b }')" "$load" \
    "$(awk -v b="$ticks_before" -v a="$ticks_after" 'BEGIN { split(b, x, " "); split(a, y, " ");
      printf "%.0f", 100 * (y[1] - x[1]) / (y[2] - x[2]) }')" "$(top_waits "$work/waits")" \
    "$(awk 'NR == FNR { b[$1] = $2; next } { printf "%s%s %d", (FNR > 1 ? ", " : ""), $1, $2 - b[$1] }' \
      "$work/counters.before" "$work/counters.after")"
}

timed() {  # $1 name of the cpu file, then the command
  local name=$1
  shift
  /usr/bin/time -f "%U %S" -o "$work/cpu.$name" "$@" >"$work/out.$name" 2>"$work/err.$name" ||
    { echo "bench: failed: $*" >&2; tail -n 5 "$work/err.$name" >&2; return 1; }
}

peer_postgres() { timed peer "${psql_cmd[@]}" -c "\\copy t_load from '$work/t.psql' with (delimiter '~')"; }
peer_mariadb() { timed peer "${mariadb_cmd[@]}" -e "LOAD DATA LOCAL INFILE '$work/t.infile' INTO TABLE t_load"; }

# N runs over N ranges of the work file at once: $1 connection string, $2 N.
ranges() {
  local connection=$1 n=$2 r pids=() failed=0
  for ((r = 0; r < n; ++r)); do
    timed "run$r" "$bin/QEXU001" "DBConnectionOutParameter=$connection" OutTableName=t_load TargetDatabase=MSACCESS \
      "WorkFileName=$file" DataMovementOption=Load InsertUpdateOption=InsertOnly "CommitInterval=$interval" \
      "FirstRecord=$((count * r / n + 1))" "LastRecord=$((count * (r + 1) / n))" "RejectFileName=$work/run$r.rej" &
    pids+=($!)
  done
  for r in "${pids[@]}"; do wait "$r" || failed=1; done
  return $failed
}

report() {  # label ours peer
  # The label through the environment: awk would read "\c" in a -v value as an escape.
  label="$1" awk -v o="$2" -v p="$3" -v n="$rows" 'BEGIN {
    label = ENVIRON["label"]; split(o, a, "|"); split(a[1], x, " "); split(p, b, "|"); split(b[1], y, " ");
    printf "%-24s %9.0f rows/s | ratio %5.2f | cpu client %6.2f s, server %6.2f s, %4.1f cores | load %5s, idle %3s%% | %s | %s\n",
      label, n / x[1], y[1] / x[1], x[2], x[3], (x[2] + x[3]) / x[1], x[4], x[5], a[2], a[3] }'
}

echo "rows: $rows, CommitInterval=$interval, $(nproc) cores, load average $(cut -d ' ' -f 1-3 /proc/loadavg)," \
  "MariaDB buffer pool and redo log: $("${mariadb_cmd[@]}" -N -B -e "SELECT concat(@@innodb_buffer_pool_size DIV 1048576,
    'M and ', @@innodb_log_file_size DIV 1048576, 'M')")"
for db in postgres mariadb; do
  if [ "$db" = mariadb ]; then connection=$my; peer_label="LOAD DATA LOCAL INFILE"; else connection=$pg; peer_label="psql \\copy from"; fi
  peer=$(measure "$db" "peer_$db")
  report "$peer_label" "$peer" "$peer"
  for n in $ns; do
    ours=$(measure "$db" ranges "$connection" "$n")
    report "QEXU001 $db N=$n" "$ours" "$peer"
  done
done
