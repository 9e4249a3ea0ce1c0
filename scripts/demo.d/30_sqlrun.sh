# A maintenance script against the warehouse: builds and fills a region
# table; one statement names a table that does not exist, is reported, and
# the run goes on. The counts go to dw_audit_table.
cat > "$DEMO_DIR/regions.sql" <<'SQL'
* Region dimension, rebuilt every night
CREATE TABLE dim_region (pk_region_id integer NOT NULL PRIMARY KEY,
 region_name varchar(40));
INSERT INTO dim_region VALUES (1, 'North');
INSERT INTO dim_region VALUES (2, 'South');
* this table was never created: the statement fails, the run goes on
INSERT INTO dim_regoin VALUES (3, 'East');
UPDATE dim_region SET region_name = 'North West' WHERE pk_region_id = 1;
DELETE FROM dim_region WHERE pk_region_id = 99;
SQL

run "$BIN/QEXU002" "SQLFileName=$DEMO_DIR/regions.sql" "DBConnectionOutParameter=$DW" TargetDatabase=MSACCESS Audit=Yes

echo "dim_region:"
sqlite3 -header -column "$WAREHOUSE" "SELECT pk_region_id, region_name FROM dim_region"
echo
