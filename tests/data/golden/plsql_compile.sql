-- PL/SQL compiled before it runs: names, package members, tables and columns of embedded SQL,
-- GOTO and its labels, handlers in a package's initialisation, schema types and pipelined
-- functions read by SQL through TABLE(...).
set timing off
set serveroutput on

create table parts (id number, name varchar2(20), qty number);
insert into parts values (1, 'bolt', 10);
insert into parts values (2, 'nut', 25);
commit;

create or replace package stock is
  low_mark number := 15;
  function below(p_qty number) return varchar2;
end stock;
/
create or replace package body stock is
  function below(p_qty number) return varchar2 is
  begin
    return case when p_qty < low_mark then 'low' else 'ok' end;
  end;
end stock;
/
rem A procedure whose names resolve nowhere is stored INVALID with each error at its place.
create or replace procedure restock(p_id number) is
  v_row parts%rowtype;
  v_min stock.high_mark%type;
begin
  select * into v_row from parts where id = p_id;
  stock.reorder(p_id);
  v_row.qty := v_row.qty + missing_amount;
  update part set qty = 0 where id = p_id;
  update parts set quantity = 0 where id = p_id;
  p_id := 0;
end;
/

rem An anonymous block with such an error does not start: 'first' is never printed.
begin
  dbms_output.put_line('first');
  dbms_output.put_lin('second');
end;
/
select id, name, stock.below(qty) state from parts order by id;

rem GOTO: back to a label, forward past statements, out of a loop; never into an IF.
declare
  n number := 0;
begin
  <<again>>
  n := n + 1;
  if n < 3 then
    goto again;
  end if;
  for i in 1 .. 10 loop
    if i > 2 then
      goto finished;
    end if;
    dbms_output.put_line('loop ' || i);
  end loop;
  dbms_output.put_line('not printed');
  <<finished>>
  dbms_output.put_line('n = ' || n);
end;
/
begin
  goto inside;
  if 1 = 1 then
    <<inside>>
    null;
  end if;
end;
/
rem A package's initialisation may handle its own exceptions.
create or replace package settings is
  ratio number;
end settings;
/
create or replace package body settings is
begin
  ratio := 1 / 0;
exception
  when zero_divide then
    ratio := -1;
end settings;
/
exec dbms_output.put_line('ratio ' || settings.ratio)

rem Schema types, and functions whose rows SQL reads with TABLE(...).
create or replace type part_line as object (id number, label varchar2(30));
/
create or replace type part_lines as table of part_line;
/
create or replace function part_report(p_min number) return part_lines pipelined is
begin
  for r in (select id, name, qty from parts where qty >= p_min order by id) loop
    pipe row (part_line(r.id, r.name || ' x' || r.qty));
  end loop;
  return;
end;
/
select * from table(part_report(0));
select t.label from table(part_report(20)) t;

create or replace type int_list as table of number;
/
create or replace function evens(p_upto number) return int_list is
  l int_list := int_list();
begin
  for i in 1 .. p_upto loop
    if mod(i, 2) = 0 then
      l.extend;
      l(l.count) := i;
    end if;
  end loop;
  return l;
end;
/
select column_value from table(evens(7));
select p.name, e.column_value from parts p, table(evens(p.id * 2)) e order by 1, 2;

-- A block naming a type that failed to compile is itself in error; the session goes on.
create type broken_t as object (x no_such_type);
/
create table broken_uses (n number);
begin
  insert into broken_uses values (broken_t(1).x);
end;
/
declare v broken_t; begin null; end;
/
select count(*) from broken_uses;

-- CURSOR(subquery) passed to a function: a pipelined function streaming another query's rows,
-- and a scalar function counting them.
create or replace function doubled(p_rows sys_refcursor) return int_list pipelined is
  v number;
begin
  loop
    fetch p_rows into v;
    exit when p_rows%notfound;
    pipe row (v * 2);
  end loop;
  close p_rows;
  return;
end;
/
select column_value from table(doubled(cursor(select id from parts where name <> 'it''s' order by id)));
create or replace function row_count(p_rows sys_refcursor) return number is
  v varchar2(100);
  n number := 0;
begin
  loop
    fetch p_rows into v;
    exit when p_rows%notfound;
    n := n + 1;
  end loop;
  return n;
end;
/
select row_count(cursor(select name from parts)) n from dual;
select name, cursor(select id from parts p2 where p2.id = p.id) ids from parts p;
