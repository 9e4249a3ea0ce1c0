# The nightly store extract: unload a small table from the shop's SQLite file
# into a work file, load it into the warehouse, then load a corrected extract
# over it under InsertThenUpdate.
SHOP="$DEMO_DIR/shop.db"
sqlite3 "$SHOP" <<'SQL'
CREATE TABLE store (pk_store integer NOT NULL PRIMARY KEY, name varchar(30), city varchar(30));
INSERT INTO store VALUES (1, 'Rive Gauche', 'Paris'), (2, 'Shinjuku 新宿', 'Tōkyō'), (3, 'Harbour', NULL);
SQL
sqlite3 "$WAREHOUSE" "CREATE TABLE dim_store (pk_store integer NOT NULL PRIMARY KEY, name varchar(30), city varchar(30));"
shop=("DBConnectionInParameter=Driver=SQLite3;Database=$SHOP;" InTableName=store SourceDatabase=MSACCESS)
warehouse=("DBConnectionOutParameter=$DW" OutTableName=dim_store TargetDatabase=MSACCESS Audit=Yes)

run "$BIN/QEXU001" "${shop[@]}" "${warehouse[@]}" "WorkFileName=$DEMO_DIR/store.dat" DataMovementOption=Transfer
echo "The work file:"
cat "$DEMO_DIR/store.dat"
echo

sqlite3 "$SHOP" "UPDATE store SET city = 'Dublin' WHERE pk_store = 3; INSERT INTO store VALUES (4, 'Lakeside', 'Genève');"
echo "# A second extract: the same keys clash, InsertOnly refuses and InsertThenUpdate resolves them:"
run "$BIN/QEXU001" "${shop[@]}" "${warehouse[@]}" "WorkFileName=$DEMO_DIR/store.dat" InsertUpdateOption=InsertOnly
run "$BIN/QEXU001" "${shop[@]}" "${warehouse[@]}" "WorkFileName=$DEMO_DIR/store.dat" \
  InsertUpdateOption=InsertThenUpdate

echo "dim_store:"
sqlite3 -header -column "$WAREHOUSE" "SELECT * FROM dim_store"
echo
