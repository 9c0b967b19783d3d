-- Scripts cut where their authors meant, whichever tool they were written for.
set timing off
create table notes (id number, body varchar2(100));
-- Blank and comment lines inside a unit's header.
create or replace

-- what it returns
function twice(n number) return number is
begin
  return n * 2;
end;
/
select twice(21) from dual;
-- The dictionary's own DDL: EDITIONABLE units end at "/".
  CREATE OR REPLACE EDITIONABLE PROCEDURE "ADD_NOTE" (p_id NUMBER) IS
BEGIN
  INSERT INTO notes VALUES (p_id, 'added; by proc');
END;

/
exec add_note(10)
-- q-quotes with any delimiter: apostrophes, "--", "/*", ";" and "/" lines are text.
insert into notes values (1, q'[it's -- no comment; ]');
insert into notes values (2, q'{a /* b}');
insert into notes values (3, Q'!x'y!');
insert into notes values (4, q'<two
/
lines;>');
insert into notes values (5, q'(a) b)');
-- Quoted names holding "--", "/*" and ";".
select 1 "a--b", 2 "c/*d", 3 "e;f" from dual;
select id, body from notes order by id;
-- A lone ";" runs nothing.
;
-- A console command goes on after a final "-", with or without a blank before it.
prompt ready-
to -
run
-- A line that starts no command is rejected alone; the next statement runs as written.
Link to doc: https://docs.oracle.com/en/database/
select count(*) from notes;
drop table notes;
drop function twice;
drop procedure add_note;
-- National literals: N'...' and NQ'...' hold text as their plain forms do.
select n'abc' plain, nq'[it's; /* no comment */]' quoted from dual;
set serveroutput on
begin dbms_output.put_line(Nq'{in a block's text}'); end;
/
set serveroutput off
