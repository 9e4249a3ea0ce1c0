# The DDL generators: two warehouse tables described in the metadata tables,
# their scripts written by QEXU003 (filegroups) and QEXU004 (tablespaces).
sqlite3 "$WAREHOUSE" < "$SQL_SCRIPTS/ddlgen_tables.sql"
mkdir -p "$DEMO_DIR/ddl"
sqlite3 "$WAREHOUSE" <<SQL
INSERT INTO dw_ddl_gen_table VALUES
  ('y', 'customer', 'v_customer', 'detail', 'DATA01', 'INDEX01', '$DEMO_DIR/ddl/customer.sql', '$DEMO_DIR/ddl/v_customer.sql'),
  ('y', 'region', 'v_region', 'summary', 'DATA01', 'INDEX01', '$DEMO_DIR/ddl/region.sql', '$DEMO_DIR/ddl/v_region.sql');
INSERT INTO dw_ddl_gen_columns VALUES
  ('customer', 'customer_id', 'customer_id', 'int', 1, 1, 'N'),
  ('customer', 'customer_name', 'name', 'varchar(50)', 2, 0, 'Y'),
  ('customer', 'region_code', 'region', 'char(2)', 3, 2, 'n'),
  ('region', 'region_code', 'region', 'char(2)', 1, 1, 'N'),
  ('region', 'region_name', 'name', 'varchar(40)', 2, 0, 'Y');
SQL

run "$BIN/QEXU003" "DBConnectionOutParameter=$DW" TargetDatabase=MSACCESS OutSchemaName=dw Audit=Yes
for script in customer.sql v_customer.sql; do
  echo "--- $script"
  cat "$DEMO_DIR/ddl/$script"
  echo
done
echo

# QEXU004 takes its connection and names from its profile, never from the command line.
printf 'ConnectionString=%s\nCatalogName=main\nSchemaName=dw\n' "$DW" > "$DEMO_DIR/qexu004.profile"
chmod 600 "$DEMO_DIR/qexu004.profile"
export QEXU004_PROFILE="$DEMO_DIR/qexu004.profile"
run "$BIN/QEXU004" TargetDatabase=MSACCESS
echo "--- region.sql"
cat "$DEMO_DIR/ddl/region.sql"
echo
echo
