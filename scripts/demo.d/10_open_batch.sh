# Tonight's warehouse: the log tables and the batch control table, whose
# batch_date holds a Julian day number so that "MAX(batch_date) + 1" is the
# next day. Yesterday's batch 41 is complete; the night starts by opening 42.
sqlite3 "$WAREHOUSE" <<'SQL'
CREATE TABLE dw_batch_control (pk_batch_number integer NOT NULL PRIMARY KEY, batch_date real NOT NULL,
                               batch_complete_flag integer NOT NULL);
INSERT INTO dw_batch_control VALUES (41, julianday('2003-05-10'), 1);
CREATE TABLE dw_message_table (program_name varchar(255), function_name varchar(255), message_number varchar(20),
                               message_severity varchar(2), message_text varchar(4000));
CREATE TABLE dw_audit_table (program_name varchar(255), field_name varchar(255), total_rows numeric(19),
                             integer_total numeric(19), dollar_total numeric(29,2));
SQL
run "$BIN/QEXBM01" "DBConnectionOutParameter=$DW" OutTableName=dw_batch_control TargetDatabase=MSACCESS Audit=Yes
