-- SQL statements, their completion messages and the printing of rows.
set timing off

create table items (
  id    number(5) primary key,
  name  varchar2(20) not null,
  price number(8,2),
  qty   number,
  added date
);
create index items_name_i on items (name);
create sequence items_seq start with 10 increment by 5;
comment on table items is 'Товары';
comment on column items.price is 'Цена';

-- Row counts: 1 строка, 2 строки, 4 строки, 6 строк, 0 строк, then 11 to 22.
insert into items values (items_seq.nextval, 'Молоток', 450.5, 3, to_date('05.03.2024', 'DD.MM.YYYY'));
select items_seq.currval from dual;
insert into items (id, name, price) values (items_seq.nextval, 'Gvozdi', 0.75);
insert into items (id, name) select id + 100, name || '-2' from items;
insert into items (id, name, price, qty)
  select id + 200, name || '-3', price, 1 from items where id < 200;
select count(*) from items;
update items set qty = 7 where id > 100;
update items set qty = nvl(qty, 0) + 1 where id < 0;
delete from items where id = 115;

create table nums (n number);
insert into nums values (1);
insert into nums select n + 1 from nums;
insert into nums select n + 2 from nums;
insert into nums select n + 4 from nums;
insert into nums select n + 8 from nums where n <= 3;
insert into nums select n + 11 from nums;
update nums set n = n where n <= 12;
insert into nums select n + 22 from nums;
delete from nums where n > 31;
update nums set n = n where n <= 21;
delete from nums where n > 17;
delete from nums;

-- Functions and dual; numbers print without trailing zeros, dates in the default format.
select 1 + 1 two, 10 / 4 quarter, 2.50 * 2 five, -0.5 neg, 7/8 frac from dual;
select nvl(null, 'x') a, nvl2(null, 'y', 'n') b, nvl2('v', 'y', 'n') c,
       decode(2, 1, 'one', 2, 'two', 'other') d, decode(9, 1, 'one', 'other') e
  from dual;
select to_char(to_date('2024-02-29 13:45:07', 'YYYY-MM-DD HH24:MI:SS'), 'DD.MM.YYYY HH24:MI:SS') ts,
       to_date('01.01.2000', 'DD.MM.YYYY') d2000,
       to_char(1234.5) num_text
  from dual;
select substr('Привет, мир', 9) s1, substr('abcdef', 2, 3) s2, instr('banana', 'an') i1,
       instr('banana', 'an', 1, 2) i2, lpad('7', 3, '0') lp, rpad('ab', 5, '.') rp
  from dual;
select trunc(15.79) t1, trunc(15.79, 1) t2, round(15.75, 1) r1, round(-2.5) r2, mod(17, 5) m1, mod(-7, 3) m2
  from dual;
select trunc(to_date('17.05.2023 18:30', 'DD.MM.YYYY HH24:MI')) day from dual;
select id, name, price, qty, added from items where id < 100 order by id;

-- NULL columns, a query without rows.
select name, price, qty from items where id in (10, 15, 115) order by id;
select null nothing, name from items where id = 10;
select * from items where 1 = 0;

-- A view and long values.
create or replace view items_v as select id, name || ' / ' || nvl(to_char(price), '-') label from items;
select label from items_v where id = 10;
select rpad('x', 30, 'y') long_value, 'z' short from dual;
set charwidth 12
select rpad('x', 30, 'y') long_value, 'z' short from dual;
set wrap on
select rpad('x', 30, 'y') long_value, 'z' short from dual;
set wrap off
set charwidth 1000

-- Headings and feedback switched off.
set heading off
select id, name from items where id < 20 order by id;
set heading on
set feedback off
select id from items where id = 10;
update items set qty = 0 where id = 10;
set feedback on

-- Transactions.
savepoint before_delete;
delete from items where id > 200;
select count(*) from items;
rollback to savepoint before_delete;
select count(*) from items;
commit;
delete from items;
rollback;
select count(*) from items;

-- Privileges, TRUNCATE and DROP.
grant select on items to public;
revoke select on items from public;
truncate table nums;
select count(*) from nums;
drop view items_v;
drop index items_name_i;
drop sequence items_seq;
drop table nums;
drop table items;
