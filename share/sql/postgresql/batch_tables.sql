/* The batch control table on PostgreSQL. QEXBM01 inserts its rows without
   naming columns: the table has exactly these three. The unique index on
   the open rows lets one batch at most be open, also when two QEXBM01 runs
   start together. The table lands in the first schema of the search_path
   (public unless the session sets another). Run with psql or QEXU002,
   again without harm. The installation then inserts the first batch,
   complete, for example VALUES (1, DATE '2003-05-10', 1). */
CREATE TABLE IF NOT EXISTS dw_batch_control (pk_batch_number integer NOT NULL PRIMARY KEY,
  batch_date date NOT NULL, batch_complete_flag integer NOT NULL);
CREATE UNIQUE INDEX IF NOT EXISTS one_open_batch ON dw_batch_control (batch_complete_flag)
  WHERE batch_complete_flag = 0;
