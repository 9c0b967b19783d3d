-- CLOB columns written through their locators by DBMS_LOB, once SELECT ... FOR UPDATE has
-- locked the row, and DBMS_LOB's read functions on columns in SQL.
set timing off
set serveroutput on

create table notes (id number primary key, body clob);
insert into notes values (1, 'first line');
insert into notes values (2, 'draft:');
commit;

declare
  l clob;
begin
  select body into l from notes where id = 1 for update;
  dbms_lob.writeappend(l, 12, ' second line');
  dbms_lob.write(l, 5, 1, 'FIRST');
  dbms_output.put_line('length now ' || dbms_lob.getlength(l));
  select body into l from notes where id = 2 for update;
  dbms_lob.append(l, 'filled later');
end;
/
select id, body from notes order by id;

declare
  l clob;
  n number := 6;
begin
  select body into l from notes where id = 2 for update;
  dbms_lob.erase(l, n, 1);
  dbms_lob.trim(l, 10);
  dbms_output.put_line('erased ' || n || ': [' || l || ']');
end;
/
select id, body from notes order by id;

rem Without FOR UPDATE the row is not locked: Oracle refuses the write.
declare
  l clob;
begin
  select body into l from notes where id = 1;
  dbms_lob.writeappend(l, 1, '!');
end;
/
rem A temporary LOB is written without a row.
declare
  t clob;
begin
  dbms_lob.createtemporary(t, true, dbms_lob.call);
  dbms_lob.writeappend(t, 5, 'hello');
  dbms_lob.copy(t, 'HE', 2, 1, 1);
  dbms_output.put_line(t || ' ' || dbms_lob.instr(t, 'l', 1, 2));
  dbms_lob.freetemporary(t);
end;
/
select id, dbms_lob.getlength(body) len, dbms_lob.substr(body, 5, 1) head, dbms_lob.instr(body, 'line') at,
       dbms_lob.compare(body, 'FIRST line second line') same
from notes order by id;
rollback;
-- a BLOB's length and pieces count bytes, a CLOB's characters
declare
  b blob := hextoraw('0102030405');
  c clob := 'Привет';
begin
  dbms_output.put_line(dbms_lob.getlength(b) || ' ' || dbms_lob.substr(b, 2, 3) || ' ' || dbms_lob.getlength(c) || ' ' || dbms_lob.substr(c, 2, 3));
end;
/
declare
  b blob;
  piece raw(10);
  amount integer := 2;
begin
  dbms_lob.createtemporary(b, true);
  dbms_lob.writeappend(b, 3, hextoraw('AABBCC'));
  dbms_lob.write(b, 2, 5, hextoraw('EEFF'));
  dbms_output.put_line(dbms_lob.getlength(b) || ' ' || rawtohex(b));
  dbms_lob.read(b, amount, 2, piece);
  dbms_output.put_line(amount || ' ' || rawtohex(piece));
  dbms_lob.trim(b, 2);
  dbms_output.put_line(dbms_lob.getlength(b) || ' ' || rawtohex(b));
end;
/
