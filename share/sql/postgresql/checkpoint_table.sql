-- The checkpoint table of QEXU001's CheckpointTable parameter, on PostgreSQL.
-- One row per work file and output table: every commit of the load updates
-- it in the same transaction, so that FirstRecord=Resume goes on exactly
-- after the last committed record. The name is free; the columns are not.
CREATE TABLE qex_checkpoint (
  work_file_name     VARCHAR(500) NOT NULL,
  out_table_name     VARCHAR(250) NOT NULL,
  work_file_size     BIGINT       NOT NULL,
  work_file_modified BIGINT       NOT NULL,  -- nanoseconds since 1970
  work_file_header   TEXT         NOT NULL,
  last_record        BIGINT       NOT NULL,  -- the last record committed (0: none)
  records_read       BIGINT       NOT NULL,
  records_inserted   BIGINT       NOT NULL,
  records_updated    BIGINT       NOT NULL,
  records_deleted    BIGINT       NOT NULL,
  records_rejected   BIGINT       NOT NULL,
  reject_file_bytes  BIGINT       NOT NULL,  -- the reject file's length at that commit
  load_done          INTEGER      NOT NULL,  -- 1 once the load ended well
  PRIMARY KEY (work_file_name, out_table_name)
);
