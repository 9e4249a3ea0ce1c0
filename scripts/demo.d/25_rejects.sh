# Bad records: the sales extract holds a sale the warehouse refuses (a
# negative amount). With a reject file the load puts it there and goes on
# with the rest (exit status 1: not everything was loaded); mended, the
# reject file loads with the same command.
SHOP="$DEMO_DIR/shop.db"
sqlite3 "$SHOP" <<'SQL'
CREATE TABLE sale (pk_sale integer NOT NULL PRIMARY KEY, pk_store integer, amount numeric(10,2));
INSERT INTO sale VALUES (1, 1, 12.50), (2, 2, 8.00), (3, 1, -4.00), (4, 3, 19.90);
SQL
sqlite3 "$WAREHOUSE" "CREATE TABLE fact_sale (pk_sale integer NOT NULL PRIMARY KEY, pk_store integer,
  amount numeric(10,2) CHECK (amount >= 0));"
shop=("DBConnectionInParameter=Driver=SQLite3;Database=$SHOP;" InTableName=sale SourceDatabase=MSACCESS)
warehouse=("DBConnectionOutParameter=$DW" OutTableName=fact_sale TargetDatabase=MSACCESS Audit=Yes)

run "$BIN/QEXU001" "${shop[@]}" "${warehouse[@]}" "WorkFileName=$DEMO_DIR/sale.dat" \
  "RejectFileName=$DEMO_DIR/sale.rej"
echo "The reject file (a work file of the refused records):"
cat "$DEMO_DIR/sale.rej"
echo

echo "# The sale was a refund of 4.00: mended, the reject file loads with the same command."
sed -i 's/~-4~0~$/~4~0~/' "$DEMO_DIR/sale.rej"
run "$BIN/QEXU001" "${warehouse[@]}" "WorkFileName=$DEMO_DIR/sale.rej" DataMovementOption=Load \
  "RejectFileName=$DEMO_DIR/sale.rej2"

echo "fact_sale:"
sqlite3 -header -column "$WAREHOUSE" "SELECT * FROM fact_sale"
echo
