-- Oracle's rules the engine must keep: record field defaults (nested too), SQL%ROWCOUNT after
-- FORALL, TO_DATE of input shorter than its format, CAST / EXTRACT / TRIM in expressions,
-- INSERTING outside a trigger, RAISE_APPLICATION_ERROR keeping the stack, parameter defaults
-- named in the declaring package, package types and collections used from another unit,
-- elements outside a nested table's count.
set timing off
set serveroutput on

declare
  type address_t is record (street varchar2(20), zip varchar2(10) := '00000');
  type person_t is record (name varchar2(10) := 'nobody', home address_t, age number default 18);
  p person_t;
begin
  dbms_output.put_line(p.name || ' ' || nvl(p.home.street, '-') || ' ' || p.home.zip || ' ' || p.age);
end;
/

create table items (id number, state varchar2(10));
declare
  type ids_t is table of number;
  ids ids_t := ids_t(1, 2, 3, 4);
begin
  forall i in 1 .. ids.count insert into items values (ids(i), 'new');
  dbms_output.put_line('inserted ' || sql%rowcount);
  forall i in 1 .. 2 update items set state = 'seen' where id <= 2;
  dbms_output.put_line('updated ' || sql%rowcount);
end;
/
create table items_copy (id number, state varchar2(10));
declare
  type rows_t is table of items%rowtype;
  r rows_t;
begin
  select * bulk collect into r from items order by id;
  forall i in 1 .. r.count insert into items_copy values (r(i).id, r(i).state || '!');
  dbms_output.put_line('copied ' || sql%rowcount);
end;
/
select * from items_copy order by id;

select to_char(to_date('24.12.2020', 'DD.MM.YYYY HH24:MI:SS'), 'YYYY-MM-DD HH24:MI:SS') midnight from dual;
select to_char(to_date('24.12.2020 13', 'DD.MM.YYYY HH24:MI:SS'), 'YYYY-MM-DD HH24:MI:SS') one_pm from dual;

declare
  v varchar2(20) := '  padded  ';
  d date := date '2020-03-04';
  n number;
begin
  v := trim(v);
  n := cast('12' as number) + extract(year from d);
  dbms_output.put_line('[' || v || '] ' || n || ' ' || trim(leading 'x' from 'xxab'));
  if inserting or updating or deleting then
    dbms_output.put_line('in a trigger');
  else
    dbms_output.put_line('not in a trigger');
  end if;
end;
/

begin
  begin
    raise no_data_found;
  exception when others then
    raise_application_error(-20001, 'lookup failed', true);
  end;
end;
/

create or replace package text_util is
  g_sep constant varchar2(1) := ',';
  g_width_def varchar2(30);
  subtype name_t is g_width_def%type;
  type names_t is table of varchar2(30);
  type by_pos_t is table of varchar2(30) index by pls_integer;
  family by_pos_t;
  function joined(p_a varchar2, p_b varchar2, p_sep varchar2 := g_sep) return varchar2;
end;
/
create or replace package body text_util is
  function joined(p_a varchar2, p_b varchar2, p_sep varchar2 := g_sep) return varchar2 is
  begin
    return p_a || p_sep || p_b;
  end;
begin
  family(1) := 'ann';
  family(2) := 'bob';
end;
/
create or replace procedure use_text_util is
  n text_util.name_t := 'short';
  l text_util.names_t := text_util.names_t('a', 'b', 'c');
begin
  dbms_output.put_line(text_util.joined('x', 'y') || ' ' || n || ' ' || text_util.family(2) || ' ' || l.count || ' ' || l(3));
end;
/
exec use_text_util

declare
  type names_t is table of varchar2(10);
  l names_t := names_t('only');
begin
  dbms_output.put_line(l(2));
end;
/
