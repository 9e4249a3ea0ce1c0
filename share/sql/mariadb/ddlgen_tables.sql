/* The metadata tables of the DDL generators QEXU003 and QEXU004 on
   MariaDB. The generators read each row by the position of its columns:
   keep their order (an installation may add columns of its own at the
   end). One row per table to write, one per column of it, each with the
   primary key that InnoDB and a Galera cluster want. The tables land in
   the default database of the session. Run with the mariadb client or
   QEXU002, again without harm. */
CREATE TABLE IF NOT EXISTS dw_ddl_gen_table (process_row varchar(1), table_name varchar(255) NOT NULL,
  view_name varchar(255), view_level varchar(255), table_storage varchar(255), index_storage varchar(255),
  table_ddl_file varchar(999), view_ddl_file varchar(999), PRIMARY KEY (table_name))
  ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
CREATE TABLE IF NOT EXISTS dw_ddl_gen_columns (table_name varchar(255) NOT NULL,
  column_name varchar(255) NOT NULL, view_column_name varchar(255), data_type varchar(31),
  col_number_in_table integer, key_position integer, nullable varchar(2), PRIMARY KEY (table_name, column_name))
  ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
