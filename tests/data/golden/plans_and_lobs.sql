-- Plans, CLOBs, bind variables, DBMS_OUTPUT and EXEC.
set timing off
create table docs (id number primary key, title varchar2(20), body clob);
create index docs_title_i on docs (title);
insert into docs values (1, 'Первый', 'Текст первого документа');
insert into docs values (2, 'Second', 'abcdefghij');
commit;

explain plan set statement_id = 'q1' for select title from docs where id = 1;
select plan_table_output from table(dbms_xplan.display('PLAN_TABLE', 'q1'));
set autotrace traceonly explain
select title from docs where title = 'Second';
set autotrace off

select id, title, body from docs order by id;
variable c clob
variable n number
variable s varchar2
variable
lob read c 'select body from docs where id = 1'
print c
variable c = "Новый"
lob write c 'select body from docs where id = 2'
select body from docs where id = 2;
lob clear 'select body from docs where id = 2'
select nvl(to_char(length(body)), 'пусто') len from docs where id = 2;
lob read x 'select body from docs where id = 1'
lob read n 'select body from docs where id = 1'
lob read c 'select body from docs where id = 99'
lob read c
lob nosuch c
rollback;

begin
  :n := 6 * 7;
  :s := 'значение ' || :n;
end;
/
print n s
print
select id, title from docs where id = :n - 41;
variable s = Second
select id from docs where title = :s;
variable s = 'Second'
select id from docs where title = :s;
select id from docs where id = :undeclared;

set serveroutput on
begin
  for i in 1 .. 3 loop
    dbms_output.put_line('строка ' || i);
  end loop;
end;
/
create or replace procedure set_title(p_id number) is
begin
  update docs set title = 'Обновлён' where id = p_id;
  dbms_output.put_line('обновлено: ' || sql%rowcount);
end;
/
exec set_title(2)
exec set_title(:n)
set serveroutput off
select id, title from docs order by id;
rollback;
