set timing off
set feedback off
column 1 new_value 1 noprint
select null as "1" from dual where 1 = 0;
column owner_name new_value owner_name noprint
select coalesce('&&1', 'APP') as owner_name from dual;
define suffix = _V2
set feedback on
