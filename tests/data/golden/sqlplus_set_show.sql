-- SQL*Plus's SET options with their meanings and abbreviations, and SHOW.
set timing off
create table staff (id number, name varchar2(20), bonus number);
insert into staff values (1, 'Ann', 1250.5);
insert into staff values (2, 'Bob', null);
insert into staff values (3, 'Cy', -7);
-- Rows without headings; a column separator; how NULL prints; no trailing blanks.
set pagesize 0
select id, name from staff order by id;
set pages 14
set colsep ' | '
set null (none)
set trimout on
select id, name, bonus from staff order by id;
set colsep ' '
set null ''
-- A number model for every NUMBER column.
set numformat 9,999.99
select id, bonus from staff order by id;
set numformat ''
-- FEEDBACK n: the row message only from n rows on.
set feedback 3
select id from staff where id < 3;
select id from staff;
set feedback on
-- Rows as CSV.
set markup csv on
select id, name, bonus from staff order by id;
set markup csv on delimiter ; quote off
select id, name from staff order by id;
-- A ";" at the end of the line is the delimiter, not the end of a statement.
set markup csv on delimiter |
set markup csv on delimiter ;
select id, name from staff where id = 1;
set markup csv off
-- DEFINE OFF stops substitution; DEFINE c makes c start a reference; VERIFY lists what changed.
define who = Ann
set define off
select count(*) from staff where name <> 'R&D';
set define ^
set verify on
select id from staff where name = '^who';
set define on
set verify off
-- SERVEROUTPUT with an unlimited buffer; options SQL*Plus has that change nothing here.
set serveroutput on size unlimited format wrapped
set serveroutput off
set sqlprompt 'hr> '
set tab off
set arraysize 100
set sqlblanklines on
show pagesize
show feed
show all
show user
show release
show sqlcode
show spool
drop table staff;
