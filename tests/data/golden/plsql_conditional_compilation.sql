-- Conditional compilation: branches chosen by DBMS_DB_VERSION and flags, inquiry directives, $ERROR.
set timing off
set serveroutput on
create or replace package cc_demo as
  $if dbms_db_version.version >= 18 $then
    c_kind constant varchar2(10) := 'new';
  $elsif dbms_db_version.ver_le_11_2 $then
    c_kind constant varchar2(10) := 'eleven';
  $else
    c_kind constant varchar2(10) := 'other';
  $end
  function who return varchar2;
end;
/
create or replace package body cc_demo as
  function who return varchar2 is
  begin
    return $$plsql_unit || ' line ' || $$plsql_line || ' ' || c_kind
      $if $$debug_on $then || ' debug' $end;
  end;
end;
/
select cc_demo.who from dual;
begin
  $if not dbms_db_version.ver_le_10 and (1 = 1 or $$x is null) $then
    dbms_output.put_line('block ' || nvl($$plsql_unit, 'anonymous'));
  $else
    this is not even pl/sql;
  $end
end;
/
create or replace procedure cc_fail is
begin
  $if dbms_db_version.version < 12 $then
    $error 'needs 12c, unit ' || $$plsql_unit $end
  $end
  null;
end;
/
show errors procedure cc_fail
select text from user_source where name = 'CC_DEMO' and type = 'PACKAGE' and line = 3;
-- "$" inside text, comments and names is no directive; an $IF without $END is a syntax error.
declare
  l_$x varchar2(20) := '$if $then $end';  -- $else
begin
  dbms_output.put_line(l_$x);
end;
/
create or replace procedure cc_open is
begin
  $if true $then null;
end;
/
