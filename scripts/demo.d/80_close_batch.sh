# The night ends by closing batch 42. The next night opens 43; a second open
# while 43 is still open is refused, and its messages go to dw_message_table.
common=("DBConnectionOutParameter=$DW" OutTableName=dw_batch_control TargetDatabase=MSACCESS Audit=Yes)
run "$BIN/QEXBM02" "${common[@]}"
run "$BIN/QEXBM01" "${common[@]}"
run "$BIN/QEXBM01" "${common[@]}" ErrorMessageOutput=TargetDatabase

echo "dw_batch_control:"
sqlite3 -header -column "$WAREHOUSE" \
  "SELECT pk_batch_number, date(batch_date) AS batch_date, batch_complete_flag FROM dw_batch_control"
echo
echo "dw_message_table:"
sqlite3 -header -column "$WAREHOUSE" "SELECT program_name, function_name, message_number, message_severity,
  substr(message_text, 1, 60) AS message_text FROM dw_message_table"
echo
