-- A tour of PL/SQL in the sandbox database:
--   cd examples && tarvex-cli me/secret@SANDBOX:PLSQL plsql_tour.sql
set timing off
set serveroutput on

rem A table to work on
create table tour_orders (id number primary key, customer varchar2(30), amount number, placed date);
insert into tour_orders values (1, 'Иванов', 120, date '2026-01-15');
insert into tour_orders values (2, 'Petrov', 80, date '2026-02-01');
insert into tour_orders values (3, 'Иванов', 45, date '2026-02-20');
commit;

rem An anonymous block: variables, a cursor FOR loop, IF, DBMS_OUTPUT
declare
  total number := 0;
begin
  for o in (select customer, amount from tour_orders order by id) loop
    total := total + o.amount;
    if o.amount > 100 then
      dbms_output.put_line(o.customer || ': a large order of ' || o.amount);
    end if;
  end loop;
  dbms_output.put_line('total ' || total);
end;
/

rem A stored function, called from SQL
create or replace function with_tax(p_amount number) return number is
begin
  return round(p_amount * 1.2, 2);
end with_tax;
/
select id, amount, with_tax(amount) gross from tour_orders order by id;

rem A procedure with an OUT parameter, called with a bind variable
create or replace procedure customer_total(p_customer varchar2, p_total out number) is
begin
  select nvl(sum(amount), 0) into p_total from tour_orders where customer = p_customer;
end;
/
variable total number
exec customer_total('Иванов', :total)
print total

rem A package keeps its state for the session
create or replace package tour_counter is
  procedure hit;
  function hits return number;
end;
/
create or replace package body tour_counter is
  n number := 0;
  procedure hit is begin n := n + 1; end;
  function hits return number is begin return n; end;
end;
/
exec tour_counter.hit
exec tour_counter.hit
begin
  dbms_output.put_line('hits: ' || tour_counter.hits);
end;
/

rem A trigger fills a column, another refuses bad rows
create or replace trigger tour_orders_upper
  before insert on tour_orders
  for each row
begin
  :new.customer := upper(:new.customer);
end;
/
create or replace trigger tour_orders_check
  before insert or update on tour_orders
  for each row
begin
  if :new.amount <= 0 then
    raise_application_error(-20001, 'an order needs a positive amount');
  end if;
end;
/
insert into tour_orders values (4, 'sidorov', 10, sysdate);
select customer from tour_orders where id = 4;
insert into tour_orders values (5, 'nobody', 0, sysdate);

rem Exceptions are caught by name; the others end the block with their stack
declare
  v number;
begin
  select amount into v from tour_orders where id = 99;
exception
  when no_data_found then
    dbms_output.put_line('no order 99 (' || sqlerrm || ')');
end;
/
begin
  customer_total(null, :total);
  execute immediate 'select amount from tour_orders where id = :1' into :total using 42;
end;
/

rem GOTO jumps to a label of the same or an enclosing statement sequence
declare
  n number := 0;
begin
  loop
    n := n + 1;
    if n = 3 then
      goto done;
    end if;
  end loop;
  <<done>>
  dbms_output.put_line('left the loop at ' || n);
end;
/

rem Types of the schema, and a pipelined function that SQL reads as a table
create or replace type tour_line as object (id number, customer varchar2(30));
/
create or replace type tour_lines as table of tour_line;
/
create or replace function big_orders(p_min number) return tour_lines pipelined is
begin
  for r in (select id, customer from tour_orders where amount >= p_min order by id) loop
    pipe row (tour_line(r.id, r.customer));
  end loop;
  return;
end;
/
select * from table(big_orders(100));

rem A collection variable read by SQL, and regular expressions in SQL and PL/SQL
declare
  l_lines tour_lines := tour_lines(tour_line(1, 'Anna Petrova'), tour_line(2, 'bob@example'), tour_line(3, 'Ivan Ivanov'));
begin
  for r in (select id, regexp_replace(customer, '(\w+) (\w+)', '\2, \1') name
              from table(l_lines) where not regexp_like(customer, '@') order by id) loop
    dbms_output.put_line(r.id || ': ' || r.name);
  end loop;
end;
/

rem A unit whose names resolve nowhere is stored with its errors
create or replace procedure tour_broken is
begin
  update tour_order set amount = 0;
  tour_counter.no_such_member;
end;
/
show errors procedure tour_broken

rem Clean up
drop procedure tour_broken;
drop function big_orders;
drop type tour_lines;
drop type tour_line;
drop trigger tour_orders_check;
drop trigger tour_orders_upper;
drop package tour_counter;
drop procedure customer_total;
drop function with_tax;
drop table tour_orders;
