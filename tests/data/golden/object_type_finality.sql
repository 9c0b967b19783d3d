-- Object types are FINAL unless declared NOT FINAL: a subtype UNDER a FINAL type does not
-- compile. A NOT INSTANTIABLE type has no constructor, in PL/SQL or in SQL; its subtypes have.
set timing off
set serveroutput on
create type sealed as object (a number);
/
create type sealed_child under sealed (b number);
/
show errors
create type shape as object (a number) not final not instantiable;
/
create type square under shape (b number);
/
declare
  v shape;
begin
  v := shape(1);
end;
/
select shape(1) from dual;
select square(1, 2) s from dual;
declare
  v shape;
begin
  v := square(3, 4);
  dbms_output.put_line(v.a);
end;
/
