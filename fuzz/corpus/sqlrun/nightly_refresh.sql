* Nightly refresh of the region table
CREATE TABLE region (id integer, name varchar(20));
INSERT INTO region (id, name)
 VALUES (1, 'North');   the rest of this line is dropped
*  a comment; between statements
INSERT INTO region VALUES (2, 'South'); INSERT INTO region VALUES (3, 'East');
UPDATE region SET name = 'it''s; cut' WHERE id > 1;
   * not a comment

DELETE FROM region WHERE id = 3