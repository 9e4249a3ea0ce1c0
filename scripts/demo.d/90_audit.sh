echo "dw_audit_table:"
sqlite3 -header -column "$WAREHOUSE" "SELECT program_name, field_name, total_rows FROM dw_audit_table"
