# Tonight's warehouse: the log tables and the batch control table, made by
# the scripts the toolkit ships (share/sql/sqlite); batch_date holds a Julian
# day number so that "MAX(batch_date) + 1" is the next day. Yesterday's
# batch 41 is complete; the night starts by opening 42.
sqlite3 "$WAREHOUSE" < "$SQL_SCRIPTS/log_tables.sql"
sqlite3 "$WAREHOUSE" < "$SQL_SCRIPTS/batch_tables.sql"
sqlite3 "$WAREHOUSE" "INSERT INTO dw_batch_control VALUES (41, julianday('2003-05-10'), 1);"
run "$BIN/QEXBM01" "DBConnectionOutParameter=$DW" OutTableName=dw_batch_control TargetDatabase=MSACCESS Audit=Yes
