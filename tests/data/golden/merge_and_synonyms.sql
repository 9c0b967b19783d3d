-- MERGE, multi-table INSERT, synonyms, and the functions and query forms that came with them.
set timing off

create table stock (
  sku   varchar2(8) primary key,
  title varchar2(20) not null,
  qty   number(6) not null,
  price number(8,2)
);
create table delivery (sku varchar2(8), title varchar2(20), qty number(6), price number(8,2));
insert into stock values ('A-1', 'Гайка', 10, 1.5);
insert into stock values ('A-2', 'Болт', 0, 2.25);
insert into stock values ('B-7', 'Шайба', 3, 0.4);
insert into delivery values ('A-1', 'Гайка', 5, 1.6);
insert into delivery values ('A-2', 'Болт', 0, 2.25);
insert into delivery values ('C-3', 'Винт', 20, 0.9);
insert into delivery values ('C-4', 'Шуруп', 0, 0.7);

-- Matched rows are updated (and dropped when empty afterwards), new ones inserted.
merge into stock s
using delivery d
on (s.sku = d.sku)
when matched then
  update set s.qty = s.qty + d.qty, s.price = d.price
  delete where s.qty = 0
when not matched then
  insert (sku, title, qty, price) values (d.sku, d.title, d.qty, d.price)
  where d.qty > 0;
select sku, title, qty, price from stock order by sku;

-- A target row two source rows would change, an ON column in SET, a value too long.
merge into stock s using (select 'A-1' sku, 1 qty from dual union all select 'A-1', 2 from dual) d
on (s.sku = d.sku) when matched then update set s.qty = d.qty;
merge into stock s using delivery d on (s.sku = d.sku) when matched then update set s.sku = d.sku;
merge into stock s using dual on (s.sku = 'Z-9')
when not matched then insert (sku, title, qty) values ('Z-9', 'Очень длинное название товара', 1);
select count(*) from stock;

-- INSERT ALL and INSERT FIRST: one statement, the rows of every INTO counted together.
create table cheap (sku varchar2(8), price number(8,2));
create table dear (sku varchar2(8), price number(8,2));
insert all
  into cheap values (sku, price)
  into dear (sku) values (sku)
select sku, price from stock;
rollback;
insert first
  when price < 1 then into cheap values (sku, price)
  when price < 2 then into dear values (sku, price)
  else into dear (sku) values ('?' || sku)
select sku, price from stock;
select 'cheap' t, sku, price from cheap union all select 'dear', sku, price from dear order by 1, 2;

-- Synonyms: private, public, chains; a synonym of a missing object; errors as Oracle gives them.
create synonym goods for stock;
create public synonym all_goods for golden.stock;
create synonym items for goods;
update goods g set g.qty = g.qty + 1 where g.sku = 'A-1';
select items.sku, items.qty from items where items.sku like 'A%';
select count(*) from all_goods;
select synonym_name, table_owner, table_name from user_synonyms order by 1;
select owner, synonym_name from all_synonyms where owner = 'PUBLIC';
create synonym goods for delivery;
create or replace synonym goods for delivery;
select count(*) from goods;
create synonym nowhere for no_such_table;
select * from nowhere;
create synonym ping for pong;
create synonym pong for ping;
select * from ping;
drop synonym ping;
drop synonym ping;
drop public synonym all_goods;
drop public synonym all_goods;

-- Functions and query forms.
select hextoraw('cafe') raw_value, rawtohex(utl_raw.cast_to_raw('Ok')) hex,
       utl_raw.cast_to_varchar2(hextoraw('4f6b')) text from dual;
select extract(year from date '2026-12-13') y, extract(month from date '2026-12-13') m,
       extract(day from date '2026-12-13') d from dual;
select extract(hour from sysdate) from dual;
select translate('A-1/B-7', '-/', '_,') from dual;
select to_char(next_day(date '2026-12-13', 'FRIDAY'), 'DD.MM.YYYY') from dual;
select sku, price, round(100 * ratio_to_report(price) over (), 1) pct,
       round(price / sum(price) over () * 10, 2) tenth
  from stock order by sku;
(select sku from stock where qty > 5);
select count(*) from ((select sku from stock) union (select sku from delivery));

-- DROP TABLE with a foreign key pointing at it.
create table moves (sku varchar2(8), constraint moves_sku_fk foreign key (sku) references stock (sku));
drop table stock;
drop table stock cascade constraints purge;
drop table moves purge;
drop synonym goods;
drop synonym items;
drop table delivery;
drop table cheap;
drop table dear;
