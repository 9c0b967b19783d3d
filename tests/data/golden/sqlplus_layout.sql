-- Rows laid out as SQL*Plus lays them: LINESIZE, NUMWIDTH, NEWPAGE and COLUMN's wrapping.
set timing off
create table wide (id number, code varchar2(12), note varchar2(40), amount number);
insert into wide values (1, 'ALPHA', 'first row with a fairly long note', 12.5);
insert into wide values (22, 'BETA', null, 1234567890123);
-- A row wider than the line goes on on the next line; headings and underlines are cut alike.
set linesize 30
select id, code, note, amount from wide order by id;
-- A column wider than the line is as wide as the line.
set linesize 20
select note from wide where id = 1;
set linesize 200
-- NUMWIDTH: NUMBER columns that wide with their values on the right; '#'s when one does not fit.
set numwidth 6
select id, amount, amount / 8 as eighth from wide order by id;
-- A number model or a longer heading wins over NUMWIDTH.
column amount format 999.99
column id heading 'Identifier'
select id, amount from wide where id = 1;
column amount clear
column id clear
-- WORD_WRAPPED breaks between words, WRAPPED in chunks of the width, TRUNCATED cuts.
column note format a12 word_wrapped
select id, note from wide where id = 1;
column note format a12 wrapped
select id, note from wide where id = 1;
column note format a12 truncated
select id, note from wide where id = 1;
column note
column note clear
-- NEWPAGE: empty lines before the headings; NONE: none.
set newpage 3
select code from wide where id = 1;
set newpage none
select code from wide where id = 1;
set newpage 1
-- PAGESIZE: headings again on every page of 6 lines (a blank line and two of headings, 3 rows).
insert into wide select level + 100, 'ROW' || level, null, level from dual connect by level <= 7;
set pagesize 6
select id, code from wide where id > 100 order by id;
-- A row of two lines (LINESIZE) is not split across pages of 9 lines.
set linesize 8
set pagesize 9
select id, code from wide where id between 101 and 105 order by id;
set linesize 200
set pagesize 6
-- HEADING OFF keeps the pages and their blank lines.
set heading off
select id from wide where id > 100 order by id;
set heading on
set pagesize 14
-- TAB ON: runs of blanks reaching a tab stop are written as tabs.
set tab on
select code, id, amount from wide where id in (1, 22) order by id;
set tab off
show tab
show pagesize
show linesize
show numwidth
show newpage
drop table wide;
