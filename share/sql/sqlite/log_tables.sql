/* The log tables of the toolkit on SQLite: dw_message_table takes the messages
   of a run with ErrorMessageOutput=TargetDatabase, dw_audit_table its counts
   with Audit=Yes. The programs name the columns they write, so each table
   also has a key of its own, in the order the rows were written. The
   widths are those the programs write: 255 for names, 20 for a message
   number, 2 for a severity, 4000 for a message text, 19 and 29 digits for
   the totals. Run with sqlite3 or QEXU002, again without harm. */
CREATE TABLE IF NOT EXISTS dw_message_table (program_name varchar(255), function_name varchar(255),
  message_number varchar(20), message_severity varchar(2), message_text varchar(4000),
  message_id integer PRIMARY KEY);
CREATE TABLE IF NOT EXISTS dw_audit_table (program_name varchar(255), field_name varchar(255),
  total_rows numeric(19), integer_total numeric(19), dollar_total numeric(29,2),
  audit_id integer PRIMARY KEY);
