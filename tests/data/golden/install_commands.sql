-- Scripts as people write them: values as typed, and the console commands of install scripts.
set timing off
rem PROMPT writes the rest of its line as typed.
prompt Creating tables ...   (step 1 -- of 3)
rem EXECUTE runs its call as typed: the literal keeps its letter case.
set serveroutput on
exec dbms_output.put_line('Mixed Case')
set serveroutput off
rem A tab separates words like a blank.
define	greeting = Hello
define greeting
rem Cyrillic names of definitions and bind variables ignore letter case.
define имя = Вася
define ИМЯ
variable сумма number
variable СУММА = 7.25
rem NUMBER bind variables keep their fractions.
begin :сумма := :сумма * 2; end;
/
print сумма
rem A query that begins with WITH prints its rows.
with q as (select 1 a from dual) select a from q;
rem A quoted unit name gets its compilation listing.
create or replace procedure "MyProc" is
begin
  x := ;
end;
/
rem An error inside a block is shown at its line and column.
begin
  null;
  no_such_proc;
end;
/
rem A malformed connect string is reported as such, its password unseen.
connect golden/Pw@Sec2@SANDBOX:MEMORY
rem COLUMN ... NEW_VALUE carries the last row of a query into a definition.
column who new_value current_user noprint
select user who from dual;
define current_user
rem A console command ending in " -" goes on on the next line.
prompt one -
two
rem @@ runs a file beside the calling script, with arguments; START does the same.
@@parts/greet.sql World
start parts/greet.sql "two words"
rem ACCEPT with nobody to ask takes its default.
accept tbs prompt 'Tablespace: ' default 'USERS'
define tbs
rem WHENEVER SQLERROR EXIT ends the run with the status given.
whenever sqlerror exit 3 rollback
select * from no_such_table;
prompt never shown
