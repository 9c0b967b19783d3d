-- COLUMN: formats, headings, NOPRINT, NULL, JUSTIFY, WRAPPED / TRUNCATED, OLD_VALUE, listing, CLEAR.
set timing off
create table items (id number, name varchar2(40), price number, note varchar2(30));
insert into items values (1, 'A very long item name that wraps', 1234.5, null);
insert into items values (2, 'Short', 7, 'cheap');
insert into items values (3, 'Mid-size name', 0.25, null);
column name format a12 heading 'Item|Name'
column price format $9,999.99 heading Price justify right
column note null '-none-' heading 'Note'
column id noprint
select id, name, price, note from items order by id;
column name truncated
column price format 0999
select id, name, price from items order by id;
column name wrapped
column id print format 99.9
column price old_value last_price
select id, name, price from items order by id;
define last_price
column price
column nothing_here
column name clear
clear columns
select id, name from items order by id;
drop table items;
