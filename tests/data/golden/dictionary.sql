-- The dictionary: DESCRIBE, SHOW, compilation errors, EXTRACT and the dictionary views.
set timing off
create table staff (
  id      number(6) primary key,
  name    varchar2(40) not null,
  salary  number(8,2),
  hired   date
);
comment on column staff.name is 'ФИО';
create user other identified by other;
connect other/other@SANDBOX:MEMORY
create table staff (code varchar2(5));
connect golden/golden@SANDBOX:MEMORY

desc staff
desc golden.staff
describe other.staff
desc no_such_table
select column_name, data_type, data_length, nullable from user_tab_columns
 where table_name = 'STAFF' order by column_id;

show parameters
show parameters nls_date
show parameters NOSUCHPARAMETER

create or replace procedure raise_salary(p_id number, p_pct number) is
begin
  update staff set salary = salary * (1 + p_pct / 100) where id = p_id;
end;
/
create or replace procedure broken is
begin
  x := ;
end;
/
show errors
show errors procedure broken
select name, type, line, position from all_errors where name = 'BROKEN';
select line, replace(replace(text, chr(13)), chr(10)) text from user_source where name = 'RAISE_SALARY' order by line;

create or replace package counter is
  procedure bump;
end counter;
/
create or replace package body counter is
  procedure bump is
  begin
    null;
  end bump;
end counter;
/
extract ddl procedure raise_salary
extract ddl counter
extract ddl package body counter
extract ddl procedure nosuch
extract source counter
