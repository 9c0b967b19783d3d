-- SQL*Plus's other commands: one line each, never sent to the server nor joined with the
-- statement after them; those without a meaning here are skipped with a note, not as failures.
set timing off
whenever sqlerror exit failure
break on id skip 1
compute sum of n on id
ttitle 'Report'
btitle off
repheader off
repfooter off
host ls
!ls
$dir
pause Press Enter
save x.sql
get x.sql
edit
list
input
append x
change /a/b
del
run
store set x.sql
help set
archive log list
recover database
startup
shutdown immediate
attribute a format a10
copy from a to b create t using select 1 from dual
xquery for $i in (1) return $i
oradebug setmypid
timing start t1
clear breaks
clear computes
clear screen
clear columns
select 1 as n from dual;
prompt the run goes on: nothing above failed
