# The warehouse's log tables and batch control table; batch_date holds a
# Julian day number, so that "MAX(batch_date) + 1" is the next day.
sqlite3 "$WAREHOUSE" <<'SQL'
CREATE TABLE dw_batch_control (pk_batch_number integer NOT NULL PRIMARY KEY, batch_date real NOT NULL,
                               batch_complete_flag integer NOT NULL);
INSERT INTO dw_batch_control VALUES (41, julianday('2003-05-10'), 1);
CREATE TABLE dw_message_table (program_name varchar(255), function_name varchar(255), message_number varchar(20),
                               message_severity varchar(2), message_text varchar(4000));
CREATE TABLE dw_audit_table (program_name varchar(255), field_name varchar(255), total_rows numeric(19),
                             integer_total numeric(19), dollar_total numeric(29,2));
SQL
common=("DBConnectionOutParameter=$DW" OutTableName=dw_batch_control TargetDatabase=MSACCESS Audit=Yes)

run "$BIN/QEXBM01" "${common[@]}"
run "$BIN/QEXBM02" "${common[@]}"
run "$BIN/QEXBM01" "${common[@]}"
echo "# A second open while batch 43 is still open is refused; its messages go to dw_message_table:"
run "$BIN/QEXBM01" "${common[@]}" ErrorMessageOutput=TargetDatabase

echo "dw_batch_control:"
sqlite3 -header -column "$WAREHOUSE" \
  "SELECT pk_batch_number, date(batch_date) AS batch_date, batch_complete_flag FROM dw_batch_control"
echo
echo "dw_message_table:"
sqlite3 -header -column "$WAREHOUSE" "SELECT program_name, function_name, message_number, message_severity, substr(message_text, 1, 60) AS message_text FROM dw_message_table"
echo
