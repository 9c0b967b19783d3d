-- Substitution variables and every SET option. SHOW SGA is left out: its figures are the
-- sandbox's real memory use, which differs from run to run.
set timing off
create table cities (id number, name varchar2(20), people number);
insert into cities values (1, 'Москва', 13000000);
insert into cities values (2, 'Тверь', 400000);
commit;

define
define tab = cities
define who = "Тверь"
define n = 1
define tab
define
define nosuch
define x =
define = 5
select name from &tab where id = &n;
select id from &tab where name = '&who';
select '&tab.s' plural, '&n.0' ten from dual;
select name from &Tab where id = &n + &n;
select '&undefined' kept from dual;
select id, name from cities where id = 2;
select '&field(1)' last_name, &field(0) + 1 next_id from dual;
select '&field(5)' from dual;
undefine n who
undefine n
undefine
define

rem Every SET option: its confirmation, then its errors.
set serveroutput on
set serverout off
set serveroutput on size 200000
set serveroutput on size
set serveroutput on size lots
set serveroutput maybe
set serveroutput off
set heading off
set hea on
set heading maybe
set echo on
set echo yes
set ti off
set time off
set time maybe
set history on
set history off
set history maybe
set timi off
set timing off
set timing maybe
set feed off
set feedback on
set feedback maybe
set wra on
set wrap off
set wrap maybe
set charwidth 50
set charwidth 0
set charwidth abc
set charwidth
set tim on
set head on
set nosuch
set autotrace on
set autot traceonly explain
set autotrace on statistics
set autotrace trace
set autotrace on exp stat all
set autotrace off
set autotrace maybe
set autotrace on bogus
set autotrace on stat exp
set autotrace off
set echo off
select count(*) from cities;
set echo on
show nosuch
show
