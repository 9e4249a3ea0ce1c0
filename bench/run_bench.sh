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
# Prints one line per measurement: ours, the peer's, and the ratio of rows/s.
# The bulk loads and the transfer run with CommitInterval=${COMMIT_INTERVAL:-10000};
# the unloads stream (UseDeclareFetch=1 on PostgreSQL, StepAPI=1 on SQLite), and
# the bulk loads into PostgreSQL use UseDeclareFetch=1 too (as the README advises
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

# Median of the runs of a command, after its preparation: "seconds peak_kb".
# $1 preparation command (a function name or :), then the command.
measure() {
  local prepare=$1
  shift
  local results=()
  for _ in $(seq 1 "$runs"); do
    $prepare
    /usr/bin/time -f "%e %M" -o "$work/time" bash -c '"$@"' bash "$@" >"$work/out" 2>"$work/err" || {
      echo "bench: failed: $*" >&2
      tail -n 5 "$work/err" >&2
      return 1
    }
    results+=("$(cat "$work/time")")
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
    printf "%-44s %10.0f rows/s %8d KB | %-22s %10.0f rows/s %8d KB | ratio %5.2f\n",
      label, ra, a[2], pl, rb, b[2], (rb > 0) ? ra / rb : 0 }'
}

qexu001() { "$bin/QEXU001" "$@" SourceDatabase=MSACCESS TargetDatabase=MSACCESS; }
export bin work pg lite sqlite_db my
export -f qexu001

echo "rows: $rows (single-statement measurements: $single), median of $runs runs"
make_tables "$rows"
file=$work/t.work

# Unload.
ours=$(measure : qexu001 "DBConnectionInParameter=$pg_big" InTableName=t "WorkFileName=$file" DataMovementOption=Unload)
peer=$(measure : "${psql_cmd[@]}" -c "\\copy t to '$work/t.psql' with (delimiter '~')")
report "QEXU001 Unload, PostgreSQL" "$rows" "$ours" "$peer" "psql \\copy to"
ours=$(measure : qexu001 "DBConnectionInParameter=$lite_big" InTableName=t "WorkFileName=$file" DataMovementOption=Unload)
peer=$(measure : sqlite3 "$sqlite_db" ".mode list" ".separator ~" ".output $work/t.sqlite" "select * from t")
report "QEXU001 Unload, SQLite" "$rows" "$ours" "$peer" "sqlite3 .mode list"

# Bulk loads into an empty table, and the update path into a full one.
qexu001 "DBConnectionInParameter=$pg_big" InTableName=t "WorkFileName=$file" DataMovementOption=Unload 2>/dev/null
for policy in InsertOnly UpdateThenInsert; do
  ours=$(measure empty_load_tables qexu001 "DBConnectionOutParameter=$pg_big" OutTableName=t_load "WorkFileName=$file" \
    DataMovementOption=Load "InsertUpdateOption=$policy" "CommitInterval=${COMMIT_INTERVAL:-10000}")
  peer=$(measure empty_load_tables "${psql_cmd[@]}" -c "\\copy t_load from '$work/t.psql' with (delimiter '~')")
  report "QEXU001 Load $policy, PostgreSQL" "$rows" "$ours" "$peer" "psql \\copy from"
  ours=$(measure empty_load_tables qexu001 "DBConnectionOutParameter=$lite" OutTableName=t_load "WorkFileName=$file" \
    DataMovementOption=Load "InsertUpdateOption=$policy" "CommitInterval=${COMMIT_INTERVAL:-10000}")
  peer=$(measure empty_load_tables sqlite3 "$sqlite_db" ".mode list" ".separator ~" ".import $work/t.sqlite t_load")
  report "QEXU001 Load $policy, SQLite" "$rows" "$ours" "$peer" "sqlite3 .import"
done
fill_load_tables() {
  "${psql_cmd[@]}" -c "TRUNCATE t_load; INSERT INTO t_load SELECT * FROM t"
  sqlite3 "$sqlite_db" "DELETE FROM t_load; INSERT INTO t_load SELECT * FROM t"
}
ours=$(measure fill_load_tables qexu001 "DBConnectionOutParameter=$pg_big" OutTableName=t_load "WorkFileName=$file" \
  DataMovementOption=Load InsertUpdateOption=InsertThenUpdate "CommitInterval=${COMMIT_INTERVAL:-10000}")
peer=$(measure empty_load_tables "${psql_cmd[@]}" -c "\\copy t_load from '$work/t.psql' with (delimiter '~')")
report "QEXU001 Load InsertThenUpdate (full), PG" "$rows" "$ours" "$peer" "psql \\copy from"
ours=$(measure fill_load_tables qexu001 "DBConnectionOutParameter=$lite" OutTableName=t_load "WorkFileName=$file" \
  DataMovementOption=Load InsertUpdateOption=InsertThenUpdate "CommitInterval=${COMMIT_INTERVAL:-10000}")
peer=$(measure empty_load_tables sqlite3 "$sqlite_db" ".mode list" ".separator ~" ".import $work/t.sqlite t_load")
report "QEXU001 Load InsertThenUpdate (full), SQLite" "$rows" "$ours" "$peer" "sqlite3 .import"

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
# output, one statement per commit against isql.
ours=$(measure : qexu001 "DBConnectionInParameter=$my" InTableName=t "WorkFileName=$file" DataMovementOption=Unload)
mariadb_unload() { mariadb -h 127.0.0.1 -P "$myport" -u qex qex -B -N -e "select * from t" > "$work/t.mariadb"; }
export myport
export -f mariadb_unload
peer=$(measure : mariadb_unload)
report "QEXU001 Unload, MariaDB" "$rows" "$ours" "$peer" "mariadb -B -N -e"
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
isql_my() { isql -k "$my" -b -e < "$work/inserts.sql"; }
export -f isql_my
head -n "$((single + 1))" "$file" > "$work/single.work"
peer=$(measure empty_load_tables isql_my)
ours=$(measure empty_load_tables qexu001 "DBConnectionOutParameter=$my" OutTableName=t_load "WorkFileName=$work/single.work" \
  DataMovementOption=Load InsertUpdateOption=InsertOnly)
report "QEXU001 Load InsertOnly, commit each, MariaDB" "$single" "$ours" "$peer" "isql -b -e"
ours=$(measure empty_load_tables "$bin/QEXU002" "DBConnectionOutParameter=$my" "SQLFileName=$work/inserts_sc.sql")
report "QEXU002 single-row INSERTs, MariaDB" "$single" "$ours" "$peer" "isql -b -e"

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
