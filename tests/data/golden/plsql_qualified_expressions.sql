-- Qualified expressions: collections and records built in one expression, by index or by field name
set timing off
set serveroutput on
create or replace package inventory is
  type stock_t is table of number index by varchar2(10);
  type shelf_t is record (code varchar2(5), qty number := 0, note varchar2(20) := 'none');
  c_opening constant stock_t := stock_t('bolts' => 400, 'nuts' => 250);
end;
/
declare
  type by_pos_t is table of varchar2(10) index by pls_integer;
  p by_pos_t := by_pos_t(600 => 'far', -5 => 'below', 2 => 'two');
  i pls_integer;
  item varchar2(10) := 'washers';
  s inventory.stock_t := inventory.stock_t(item => 75);
  sh inventory.shelf_t := inventory.shelf_t(qty => 12, code => 'A-1');
begin
  i := p.first;
  while i is not null loop
    dbms_output.put_line(i || ' => ' || p(i));
    i := p.next(i);
  end loop;
  dbms_output.put_line('opening ' || inventory.c_opening.count || ': ' || inventory.c_opening('nuts'));
  dbms_output.put_line('named by a variable: ' || s.first || ' ' || s('washers'));
  dbms_output.put_line(sh.code || ' ' || sh.qty || ' ' || sh.note);
  sh := inventory.shelf_t('B-2', 3, 'top');
  dbms_output.put_line(sh.code || ' ' || sh.qty || ' ' || sh.note);
end;
/
-- a NULL index
declare
  type t is table of number index by pls_integer;
  k pls_integer;
  x t := t(k => 1);
begin
  null;
end;
/
-- a field the record does not have
declare
  r inventory.shelf_t;
begin
  r := inventory.shelf_t(code => 'C', shelf => 2);
end;
/
