/* The checkpoint table of QEXU001 on MariaDB, for its CheckpointTable
   parameter. One row per work file and output table: every commit of the
   load rewrites it in the same transaction (the work file by name, size,
   modification time in nanoseconds since 1970 and header line, the last
   record committed (0 for none), the counts so far, the reject file length
   at that commit, load_done 1 once the load ended well), so that
   FirstRecord=Resume goes on exactly after the last committed record. The
   name of the table is free, its columns are not. InnoDB: the row must
   be in the load transaction. Run with the
   mariadb client or QEXU002, again without harm. */
CREATE TABLE IF NOT EXISTS qex_checkpoint (
  work_file_name varchar(500) NOT NULL, out_table_name varchar(250) NOT NULL,
  work_file_size bigint NOT NULL, work_file_modified bigint NOT NULL,
  work_file_header mediumtext NOT NULL, last_record bigint NOT NULL,
  records_read bigint NOT NULL, records_inserted bigint NOT NULL, records_updated bigint NOT NULL,
  records_deleted bigint NOT NULL, records_rejected bigint NOT NULL,
  reject_file_bytes bigint NOT NULL, load_done integer NOT NULL,
  PRIMARY KEY (work_file_name, out_table_name)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
