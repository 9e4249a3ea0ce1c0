/* The batch control table on MariaDB. QEXBM01 inserts its rows without
   naming columns: the table shows exactly these three. MariaDB has no
   partial index: the invisible column open_batch is 0 on the open row and
   NULL on the others, and its unique index lets one batch at most be
   open, also when two QEXBM01 runs start together. The primary key serves
   InnoDB and a Galera cluster. The table lands in the default database of
   the session. Run with the mariadb client or QEXU002, again without
   harm. The installation then inserts the first batch, complete, for
   example VALUES (1, DATE '2003-05-10', 1). */
CREATE TABLE IF NOT EXISTS dw_batch_control (pk_batch_number integer NOT NULL PRIMARY KEY,
  batch_date date NOT NULL, batch_complete_flag integer NOT NULL,
  open_batch integer AS (CASE WHEN batch_complete_flag = 0 THEN 0 END) VIRTUAL INVISIBLE,
  UNIQUE KEY one_open_batch (open_batch)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
