#!/usr/bin/env bash
# Puts the toolkit's programs side by side with the standard tools on the
# same tables, in SQLite, in a throwaway PostgreSQL and in a throwaway
# MariaDB.
#
#   bench/run_bench.sh [ROWS] [SINGLE_ROWS] [RUNS]
#   BULK_ONLY=1 bench/run_bench.sh 2000000 20000 1
#
# ROWS (default 1000000) rows for the unload, bulk-load and transfer
# measurements; SINGLE_ROWS (default 20000, at most ROWS) for the
# measurements that run one statement per commit, where the peers
# (isql, psql -f) run one INSERT per row too. Each figure is the median of
# RUNS (default 3) runs, timed with /usr/bin/time: the elapsed time's median
# gives the rows/s, the median of the peak memory (%M, the largest resident
# set of the program or of the peer's processes) gives the MB.
#
# Prints one line per measurement: ours, the peer's, the ratio of rows/s,
# then the client's CPU seconds (user + system of the program) and the
# PostgreSQL server's (its backends', read from the postmaster's children
# times; on the MariaDB lines the MariaDB server's, all its threads), which
# tell what limits a ratio.
#
# The QEXU001 lines run twice, in two blocks: "defaults", on connection
# strings as the drivers' documentation shows them (no tuning options), and
# "tuned", on the ones that make the drivers stream and save a login
# (UseDeclareFetch=1;Fetch=10000; on PostgreSQL, StepAPI=1; on SQLite,
# OPTION=2; on MariaDB). A peer is measured once and shown in both blocks,
# but for the driver's floor, which runs on each block's strings (isql runs
# on the default ones). A last table puts each line's two figures side by
# side. The script measures whatever the build does on each.
#
# The tables: a warehouse-shaped one (t: integer key, two varchar(30), a
# numeric(12,2), a date, an integer NULL in one row of ten), and three
# shapes nobody here wrote: pgbench's pgbench_accounts and pgbench_history
# (keyless; made by "pgbench -i" where it is installed and ROWS is a multiple
# of its scale's 100,000 rows, else by the same statements pgbench runs) and
# sysbench's sbtest1 (an auto-increment key, an indexed k). The shapes are
# made in PostgreSQL and copied into the two others, so that the three
# databases hold the same rows; each meets an unload, a bulk load
# (InsertOnly with CommitInterval) and a transfer into each database
# (SQLite -> PostgreSQL -> MariaDB -> SQLite). Their keys are not named
# PK_..., so QEXU001 sees none and they get no upserts.
#
# On t: the unloads (on PostgreSQL through COPY, the default, and through
# ODBC, BulkPath=ODBC; on SQLite also against the driver's floor,
# bench/fetch_floor.cpp), the bulk loads, the upserts against three shapes
# of output table: full (every key there), half (the first half of the keys
# there: old keys, then new ones) and interleaved (the odd keys there),
# against the peers that do the same work (psql: staging + UPDATE ... FROM
# + INSERT of the rest, INSERT ... ON CONFLICT, MERGE; sqlite3: .import into
# staging + INSERT ... ON CONFLICT; mariadb: LOAD DATA into staging +
# INSERT ... ON DUPLICATE KEY UPDATE, or UPDATE ... JOIN + INSERT), the
# loads that commit each statement, and a transfer SQLite -> PostgreSQL.
# After the two blocks: QEXU002 against single-row INSERTs, and the cost of
# the progress messages.
#
# The bulk loads, the upserts and the transfers run with
# CommitInterval=${COMMIT_INTERVAL:-10000}. BULK_ONLY=1 runs only the
# unload, InsertOnly bulk-load and transfer lines (with their memory): a
# whole run of 2,000,000 rows with RUNS=1 takes well over an hour (7
# minutes at 200,000 rows), most of it in the upserts, the
# one-statement-per-commit loads and the MariaDB load without groups;
# BULK_ONLY=1 at 2,000,000 rows took 39 minutes on a shared machine, a
# third of it sbtest1 into MariaDB, which goes one statement per record.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
rows=${1:-1000000}
single=${2:-20000}
runs=${3:-3}
[ "$single" -le "$rows" ] || single=$rows
commit=CommitInterval=${COMMIT_INTERVAL:-10000}
bulk_only=${BULK_ONLY:-0}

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
mkdir "$work/peers" "$work/block"
pgdir="$work/pg"
mydir="$work/my"
trap '"$root/scripts/pg_cluster.sh" stop "$pgdir"; "$root/scripts/mariadb_cluster.sh" stop "$mydir"; rm -rf "$work"' EXIT
pg_default=$("$root/scripts/pg_cluster.sh" start "$pgdir")
mkdir -p "$mydir"
my_default=$("$root/scripts/mariadb_cluster.sh" start "$mydir")
sqlite_db=$work/bench.db
lite_default="Driver=SQLite3;Database=$sqlite_db;"
# psqlODBC holds a whole result in memory unless it fetches through a
# cursor, and so does the SQLite driver unless it steps through it; OPTION=2
# (found rows) saves the programs their second login on MariaDB.
pg_tuned="${pg_default}UseDeclareFetch=1;Fetch=10000;"
lite_tuned="${lite_default}StepAPI=1;"
my_tuned="${my_default}OPTION=2;"

export MYSQL_PWD
MYSQL_PWD=$(sed -E 's/.*PWD=([^;]*);.*/\1/' <<<"$my_default")
myport=$(sed -E 's/.*Port=([0-9]+);.*/\1/' <<<"$my_default")
mariadb_cmd=(mariadb -h 127.0.0.1 -P "$myport" -u qex --local-infile=1 qex)
port=$(sed -E 's/.*Port=([0-9]+);.*/\1/' <<<"$pg_default")
password=$(sed -E 's/.*PWD=([^;]*);.*/\1/' <<<"$pg_default")
export PGPASSWORD=$password
psql_cmd=(psql -q -X -h 127.0.0.1 -p "$port" -U qex -d postgres -v ON_ERROR_STOP=1)
export bin work sqlite_db myport port PGPASSWORD

columns="pk_id integer NOT NULL PRIMARY KEY, name1 varchar(30), name2 varchar(30), amount numeric(12,2), day date, maybe integer"

quiet="SET client_min_messages = warning"  # no notices of the tables dropped
make_tables() {  # $1 rows
  "${psql_cmd[@]}" -c "$quiet" -c "DROP TABLE IF EXISTS t; DROP TABLE IF EXISTS t_load; CREATE TABLE t ($columns);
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

empty_load_tables() { empty_tables t; }
empty_tables() {  # $1 table: empties ${1}_load in the three databases
  "${psql_cmd[@]}" -c "TRUNCATE ${1}_load"
  sqlite3 "$sqlite_db" "DELETE FROM ${1}_load"
  "${mariadb_cmd[@]}" -e "TRUNCATE ${1}_load"
}

# The shapes' columns, per database: $1 shape, $2 pg|sqlite|mariadb.
shape_columns() {
  case $1 in
    pgbench_accounts) echo "aid integer NOT NULL PRIMARY KEY, bid integer, abalance integer, filler char(84)" ;;
    pgbench_history)
      local mtime=timestamp
      [ "$2" != mariadb ] || mtime="datetime(6)"  # a MariaDB timestamp is set by the server and ends in 2038
      echo "tid integer, bid integer, aid integer, delta integer, mtime $mtime, filler char(22)" ;;
    sbtest1)
      local id="id serial PRIMARY KEY"
      [ "$2" != mariadb ] || id="id integer NOT NULL AUTO_INCREMENT PRIMARY KEY"
      [ "$2" != sqlite ] || id="id integer PRIMARY KEY AUTOINCREMENT"
      echo "$id, k integer DEFAULT 0 NOT NULL, c char(120) DEFAULT '' NOT NULL, pad char(60) DEFAULT '' NOT NULL" ;;
  esac
}
shapes=(pgbench_accounts pgbench_history sbtest1)
# The statements that make table $1 of shape $2 in database $3.
create_shape() {
  echo "CREATE TABLE $1 ($(shape_columns "$2" "$3"));"
  [ "$2" != sbtest1 ] || echo "CREATE INDEX k_$1 ON $1 (k);"
}

# The shapes' rows are made in PostgreSQL (by pgbench where it can, as it
# makes them itself otherwise), then copied into SQLite and MariaDB.
make_shapes() {  # $1 rows
  local scale=$(($1 / 100000)) shape
  if command -v pgbench >/dev/null && [ $(($1 % 100000)) -eq 0 ] && [ "$scale" -gt 0 ]; then
    echo "pgbench_accounts: pgbench -i -s $scale"
    pgbench -i -q -I dtGvp -s "$scale" -h 127.0.0.1 -p "$port" -U qex postgres 2>"$work/pgbench.log" ||
      { cat "$work/pgbench.log" >&2; exit 1; }
    "${psql_cmd[@]}" -c "TRUNCATE pgbench_history"
  else
    echo "pgbench_accounts: pgbench's own statements (pgbench missing, or $1 rows no multiple of 100000)"
    scale=$(((($1 + 99999) / 100000)))
    "${psql_cmd[@]}" -c "$quiet" -c "DROP TABLE IF EXISTS pgbench_accounts, pgbench_history;
      $(create_shape pgbench_accounts pgbench_accounts pg) $(create_shape pgbench_history pgbench_history pg)
      INSERT INTO pgbench_accounts SELECT aid, (aid - 1) / 100000 + 1, 0, '' FROM generate_series(1, $1) AS aid;"
  fi
  # The history as pgbench's transactions write it: random teller, branch,
  # account and delta, the time, no filler.
  "${psql_cmd[@]}" -c "$quiet" -c "INSERT INTO pgbench_history SELECT 1 + (i * 7919) % ($scale * 10), 1 + (i * 104729) % $scale,
      1 + (i * 2654435761) % $1, (i * 40503) % 10001 - 5000,
      TIMESTAMP '2027-01-02 08:00:00' + i * INTERVAL '1234 microseconds', NULL
    FROM generate_series(1::bigint, $1) AS i;
    DROP TABLE IF EXISTS sbtest1; $(create_shape sbtest1 sbtest1 pg)
    INSERT INTO sbtest1 (k, c, pad) SELECT k, concat_ws('-', a, b, a, b, a, b, a, b, a, b), concat_ws('-', b, a, b, a, b)
    FROM (SELECT 1 + (i * 7919) % $1 AS k, lpad(((i * 2654435761) % 100000000000)::text, 11, '0') AS a,
      lpad(((i * 40503 + 12345) % 100000000000)::text, 11, '0') AS b FROM generate_series(1::bigint, $1) AS i) AS g;"
  for shape in "${shapes[@]}"; do
    "${psql_cmd[@]}" -c "$quiet" -c "DROP TABLE IF EXISTS ${shape}_load; $(create_shape "${shape}_load" "$shape" pg)
      ANALYZE $shape" -c "\\copy $shape to '$work/$shape.seed'"
    sqlite3 "$sqlite_db" "$(create_shape "$shape" "$shape" sqlite) $(create_shape "${shape}_load" "$shape" sqlite)"
    sqlite3 "$sqlite_db" ".mode tabs" ".import $work/$shape.seed $shape"
    "${mariadb_cmd[@]}" -e "DROP TABLE IF EXISTS $shape, ${shape}_load; $(create_shape "$shape" "$shape" mariadb)
      $(create_shape "${shape}_load" "$shape" mariadb)
      LOAD DATA LOCAL INFILE '$work/$shape.seed' INTO TABLE $shape; ANALYZE TABLE $shape;" >/dev/null
  done
  # .import takes PostgreSQL's \N for text.
  sqlite3 "$sqlite_db" "UPDATE pgbench_history SET filler = NULL WHERE filler = '\\N'"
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

# The runs of a command, after its preparation: "seconds peak_kb client_cpu
# server_cpu", the seconds and the CPU those of the median run by elapsed
# time, the peak the median of the runs' peaks. $1 preparation command (a
# function name, with its arguments, or :), then the command.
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
  local middle=$(((runs + 1) / 2)) peak
  peak=$(printf '%s\n' "${results[@]}" | awk '{ print $2 }' | sort -n | sed -n "${middle}p")
  printf '%s\n' "${results[@]}" | sort -n | sed -n "${middle}p" | awk -v m="$peak" '{ $2 = m; print }'
}

# A peer's measurement, made once under its name and kept for the other
# block: $1 name, then measure's arguments.
peer() {
  local kept=$work/peers/$1
  shift
  [ -s "$kept" ] || measure "$@" >"$kept"
  cat "$kept"
}

report() {  # label rows ours peer peer_label
  local label=$1 n=$2 ours=$3 peer=$4 peer_label=$5
  # Ours, kept for the table that sets the two blocks side by side.
  [ -z "${block:-}" ] || printf '%s\t%s\t%s\n' "$label" "$n" "$ours" >>"$work/block/$block"
  # The labels through the environment: awk would read "\c" in a -v value as an escape.
  label="$label" pl="$peer_label" awk -v n="$n" -v o="$ours" -v p="$peer" 'BEGIN {
    label = ENVIRON["label"]; pl = ENVIRON["pl"];
    split(o, a, " "); split(p, b, " ");
    ra = (a[1] > 0) ? n / a[1] : 0; rb = (b[1] > 0) ? n / b[1] : 0;
    printf "%-52s %9.0f rows/s %7.1f MB | %-26s %9.0f rows/s %7.1f MB | ratio %5.2f | cpu %5.2f+%5.2f s vs %5.2f+%5.2f s\n",
      label, ra, a[2] / 1024, pl, rb, b[2] / 1024, (rb > 0) ? ra / rb : 0, a[3], a[4], b[3], b[4] }'
}

# One of the peers that an upsert line stands beside: "label seconds ...".
report_peer() {  # label rows measurement
  awk -v n="$2" -v label="$1" '{ printf "  peer %-47s %9.0f rows/s %7.1f MB | cpu %5.2f+%5.2f s\n",
    label, n / $1, $2 / 1024, $3, $4 }' <<<"$3"
}

# The fastest of the measurements given ("seconds ...", each with the
# peer's name as its last field).
fastest() { printf '%s\n' "$@" | sort -n | head -n 1; }

qexu001() { "$bin/QEXU001" "$@" SourceDatabase=MSACCESS TargetDatabase=MSACCESS; }
export -f qexu001

# The peers' commands that take more than one program.
mariadb_unload() {  # table file
  mariadb -h 127.0.0.1 -P "$myport" -u qex qex -B -N -e "select * from $1" > "$2"
}
# The client writes NULL (here a last column's only) as the word: LOAD DATA reads \N.
mariadb_infile() { sed 's/\tNULL$/\t\\N/' "$1" > "$2"; }
sqlite_to_pg() {  # table
  sqlite3 "$sqlite_db" ".mode tabs" ".nullvalue \\N" ".output $work/$1.x" "select * from $1"
  psql -q -X -h 127.0.0.1 -p "$port" -U qex -d postgres -c "\\copy ${1}_load from '$work/$1.x'"
}
pg_to_mariadb() {  # table
  psql -q -X -h 127.0.0.1 -p "$port" -U qex -d postgres -c "\\copy $1 to '$work/$1.x'"
  mariadb -h 127.0.0.1 -P "$myport" -u qex --local-infile=1 qex -e "LOAD DATA LOCAL INFILE '$work/$1.x' INTO TABLE ${1}_load"
}
mariadb_to_sqlite() {  # table
  mariadb_unload "$1" "$work/$1.x"
  sqlite3 "$sqlite_db" ".mode tabs" ".import $work/$1.x ${1}_load"
}
transfer_peer() {
  sqlite3 "$sqlite_db" ".mode list" ".separator ~" ".nullvalue '\\N'" ".output $work/t.x" "select * from t"
  psql -q -X -h 127.0.0.1 -p "$port" -U qex -d postgres -c "\\copy t_load from '$work/t.x' with (delimiter '~')"
}
export -f mariadb_unload mariadb_infile sqlite_to_pg pg_to_mariadb mariadb_to_sqlite transfer_peer

echo "rows: $rows (single-statement measurements: $single), median of $runs runs$([ "$bulk_only" = 1 ] && echo ", unloads, bulk loads and transfers only")"
make_tables "$rows"
make_shapes "$rows"
file=$work/t.work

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
fill_my_shape() {
  "${mariadb_cmd[@]}" -e "TRUNCATE t_load; INSERT INTO t_load SELECT pk_id, 'old', 'old', 0, NULL, NULL FROM t
    WHERE $(upsert_where "$1"); ANALYZE TABLE t_load" >/dev/null
}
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
export my_staging
export -f my_staged my_upsert my_join

# One statement per commit, against single-row INSERTs in autocommit.
"${psql_cmd[@]}" -c "\\copy (SELECT 'INSERT INTO t_load VALUES (' || pk_id || ', ' || quote_nullable(name1) || ', ' ||
  quote_nullable(name2) || ', ' || quote_nullable(amount) || ', ' || quote_nullable(day) || ', ' ||
  quote_nullable(maybe) || ')' FROM t ORDER BY pk_id LIMIT $single) to '$work/inserts.sql'"
sed 's/$/;/' "$work/inserts.sql" > "$work/inserts_sc.sql"
isql_inserts() { isql -k "$1" -b -e < "$work/inserts.sql"; }
export -f isql_inserts

# The lines on t: $pg, $lite and $my are the block's connection strings.
warehouse_lines() {
  local ours peer floor path policy shape method best interval label peers
  server=postgres
  # Unload.
  peer=$(peer pg_unload : "${psql_cmd[@]}" -c "\\copy t to '$work/t.psql' with (delimiter '~')")
  ours=$(measure : qexu001 "DBConnectionInParameter=$pg" InTableName=t "WorkFileName=$file" DataMovementOption=Unload)
  report "QEXU001 Unload, PostgreSQL (COPY)" "$rows" "$ours" "$peer" "psql \\copy to"
  ours=$(measure : qexu001 "DBConnectionInParameter=$pg" InTableName=t "WorkFileName=$file" DataMovementOption=Unload \
    BulkPath=ODBC)
  report "QEXU001 Unload, PostgreSQL (ODBC)" "$rows" "$ours" "$peer" "psql \\copy to"
  ours=$(measure : qexu001 "DBConnectionInParameter=$lite" InTableName=t "WorkFileName=$file" DataMovementOption=Unload)
  peer=$(peer sqlite_unload : sqlite3 "$sqlite_db" ".mode list" ".separator ~" ".output $work/t.sqlite" "select * from t")
  report "QEXU001 Unload, SQLite" "$rows" "$ours" "$peer" "sqlite3 .mode list"
  # Through the driver (the default reads through libsqlite3 where proven).
  odbc=$(measure : qexu001 "DBConnectionInParameter=$lite" InTableName=t "WorkFileName=$file" DataMovementOption=Unload \
    BulkPath=ODBC)
  report "QEXU001 Unload, SQLite (ODBC)" "$rows" "$odbc" "$peer" "sqlite3 .mode list"
  # The driver's floor, on the block's settings too.
  floor=$(measure : "$work/fetch_floor" "$lite" t 1)
  report "QEXU001 Unload, SQLite" "$rows" "$ours" "$floor" "driver floor (fetch only)"
  # The floor that also writes the same work file (synced and renamed over the old one).
  floor=$(measure : "$work/fetch_floor" "$lite" t 1 "$work/t.floor")
  report "QEXU001 Unload, SQLite" "$rows" "$ours" "$floor" "floor + the same file"

  # Bulk loads into an empty table, and the update path into a full one.
  qexu001 "DBConnectionInParameter=$pg" InTableName=t "WorkFileName=$file" DataMovementOption=Unload 2>/dev/null
  for policy in InsertOnly UpdateThenInsert; do
    [ "$bulk_only" != 1 ] || [ "$policy" = InsertOnly ] || continue
    peer=$(peer "pg_load_$policy" empty_load_tables "${psql_cmd[@]}" -c "\\copy t_load from '$work/t.psql' with (delimiter '~')")
    for path in COPY ODBC; do
      ours=$(measure empty_load_tables qexu001 "DBConnectionOutParameter=$pg" OutTableName=t_load "WorkFileName=$file" \
        DataMovementOption=Load "InsertUpdateOption=$policy" "$commit" "BulkPath=$path")
      report "QEXU001 Load $policy, PostgreSQL ($path)" "$rows" "$ours" "$peer" "psql \\copy from"
    done
    ours=$(measure empty_load_tables qexu001 "DBConnectionOutParameter=$lite" OutTableName=t_load "WorkFileName=$file" \
      DataMovementOption=Load "InsertUpdateOption=$policy" "$commit")
    peer=$(peer "sqlite_load_$policy" empty_load_tables sqlite3 "$sqlite_db" ".mode list" ".separator ~" \
      ".import $work/t.sqlite t_load")
    report "QEXU001 Load $policy, SQLite" "$rows" "$ours" "$peer" "sqlite3 .import"
  done
  if [ "$bulk_only" != 1 ]; then
    for shape in full half interleaved; do
      peers=()
      for method in update_from on_conflict merge; do
        peers+=("$(peer "pg_$method.$shape" "fill_shape $shape" "${psql_cmd[@]}" -f "$work/$method.sql") $method")
      done
      best=$(fastest "${peers[@]}")
      for path in COPY ODBC; do
        ours=$(measure "fill_shape $shape" qexu001 "DBConnectionOutParameter=$pg" OutTableName=t_load "WorkFileName=$file" \
          DataMovementOption=Load InsertUpdateOption=InsertThenUpdate "$commit" "BulkPath=$path")
        report "QEXU001 InsertThenUpdate $shape, PG ($path)" "$rows" "$ours" "$best" "psql ${best##* }"
      done
      for peer in "${peers[@]}"; do
        report_peer "$shape, PG: psql ${peer##* }" "$rows" "$peer"
      done
      peer=$(peer "sqlite_upsert.$shape" "fill_shape $shape" sqlite3 "$sqlite_db" ".mode list" ".separator ~" \
        "CREATE TEMP TABLE s AS SELECT * FROM t_load WHERE 0" ".import $work/t.sqlite s" \
        "INSERT INTO t_load SELECT * FROM s WHERE true ON CONFLICT (pk_id) DO UPDATE SET ${set_list//EXCLUDED/excluded}")
      ours=$(measure "fill_shape $shape" qexu001 "DBConnectionOutParameter=$lite" OutTableName=t_load "WorkFileName=$file" \
        DataMovementOption=Load InsertUpdateOption=InsertThenUpdate "$commit")
      report "QEXU001 InsertThenUpdate $shape, SQLite" "$rows" "$ours" "$peer" "sqlite3 .import+upsert"
    done

    head -n "$((single + 1))" "$file" > "$work/single.work"
    ours=$(measure empty_load_tables qexu001 "DBConnectionOutParameter=$pg" OutTableName=t_load \
      "WorkFileName=$work/single.work" DataMovementOption=Load InsertUpdateOption=InsertOnly)
    peer=$(peer pg_isql empty_load_tables isql_inserts "$pg_default")
    report "QEXU001 Load InsertOnly, commit each, PG" "$single" "$ours" "$peer" "isql -b -e"
    ours=$(measure empty_load_tables qexu001 "DBConnectionOutParameter=$lite" OutTableName=t_load \
      "WorkFileName=$work/single.work" DataMovementOption=Load InsertUpdateOption=InsertOnly)
    peer=$(peer sqlite_isql empty_load_tables isql_inserts "$lite_default")
    report "QEXU001 Load InsertOnly, commit each, SQLite" "$single" "$ours" "$peer" "isql -b -e"
  fi

  # MariaDB: the unload against the client's tab-separated output, the loads
  # (with and without CommitInterval) against LOAD DATA LOCAL INFILE of that
  # output, the upserts against that file loaded into a staging table and
  # then one INSERT ... SELECT ... ON DUPLICATE KEY UPDATE, or an UPDATE ...
  # JOIN and an INSERT of the rest; one statement per commit against isql.
  server=mariadb
  ours=$(measure : qexu001 "DBConnectionInParameter=$my" InTableName=t "WorkFileName=$file" DataMovementOption=Unload)
  peer=$(peer mariadb_unload : mariadb_unload t "$work/t.mariadb")
  report "QEXU001 Unload, MariaDB" "$rows" "$ours" "$peer" "mariadb -B -N -e"
  # Through the driver (the default streams through libmariadb where proven).
  ours=$(measure : qexu001 "DBConnectionInParameter=$my" InTableName=t "WorkFileName=$file" DataMovementOption=Unload \
    BulkPath=ODBC)
  report "QEXU001 Unload, MariaDB (ODBC)" "$rows" "$ours" "$peer" "mariadb -B -N -e"
  mariadb_infile "$work/t.mariadb" "$work/t.infile"
  qexu001 "DBConnectionInParameter=$my" InTableName=t "WorkFileName=$file" DataMovementOption=Unload 2>/dev/null
  peer=$(peer mariadb_load empty_load_tables "${mariadb_cmd[@]}" -e "LOAD DATA LOCAL INFILE '$work/t.infile' INTO TABLE t_load")
  for interval in "$commit" ""; do
    [ "$bulk_only" != 1 ] || [ -n "$interval" ] || continue
    ours=$(measure empty_load_tables qexu001 "DBConnectionOutParameter=$my" OutTableName=t_load "WorkFileName=$file" \
      DataMovementOption=Load InsertUpdateOption=InsertOnly $interval)
    label="QEXU001 Load InsertOnly, MariaDB"
    [ -n "$interval" ] || label="QEXU001 Load InsertOnly, no groups, MariaDB"
    report "$label" "$rows" "$ours" "$peer" "LOAD DATA LOCAL INFILE"
  done
  if [ "$bulk_only" != 1 ]; then
    ours=$(measure empty_load_tables qexu001 "DBConnectionOutParameter=$my" OutTableName=t_load "WorkFileName=$file" \
      DataMovementOption=Load InsertUpdateOption=UpdateThenInsert "$commit")
    report "QEXU001 Load UpdateThenInsert, MariaDB" "$rows" "$ours" "$peer" "LOAD DATA LOCAL INFILE"
    for shape in full half interleaved; do
      peers=()
      for method in upsert join; do
        peers+=("$(peer "mariadb_$method.$shape" "fill_my_shape $shape" "my_$method") $method")
      done
      best=$(fastest "${peers[@]}")
      ours=$(measure "fill_my_shape $shape" qexu001 "DBConnectionOutParameter=$my" OutTableName=t_load "WorkFileName=$file" \
        DataMovementOption=Load InsertUpdateOption=InsertThenUpdate "$commit")
      report "QEXU001 InsertThenUpdate $shape, MariaDB" "$rows" "$ours" "$best" "LOAD DATA+${best##* }"
      for peer in "${peers[@]}"; do
        report_peer "$shape, MariaDB: LOAD DATA+${peer##* }" "$rows" "$peer"
      done
    done
    head -n "$((single + 1))" "$file" > "$work/single.work"
    peer=$(peer mariadb_isql empty_load_tables isql_inserts "$my_default")
    ours=$(measure empty_load_tables qexu001 "DBConnectionOutParameter=$my" OutTableName=t_load \
      "WorkFileName=$work/single.work" DataMovementOption=Load InsertUpdateOption=InsertOnly)
    report "QEXU001 Load InsertOnly, commit each, MariaDB" "$single" "$ours" "$peer" "isql -b -e"
  fi

  # Transfer from SQLite to PostgreSQL, against the two peers' unload plus load.
  server=postgres
  ours=$(measure empty_load_tables qexu001 "DBConnectionInParameter=$lite" InTableName=t "DBConnectionOutParameter=$pg" \
    OutTableName=t_load "WorkFileName=$file" DataMovementOption=Transfer "$commit")
  peer=$(peer transfer empty_load_tables transfer_peer)
  report "QEXU001 Transfer SQLite -> PostgreSQL" "$rows" "$ours" "$peer" "sqlite3 + psql \\copy"
}

# The lines on the shapes: per database an unload and a bulk load (of the
# unload's own work file), then the transfers into each database.
shape_lines() {
  local shape ours peer source target
  for shape in "${shapes[@]}"; do
    local work_file=$work/$shape.work
    server=postgres
    peer=$(peer "pg_unload.$shape" : "${psql_cmd[@]}" -c "\\copy $shape to '$work/$shape.psql'")
    ours=$(measure : qexu001 "DBConnectionInParameter=$pg" "InTableName=$shape" "WorkFileName=$work_file" \
      DataMovementOption=Unload)
    report "QEXU001 Unload $shape, PostgreSQL" "$rows" "$ours" "$peer" "psql \\copy to"
    peer=$(peer "pg_load.$shape" "empty_tables $shape" "${psql_cmd[@]}" -c "\\copy ${shape}_load from '$work/$shape.psql'")
    ours=$(measure "empty_tables $shape" qexu001 "DBConnectionOutParameter=$pg" "OutTableName=${shape}_load" \
      "WorkFileName=$work_file" DataMovementOption=Load InsertUpdateOption=InsertOnly "$commit")
    report "QEXU001 Load $shape, PostgreSQL" "$rows" "$ours" "$peer" "psql \\copy from"

    peer=$(peer "sqlite_unload.$shape" : sqlite3 "$sqlite_db" ".mode tabs" ".output $work/$shape.sqlite" "select * from $shape")
    ours=$(measure : qexu001 "DBConnectionInParameter=$lite" "InTableName=$shape" "WorkFileName=$work_file" \
      DataMovementOption=Unload)
    report "QEXU001 Unload $shape, SQLite" "$rows" "$ours" "$peer" "sqlite3 .mode tabs"
    peer=$(peer "sqlite_load.$shape" "empty_tables $shape" sqlite3 "$sqlite_db" ".mode tabs" \
      ".import $work/$shape.sqlite ${shape}_load")
    ours=$(measure "empty_tables $shape" qexu001 "DBConnectionOutParameter=$lite" "OutTableName=${shape}_load" \
      "WorkFileName=$work_file" DataMovementOption=Load InsertUpdateOption=InsertOnly "$commit")
    report "QEXU001 Load $shape, SQLite" "$rows" "$ours" "$peer" "sqlite3 .import"

    server=mariadb
    peer=$(peer "mariadb_unload.$shape" : mariadb_unload "$shape" "$work/$shape.mariadb")
    ours=$(measure : qexu001 "DBConnectionInParameter=$my" "InTableName=$shape" "WorkFileName=$work_file" \
      DataMovementOption=Unload)
    report "QEXU001 Unload $shape, MariaDB" "$rows" "$ours" "$peer" "mariadb -B -N -e"
    mariadb_infile "$work/$shape.mariadb" "$work/$shape.infile"
    peer=$(peer "mariadb_load.$shape" "empty_tables $shape" "${mariadb_cmd[@]}" \
      -e "LOAD DATA LOCAL INFILE '$work/$shape.infile' INTO TABLE ${shape}_load")
    ours=$(measure "empty_tables $shape" qexu001 "DBConnectionOutParameter=$my" "OutTableName=${shape}_load" \
      "WorkFileName=$work_file" DataMovementOption=Load InsertUpdateOption=InsertOnly "$commit")
    report "QEXU001 Load $shape, MariaDB" "$rows" "$ours" "$peer" "LOAD DATA LOCAL INFILE"

    # The server that loads is the one whose CPU counts.
    for source in "lite:SQLite:pg:PG:postgres:sqlite_to_pg:sqlite3 + psql \\copy" \
      "pg:PG:my:MariaDB:mariadb:pg_to_mariadb:psql + LOAD DATA" \
      "my:MariaDB:lite:SQLite:postgres:mariadb_to_sqlite:mariadb + sqlite3"; do
      IFS=: read -r from from_name to to_name server method label <<<"$source"
      peer=$(peer "transfer.$method.$shape" "empty_tables $shape" "$method" "$shape")
      ours=$(measure "empty_tables $shape" qexu001 "DBConnectionInParameter=${!from}" "InTableName=$shape" \
        "DBConnectionOutParameter=${!to}" "OutTableName=${shape}_load" "WorkFileName=$work_file" \
        DataMovementOption=Transfer "$commit")
      report "QEXU001 Transfer $shape, $from_name -> $to_name" "$rows" "$ours" "$peer" "$label"
    done
  done
  server=postgres
}

for block in defaults tuned; do
  if [ "$block" = defaults ]; then
    pg=$pg_default lite=$lite_default my=$my_default
    echo "== defaults: the connection strings as the drivers' documentation shows them, no tuning options"
  else
    pg=$pg_tuned lite=$lite_tuned my=$my_tuned
    echo "== tuned: UseDeclareFetch=1;Fetch=10000; (PostgreSQL), StepAPI=1; (SQLite), OPTION=2; (MariaDB)"
  fi
  warehouse_lines
  shape_lines
done
block=

echo "== defaults and tuned side by side (QEXU001's figures)"
awk -F '\t' 'FNR == 1 { f++ }
  { split($3, m, " "); key = $1; figure = sprintf("%.0f %.1f", $2 / m[1], m[2] / 1024)
    if (f == 1 && !(key in d)) { order[++n] = key; d[key] = figure }
    if (f == 2 && !(key in t)) t[key] = figure }
  END { for (i = 1; i <= n; i++) { k = order[i]; split(d[k], a, " "); split(t[k], b, " ");
    printf "%-52s defaults %9.0f rows/s %7.1f MB | tuned %9.0f rows/s %7.1f MB\n", k, a[1], a[2], b[1], b[2] } }' \
  "$work/block/defaults" "$work/block/tuned"
[ "$bulk_only" != 1 ] || exit 0

echo "== QEXU002 and the progress messages"
ours=$(measure empty_load_tables "$bin/QEXU002" "DBConnectionOutParameter=$pg_default" "SQLFileName=$work/inserts_sc.sql")
peer=$(peer pg_isql empty_load_tables isql_inserts "$pg_default")
report "QEXU002 single-row INSERTs, PostgreSQL" "$single" "$ours" "$peer" "isql -b -e"
peer=$(measure empty_load_tables "${psql_cmd[@]}" -f "$work/inserts_sc.sql")
report "QEXU002 single-row INSERTs, PostgreSQL" "$single" "$ours" "$peer" "psql -f"
ours=$(measure empty_load_tables "$bin/QEXU002" "DBConnectionOutParameter=$lite_default" "SQLFileName=$work/inserts_sc.sql")
peer=$(peer sqlite_isql empty_load_tables isql_inserts "$lite_default")
report "QEXU002 single-row INSERTs, SQLite" "$single" "$ours" "$peer" "isql -b -e"
server=mariadb
ours=$(measure empty_load_tables "$bin/QEXU002" "DBConnectionOutParameter=$my_default" "SQLFileName=$work/inserts_sc.sql")
peer=$(peer mariadb_isql empty_load_tables isql_inserts "$my_default")
report "QEXU002 single-row INSERTs, MariaDB" "$single" "$ours" "$peer" "isql -b -e"
server=postgres

# The progress figures cost nothing to speak of: the same bulk load of ROWS
# rows with ProgressInterval=1 (a message every second and the summary, to
# standard error) and without (the figure on the right). The two alternate,
# run by run, so that a change in the machine's load falls on both.
median() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }
qexu001 "DBConnectionInParameter=$pg_default" InTableName=t "WorkFileName=$file" DataMovementOption=Unload 2>/dev/null
for target in "$pg_tuned:PG" "$lite_default:SQLite"; do
  connection=${target%:*}
  label=${target##*:}
  load=(qexu001 "DBConnectionOutParameter=$connection" OutTableName=t_load "WorkFileName=$file"
    DataMovementOption=Load InsertUpdateOption=InsertOnly "$commit")
  plain=()
  with=()
  for _ in $(seq 1 "$runs"); do
    plain+=("$(runs=1 measure empty_load_tables "${load[@]}")")
    with+=("$(runs=1 measure empty_load_tables "${load[@]}" ProgressInterval=1)")
  done
  report "QEXU001 Load, ProgressInterval=1, $label" "$rows" "$(median "${with[@]}")" "$(median "${plain[@]}")" \
    "ProgressInterval=0"
done
