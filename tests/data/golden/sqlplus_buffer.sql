-- Statements left in the buffer: a "." line ends one without running it, "/" runs it;
-- SQLBLANKLINES OFF makes a blank line end a statement the same way.
set timing off
select 'kept' from dual
.
select 'run after all' from dual
.
/
begin
  dbms_output.put_line('never');
.
set sqlblanklines off
select 'cut'

from dual;
select 'whole' from dual;
set sqlbl on
select 'joined'

from dual;
-- LIST shows the buffer, the last line marked; RUN shows it and runs it again.
select 'listed' as word
  from dual;
list
l
run
create or replace procedure buffered_unit is
begin
  null;
end;
/
list
