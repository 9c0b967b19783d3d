-- The console commands on the sandbox database.
set timing off
set charwidth 40
show sga

prompt Параметры
show parameters nls_date

create table notes (id number primary key, body clob);
insert into notes values (1, 'Первая заметка');
commit;

variable n number
variable c clob
variable name varchar2
variable
variable name = "Tarvex"
lob read c 'select body from notes where id = 1'
print c name

begin
  :n := 6 * 7;
end;
/
print n

lob write c 'select body from notes where id = 1'
lob save notes_1.txt 'select body from notes where id = 1'

create or replace procedure greet(who varchar2) is
begin
  dbms_output.put_line('Hello, ' || who);
end;
/
set serveroutput on
exec greet('world')

create or replace procedure broken is
begin
  this is not plsql;
end;
/
show errors
extract ddl procedure greet

define tab = notes
select id, substr(body, 1, 20) body from &tab;
select length('&field(1)') len from dual;

set autotrace on explain
select * from notes where id = 1;
set autotrace off

spool commands_out
prompt spooled
spool
spool off
