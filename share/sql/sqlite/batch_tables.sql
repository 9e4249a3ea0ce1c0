/* The batch control table on SQLite. QEXBM01 inserts its rows without
   naming columns: the table has exactly these three. batch_date holds a
   Julian day number, so that MAX(batch_date) + 1 is the next day: write
   it with julianday('2003-05-10'), read it with date(batch_date). The
   unique index on the open rows lets one batch at most be open, also when
   two QEXBM01 runs start together. Run with sqlite3 or QEXU002, again
   without harm. The installation then inserts the first batch, complete,
   for example VALUES (1, julianday('2003-05-10'), 1). */
CREATE TABLE IF NOT EXISTS dw_batch_control (pk_batch_number integer NOT NULL PRIMARY KEY,
  batch_date real NOT NULL, batch_complete_flag integer NOT NULL);
CREATE UNIQUE INDEX IF NOT EXISTS one_open_batch ON dw_batch_control (batch_complete_flag)
  WHERE batch_complete_flag = 0;
