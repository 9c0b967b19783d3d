set timing off
select '&1' as arg from dual;
