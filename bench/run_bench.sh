#!/usr/bin/env bash
# Puts the toolkit's programs side by side with the standard tools on the
# same warehouse-shaped table, in SQLite, in a throwaway PostgreSQL and in a
# throwaway MariaDB.
#
#   bench/run_bench.sh [ROWS] [SINGLE_ROWS] [RUNS]
#
# ROWS (default 1000000) rows for the unload, bulk-load and transfer
# measurements; SINGLE_ROWS (default 20000, at most ROWS) for the
# measurements that run one statement per commit, where the peers
# (isql, psql -f) run one INSERT per row too. Each figure is the median of
# RUNS (default 3) runs, timed with /usr/bin/time (elapsed, peak memory).
# Prints one line per measurement: ours, the peer's, and the ratio of rows/s;
# then, for each, the client's CPU seconds (user + system of the program)
# and the PostgreSQL server's (its backends', read from the postmaster's
# children times), which tell what limits a ratio. Where QEXU001 takes COPY
# on PostgreSQL, reads SQLite through libsqlite3 or MariaDB through
# libmariadb, its figure through ODBC (BulkPath=ODBC) is shown beside it.
# The upserts meet three shapes of output table: full (every key there),
# half (the first half of the keys there: old keys, then new ones) and
# interleaved (the odd keys there), against the peers that do the same work
# (psql: staging + UPDATE ... FROM + INSERT of the rest, INSERT ... ON
# CONFLICT, MERGE; sqlite3: .import into staging + INSERT ... ON CONFLICT).
# The bulk loads and the transfer run with CommitInterval=${COMMIT_INTERVAL:-10000};
# the unloads stream (UseDeclareFetch=1 on PostgreSQL, StepAPI=1 on SQLite), and
# the bulk loads into PostgreSQL use UseDeclareFetch=1 too (as QEXU001 does by default
# for large output tables). MariaDB connections set OPTION=2 (found rows), which
# saves the programs their second login.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
rows=${1:-1000000}
single=${2:-20000}
runs=${3:-3}
[ "$single" -le "$rows" ] || single=$rows

./scripts/setup.sh >/dev/null
command -v /usr/bin/time >/dev/null || { echo "bench: /usr/bin/time is missing (apt-get install time)" >&2; exit 1; }
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQEX_BUILD_TESTS=OFF >/dev/null
cmake --build build-bench -j "$(nproc)" >/dev/null
bin=$root/build-bench/bin

work=$(mktemp -d /tmp/qex-bench.XXXXXX)
# The driver's floor for the unload: a program that only fetches (and, given
# a file, also writes the work file's bytes).
c++ -O2 -o "$work/fetch_floor" bench/fetch_floor.cpp $(pkg-config --cflags --libs odbc)
chmod 755 "$work"
pgdir="$work/pg"
mydir="$work/my"
trap '"$root/scripts/pg_cluster.sh" stop "$pgdir"; "$root/scripts/mariadb_cluster.sh" stop "$mydir"; rm -rf "$work"' EXIT
pg=$("$root/scripts/pg_cluster.sh" start "$pgdir")
mkdir -p "$mydir"
my="$("$root/scripts/mariadb_cluster.sh" start "$mydir")OPTION=2;"
export MYSQL_PWD
MYSQL_PWD=$(sed -E 's/.*PWD=([^;]*);.*/\1/' <<<"$my")
myport=$(sed -E 's/.*Port=([0-9]+);.*/\1/' <<<"$my")
mariadb_cmd=(mariadb -h 127.0.0.1 -P "$myport" -u qex --local-infile=1 qex)
port=$(sed -E 's/.*Port=([0-9]+);.*/\1/' <<<"$pg")
password=$(sed -E 's/.*PWD=([^;]*);.*/\1/' <<<"$pg")
export PGPASSWORD=$password
psql_cmd=(psql -q -X -h 127.0.0.1 -p "$port" -U qex -d postgres -v ON_ERROR_STOP=1)
# psqlODBC holds a whole result in memory unless it fetches through a cursor.
pg_big="${pg}UseDeclareFetch=1;Fetch=10000;"
sqlite_db=$work/bench.db
lite="Driver=SQLite3;Database=$sqlite_db;"
# The SQLite driver also holds a whole result unless it steps through it.
lite_big="${lite}StepAPI=1;"

columns="pk_id integer NOT NULL PRIMARY KEY, name1 varchar(30), name2 varchar(30), amount numeric(12,2), day date, maybe integer"

make_tables() {  # $1 rows
  "${psql_cmd[@]}" -c "DROP TABLE IF EXISTS t; DROP TABLE IF EXISTS t_load; CREATE TABLE t ($columns);
    INSERT INTO t SELECT i, 'name ' || i, 'second name ' || (i % 977), (i % 100000) / 100.0 - 500,
      DATE '2000-01-01' + (i % 9000), CASE WHEN i % 10 = 0 THEN NULL ELSE i % 1000 END
    FROM generate_series(1, $1) AS i; CREATE TABLE t_load ($columns); ANALYZE t;"
  rm -f "$sqlite_db"
  sqlite3 "$sqlite_db" "CREATE TABLE t ($columns); CREATE TABLE t_load ($columns);
    WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < $1)
    INSERT INTO t SELECT i, 'name ' || i, 'second name ' || (i % 977), (i % 100000) / 100.0 - 500,
      date('2000-01-01', '+' || (i % 9000) || ' days'), CASE WHEN i % 10 = 0 THEN NULL ELSE i % 1000 END FROM s;"
  "${mariadb_cmd[@]}" -e "DROP TABLE IF EXISTS t, t_load; CREATE TABLE t ($columns); CREATE TABLE t_load ($columns);
    INSERT INTO t SELECT seq, concat('name ', seq), concat('second name ', seq % 977), (seq % 100000) / 100.0 - 500,
      DATE '2000-01-01' + INTERVAL (seq % 9000) DAY, IF(seq % 10 = 0, NULL, seq % 1000) FROM seq_1_to_$1;
    ANALYZE TABLE t;" >/dev/null
}

empty_load_tables() {
  "${psql_cmd[@]}" -c "TRUNCATE t_load"
  sqlite3 "$sqlite_db" "DELETE FROM t_load"
  "${mariadb_cmd[@]}" -e "TRUNCATE t_load"
}

ticks=$(getconf CLK_TCK)
# CPU seconds of the server's processes that ended (the backends of the
# sessions), as the postmaster's children times count them; for the MariaDB
# lines (server=mariadb) the server process's own, all its threads.
server=postgres
server_cpu() {
  local pid
  if [ "$server" = mariadb ]; then
    awk -v t="$ticks" '{ printf "%.2f\n", ($14 + $15) / t }' "/proc/$(cat "$mydir/server.pid")/stat"
    return
  fi
  pid=$(head -n 1 "$pgdir/data/postmaster.pid")
  awk -v t="$ticks" '{ printf "%.2f\n", ($16 + $17) / t }' "/proc/$pid/stat"
}

# Median (by elapsed time) of the runs of a command, after its preparation:
# "seconds peak_kb client_cpu server_cpu". $1 preparation command (a
# function name or :), then the command.
measure() {
  local prepare=$1
  shift
  local results=()
  for _ in $(seq 1 "$runs"); do
    $prepare
    local before after
    before=$(server_cpu)
    /usr/bin/time -f "%e %M %U %S" -o "$work/time" bash -c '"$@"' bash "$@" >"$work/out" 2>"$work/err" || {
      echo "bench: failed: $*" >&2
      tail -n 5 "$work/err" >&2
      return 1
    }
    # A backend ends after its client: its time counts once it is reaped.
    sleep 0.5
    after=$(server_cpu)
    results+=("$(awk -v b="$before" -v a="$after" '{ printf "%s %s %.2f %.2f\n", $1, $2, $3 + $4, a - b }' "$work/time")")
  done
  printf '%s\n' "${results[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p"
}

report() {  # label rows ours peer peer_label
  local label=$1 n=$2 ours=$3 peer=$4 peer_label=$5
  # The labels through the environment: awk would read "\c" in a -v value as an escape.
  label="$label" pl="$peer_label" awk -v n="$n" -v o="$ours" -v p="$peer" 'BEGIN {
    label = ENVIRON["label"]; pl = ENVIRON["pl"];
    split(o, a, " "); split(p, b, " ");
    ra = (a[1] > 0) ? n / a[1] : 0; rb = (b[1] > 0) ? n / b[1] : 0;
    printf "%-44s %9.0f rows/s %7d KB | %-24s %9.0f rows/s %7d KB | ratio %5.2f | cpu %5.2f+%5.2f s vs %5.2f+%5.2f s\n",
      label, ra, a[2], pl, rb, b[2], (rb > 0) ? ra / rb : 0, a[3], a[4], b[3], b[4] }'
}

# The fastest of the measurements given ("seconds ...", each with the
# peer's name as its last field).
fastest() { printf '%s\n' "$@" | sort -n | head -n 1; }

qexu001() { "$bin/QEXU001" "$@" SourceDatabase=MSACCESS TargetDatabase=MSACCESS; }
export bin work pg lite sqlite_db my
export -f qexu001

echo "rows: $rows (single-statement measurements: $single), median of $runs runs"
make_tables "$rows"
file=$work/t.work

# Unload.
peer=$(measure : "${psql_cmd[@]}" -c "\\copy t to '$work/t.psql' with (delimiter '~')")
ours=$(measure : qexu001 "DBConnectionInParameter=$pg_big" InTableName=t "WorkFileName=$file" DataMovementOption=Unload)
report "QEXU001 Unload, PostgreSQL (COPY)" "$rows" "$ours" "$peer" "psql \\copy to"
ours=$(measure : qexu001 "DBConnectionInParameter=$pg_big" InTableName=t "WorkFileName=$file" DataMovementOption=Unload \
  BulkPath=ODBC)
report "QEXU001 Unload, PostgreSQL (ODBC)" "$rows" "$ours" "$peer" "psql \\copy to"
ours=$(measure : qexu001 "DBConnectionInParameter=$lite_big" InTableName=t "WorkFileName=$file" DataMovementOption=Unload)
peer=$(measure : sqlite3 "$sqlite_db" ".mode list" ".separator ~" ".output $work/t.sqlite" "select * from t")
report "QEXU001 Unload, SQLite" "$rows" "$ours" "$peer" "sqlite3 .mode list"
# The same through libsqlite3 without StepAPI, and through the driver (BulkPath=ODBC).
lite_ours=$(measure : qexu001 "DBConnectionInParameter=$lite" InTableName=t "WorkFileName=$file" DataMovementOption=Unload)
report "QEXU001 Unload, SQLite (no StepAPI)" "$rows" "$lite_ours" "$peer" "sqlite3 .mode list"
lite_ours=$(measure : qexu001 "DBConnectionInParameter=$lite_big" InTableName=t "WorkFileName=$file" DataMovementOption=Unload \
  BulkPath=ODBC)
report "QEXU001 Unload, SQLite (ODBC)" "$rows" "$lite_ours" "$peer" "sqlite3 .mode list"
floor=$(measure : "$work/fetch_floor" "$lite_big" t 1)
report "QEXU001 Unload, SQLite" "$rows" "$ours" "$floor" "driver floor (fetch only)"
# The floor that also writes the same work file (synced and renamed over the old one).
floor=$(measure : "$work/fetch_floor" "$lite_big" t 1 "$work/t.floor")
report "QEXU001 Unload, SQLite" "$rows" "$ours" "$floor" "floor + the same file"

# Bulk loads into an empty table, and the update path into a full one.
qexu001 "DBConnectionInParameter=$pg_big" InTableName=t "WorkFileName=$file" DataMovementOption=Unload 2>/dev/null
for policy in InsertOnly UpdateThenInsert; do
  peer=$(measure empty_load_tables "${psql_cmd[@]}" -c "\\copy t_load from '$work/t.psql' with (delimiter '~')")
  for path in COPY ODBC; do
    ours=$(measure empty_load_tables qexu001 "DBConnectionOutParameter=$pg_big" OutTableName=t_load "WorkFileName=$file" \
      DataMovementOption=Load "InsertUpdateOption=$policy" "CommitInterval=${COMMIT_INTERVAL:-10000}" "BulkPath=$path")
    report "QEXU001 Load $policy, PostgreSQL ($path)" "$rows" "$ours" "$peer" "psql \\copy from"
  done
  ours=$(measure empty_load_tables qexu001 "DBConnectionOutParameter=$lite" OutTableName=t_load "WorkFileName=$file" \
    DataMovementOption=Load "InsertUpdateOption=$policy" "CommitInterval=${COMMIT_INTERVAL:-10000}")
  peer=$(measure empty_load_tables sqlite3 "$sqlite_db" ".mode list" ".separator ~" ".import $work/t.sqlite t_load")
  report "QEXU001 Load $policy, SQLite" "$rows" "$ours" "$peer" "sqlite3 .import"
done
# Upserts into a table that holds keys of the file: all of them (full), the
# first half (half: old keys, then new ones), or the odd ones (interleaved).
# The rows there hold other values, which the load replaces.
upsert_where() {
  case $1 in
    full) echo "true" ;;
    half) echo "pk_id <= $((rows / 2))" ;;
    interleaved) echo "pk_id % 2 = 1" ;;
  esac
}
fill_shape() {
  local where
  where=$(upsert_where "$1")
  "${psql_cmd[@]}" -c "TRUNCATE t_load; INSERT INTO t_load SELECT pk_id, 'old', 'old', 0, NULL, NULL FROM t WHERE $where;
    ANALYZE t_load"
  sqlite3 "$sqlite_db" "DELETE FROM t_load; INSERT INTO t_load SELECT pk_id, 'old', 'old', 0, NULL, NULL FROM t WHERE $where"
}
fill_full() { fill_shape full; }
fill_half() { fill_shape half; }
fill_interleaved() { fill_shape interleaved; }
set_list="name1 = EXCLUDED.name1, name2 = EXCLUDED.name2, amount = EXCLUDED.amount, day = EXCLUDED.day, maybe = EXCLUDED.maybe"
staging="CREATE TEMP TABLE s (LIKE t_load);
\\copy s from '$work/t.psql' with (delimiter '~')"
printf '%s\n' "$staging" "UPDATE t_load AS q SET name1 = s.name1, name2 = s.name2, amount = s.amount, day = s.day,
  maybe = s.maybe FROM s WHERE q.pk_id = s.pk_id;" \
  "INSERT INTO t_load SELECT * FROM s WHERE NOT EXISTS (SELECT 1 FROM t_load AS q WHERE q.pk_id = s.pk_id);" \
  >"$work/update_from.sql"
printf '%s\n' "$staging" "INSERT INTO t_load SELECT * FROM s ON CONFLICT (pk_id) DO UPDATE SET $set_list;" \
  >"$work/on_conflict.sql"
printf '%s\n' "$staging" "MERGE INTO t_load AS q USING s ON q.pk_id = s.pk_id
  WHEN MATCHED THEN UPDATE SET name1 = s.name1, name2 = s.name2, amount = s.amount, day = s.day, maybe = s.maybe
  WHEN NOT MATCHED THEN INSERT VALUES (s.pk_id, s.name1, s.name2, s.amount, s.day, s.maybe);" >"$work/merge.sql"
for shape in full half interleaved; do
  peers=()
  for method in update_from on_conflict merge; do
    peers+=("$(measure "fill_$shape" "${psql_cmd[@]}" -f "$work/$method.sql") $method")
  done
  best=$(fastest "${peers[@]}")
  for path in COPY ODBC; do
    ours=$(measure "fill_$shape" qexu001 "DBConnectionOutParameter=$pg_big" OutTableName=t_load "WorkFileName=$file" \
      DataMovementOption=Load InsertUpdateOption=InsertThenUpdate "CommitInterval=${COMMIT_INTERVAL:-10000}" \
      "BulkPath=$path")
    report "QEXU001 InsertThenUpdate $shape, PG ($path)" "$rows" "$ours" "$best" "psql ${best##* }"
  done
  for peer in "${peers[@]}"; do
    awk -v n="$rows" -v shape="$shape" '{ printf "  peer %-39s %9.0f rows/s %7d KB | cpu %5.2f+%5.2f s\n",
      shape ", PG: psql " $5, n / $1, $2, $3, $4 }' <<<"$peer"
  done
  peer=$(measure "fill_$shape" sqlite3 "$sqlite_db" ".mode list" ".separator ~" \
    "CREATE TEMP TABLE s AS SELECT * FROM t_load WHERE 0" ".import $work/t.sqlite s" \
    "INSERT INTO t_load SELECT * FROM s WHERE true ON CONFLICT (pk_id) DO UPDATE SET ${set_list//EXCLUDED/excluded}")
  ours=$(measure "fill_$shape" qexu001 "DBConnectionOutParameter=$lite" OutTableName=t_load "WorkFileName=$file" \
    DataMovementOption=Load InsertUpdateOption=InsertThenUpdate "CommitInterval=${COMMIT_INTERVAL:-10000}")
  report "QEXU001 InsertThenUpdate $shape, SQLite" "$rows" "$ours" "$peer" "sqlite3 .import+upsert"
done

# One statement per commit, against single-row INSERTs in autocommit.
"${psql_cmd[@]}" -c "\\copy (SELECT 'INSERT INTO t_load VALUES (' || pk_id || ', ' || quote_nullable(name1) || ', ' ||
  quote_nullable(name2) || ', ' || quote_nullable(amount) || ', ' || quote_nullable(day) || ', ' ||
  quote_nullable(maybe) || ')' FROM t ORDER BY pk_id LIMIT $single) to '$work/inserts.sql'"
sed 's/$/;/' "$work/inserts.sql" > "$work/inserts_sc.sql"
head -n "$((single + 1))" "$file" > "$work/single.work"
isql_pg() { isql -k "$pg" -b -e < "$work/inserts.sql"; }
isql_lite() { isql -k "$lite" -b -e < "$work/inserts.sql"; }
export -f isql_pg isql_lite
ours=$(measure empty_load_tables qexu001 "DBConnectionOutParameter=$pg" OutTableName=t_load "WorkFileName=$work/single.work" \
  DataMovementOption=Load InsertUpdateOption=InsertOnly)
peer=$(measure empty_load_tables isql_pg)
report "QEXU001 Load InsertOnly, commit each, PG" "$single" "$ours" "$peer" "isql -b -e"
ours=$(measure empty_load_tables qexu001 "DBConnectionOutParameter=$lite" OutTableName=t_load "WorkFileName=$work/single.work" \
  DataMovementOption=Load InsertUpdateOption=InsertOnly)
peer=$(measure empty_load_tables isql_lite)
report "QEXU001 Load InsertOnly, commit each, SQLite" "$single" "$ours" "$peer" "isql -b -e"
ours=$(measure empty_load_tables "$bin/QEXU002" "DBConnectionOutParameter=$pg" "SQLFileName=$work/inserts_sc.sql")
peer=$(measure empty_load_tables isql_pg)
report "QEXU002 single-row INSERTs, PostgreSQL" "$single" "$ours" "$peer" "isql -b -e"
peer=$(measure empty_load_tables "${psql_cmd[@]}" -f "$work/inserts_sc.sql")
report "QEXU002 single-row INSERTs, PostgreSQL" "$single" "$ours" "$peer" "psql -f"
ours=$(measure empty_load_tables "$bin/QEXU002" "DBConnectionOutParameter=$lite" "SQLFileName=$work/inserts_sc.sql")
peer=$(measure empty_load_tables isql_lite)
report "QEXU002 single-row INSERTs, SQLite" "$single" "$ours" "$peer" "isql -b -e"

# MariaDB: the unload against the client's tab-separated output, the loads
# (with and without CommitInterval) against LOAD DATA LOCAL INFILE of that
# output, the upserts against that file loaded into a staging table and
# then one INSERT ... SELECT ... ON DUPLICATE KEY UPDATE, or an UPDATE ...
# JOIN and an INSERT of the rest; one statement per commit against isql.
server=mariadb
ours=$(measure : qexu001 "DBConnectionInParameter=$my" InTableName=t "WorkFileName=$file" DataMovementOption=Unload)
mariadb_unload() { mariadb -h 127.0.0.1 -P "$myport" -u qex qex -B -N -e "select * from t" > "$work/t.mariadb"; }
export myport
export -f mariadb_unload
peer=$(measure : mariadb_unload)
report "QEXU001 Unload, MariaDB (libmariadb)" "$rows" "$ours" "$peer" "mariadb -B -N -e"
ours=$(measure : qexu001 "DBConnectionInParameter=$my" InTableName=t "WorkFileName=$file" DataMovementOption=Unload \
  BulkPath=ODBC)
report "QEXU001 Unload, MariaDB (ODBC)" "$rows" "$ours" "$peer" "mariadb -B -N -e"
# The client writes NULL (the last column's only) as the word: LOAD DATA reads \N.
sed 's/\tNULL$/\t\\N/' "$work/t.mariadb" > "$work/t.infile"
qexu001 "DBConnectionInParameter=$my" InTableName=t "WorkFileName=$file" DataMovementOption=Unload 2>/dev/null
peer=$(measure empty_load_tables "${mariadb_cmd[@]}" -e "LOAD DATA LOCAL INFILE '$work/t.infile' INTO TABLE t_load")
for interval in "CommitInterval=${COMMIT_INTERVAL:-10000}" ""; do
  ours=$(measure empty_load_tables qexu001 "DBConnectionOutParameter=$my" OutTableName=t_load "WorkFileName=$file" \
    DataMovementOption=Load InsertUpdateOption=InsertOnly $interval)
  label="QEXU001 Load InsertOnly, MariaDB"
  [ -n "$interval" ] || label="QEXU001 Load InsertOnly, no groups, MariaDB"
  report "$label" "$rows" "$ours" "$peer" "LOAD DATA LOCAL INFILE"
done
ours=$(measure empty_load_tables qexu001 "DBConnectionOutParameter=$my" OutTableName=t_load "WorkFileName=$file" \
  DataMovementOption=Load InsertUpdateOption=UpdateThenInsert "CommitInterval=${COMMIT_INTERVAL:-10000}")
report "QEXU001 Load UpdateThenInsert, MariaDB" "$rows" "$ours" "$peer" "LOAD DATA LOCAL INFILE"
fill_my_shape() {
  "${mariadb_cmd[@]}" -e "TRUNCATE t_load; INSERT INTO t_load SELECT pk_id, 'old', 'old', 0, NULL, NULL FROM t
    WHERE $(upsert_where "$1"); ANALYZE TABLE t_load" >/dev/null
}
fill_my_full() { fill_my_shape full; }
fill_my_half() { fill_my_shape half; }
fill_my_interleaved() { fill_my_shape interleaved; }
my_staging="CREATE TEMPORARY TABLE s LIKE t_load; LOAD DATA LOCAL INFILE '$work/t.infile' INTO TABLE s;"
my_staged() { mariadb -h 127.0.0.1 -P "$myport" -u qex --local-infile=1 qex -e "$my_staging $1"; }
my_upsert() {
  my_staged "INSERT INTO t_load SELECT * FROM s ON DUPLICATE KEY UPDATE name1 = VALUES(name1), name2 = VALUES(name2),
    amount = VALUES(amount), day = VALUES(day), maybe = VALUES(maybe)"
}
my_join() {
  my_staged "UPDATE t_load AS q JOIN s ON q.pk_id = s.pk_id SET q.name1 = s.name1, q.name2 = s.name2,
    q.amount = s.amount, q.day = s.day, q.maybe = s.maybe;
    INSERT INTO t_load SELECT * FROM s WHERE NOT EXISTS (SELECT 1 FROM t_load AS q WHERE q.pk_id = s.pk_id)"
}
export my_staging myport
export -f my_staged my_upsert my_join
for shape in full half interleaved; do
  peers=()
  for method in upsert join; do
    peers+=("$(measure "fill_my_$shape" "my_$method") $method")
  done
  best=$(fastest "${peers[@]}")
  ours=$(measure "fill_my_$shape" qexu001 "DBConnectionOutParameter=$my" OutTableName=t_load "WorkFileName=$file" \
    DataMovementOption=Load InsertUpdateOption=InsertThenUpdate "CommitInterval=${COMMIT_INTERVAL:-10000}")
  report "QEXU001 InsertThenUpdate $shape, MariaDB" "$rows" "$ours" "$best" "LOAD DATA+${best##* }"
  for peer in "${peers[@]}"; do
    awk -v n="$rows" -v shape="$shape" '{ printf "  peer %-39s %9.0f rows/s %7d KB | cpu %5.2f+%5.2f s\n",
      shape ", MariaDB: LOAD DATA+" $5, n / $1, $2, $3, $4 }' <<<"$peer"
  done
done
isql_my() { isql -k "$my" -b -e < "$work/inserts.sql"; }
export -f isql_my
head -n "$((single + 1))" "$file" > "$work/single.work"
peer=$(measure empty_load_tables isql_my)
ours=$(measure empty_load_tables qexu001 "DBConnectionOutParameter=$my" OutTableName=t_load "WorkFileName=$work/single.work" \
  DataMovementOption=Load InsertUpdateOption=InsertOnly)
report "QEXU001 Load InsertOnly, commit each, MariaDB" "$single" "$ours" "$peer" "isql -b -e"
ours=$(measure empty_load_tables "$bin/QEXU002" "DBConnectionOutParameter=$my" "SQLFileName=$work/inserts_sc.sql")
report "QEXU002 single-row INSERTs, MariaDB" "$single" "$ours" "$peer" "isql -b -e"

server=postgres

# Transfer from SQLite to PostgreSQL, against the two peers' unload plus load.
transfer_peer() {
  sqlite3 "$sqlite_db" ".mode list" ".separator ~" ".nullvalue '\\N'" ".output $work/t.x" "select * from t"
  psql -q -X -h 127.0.0.1 -p "$port" -U qex -d postgres -c "\\copy t_load from '$work/t.x' with (delimiter '~')"
}
export port PGPASSWORD
export -f transfer_peer
ours=$(measure empty_load_tables qexu001 "DBConnectionInParameter=$lite_big" InTableName=t "DBConnectionOutParameter=$pg" \
  OutTableName=t_load "WorkFileName=$file" DataMovementOption=Transfer "CommitInterval=${COMMIT_INTERVAL:-10000}")
peer=$(measure empty_load_tables transfer_peer)
report "QEXU001 Transfer SQLite -> PostgreSQL" "$rows" "$ours" "$peer" "sqlite3 + psql \\copy"

# The progress figures cost nothing to speak of: the same bulk load of ROWS
# rows with ProgressInterval=1 (a message every second and the summary, to
# standard error) and without (the figure on the right). The two alternate,
# run by run, so that a change in the machine's load falls on both.
median() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }
for target in "$pg_big:PG" "$lite:SQLite"; do
  connection=${target%:*}
  label=${target##*:}
  load=(qexu001 "DBConnectionOutParameter=$connection" OutTableName=t_load "WorkFileName=$file"
    DataMovementOption=Load InsertUpdateOption=InsertOnly "CommitInterval=${COMMIT_INTERVAL:-10000}")
  plain=()
  with=()
  for _ in $(seq 1 "$runs"); do
    plain+=("$(runs=1 measure empty_load_tables "${load[@]}")")
    with+=("$(runs=1 measure empty_load_tables "${load[@]}" ProgressInterval=1)")
  done
  report "QEXU001 Load, ProgressInterval=1, $label" "$rows" "$(median "${with[@]}")" "$(median "${plain[@]}")" \
    "ProgressInterval=0"
done
