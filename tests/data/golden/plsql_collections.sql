-- Nested tables as multisets: MULTISET UNION / INTERSECT / EXCEPT [DISTINCT], SET, CARDINALITY,
-- MEMBER OF, SUBMULTISET OF, IS A SET, IS EMPTY, their NULL rules; SYS.ODCI lists and
-- DBMS_UTILITY's name arrays as variable types.
set timing off
set serveroutput on

declare
  type nums_t is table of number;
  a nums_t := nums_t(1, 2, 3, 3);
  b nums_t := nums_t(3, 4);
  nothing nums_t;
  c nums_t;
  procedure show(p_label varchar2, p nums_t) is
    s varchar2(100);
  begin
    if p is null then
      dbms_output.put_line(p_label || ': NULL');
      return;
    end if;
    for i in 1 .. p.count loop
      s := s || p(i) || ' ';
    end loop;
    dbms_output.put_line(p_label || ': ' || s);
  end;
  function yn(p boolean) return varchar2 is
  begin
    return case when p then 'TRUE' when not p then 'FALSE' else 'NULL' end;
  end;
begin
  show('union', a multiset union b);
  show('union distinct', a multiset union distinct b);
  show('intersect', a multiset intersect b);
  show('except', a multiset except b);
  show('except distinct', a multiset except distinct b);
  show('set', set(a));
  show('with null', a multiset union nothing);
  dbms_output.put_line('cardinality ' || cardinality(a) || ' ' || nvl(to_char(cardinality(nothing)), 'NULL'));
  dbms_output.put_line('3 member ' || yn(3 member of a) || ', 9 member ' || yn(9 member of a) || ', 9 not member ' || yn(9 not member of a));
  dbms_output.put_line('null member ' || yn(null member of a));
  dbms_output.put_line('submultiset ' || yn(nums_t(3, 3) submultiset of a) || ' ' || yn(b submultiset of a));
  dbms_output.put_line('is a set ' || yn(a is a set) || ' ' || yn(b is a set) || ' ' || yn(nothing is a set));
  c := nums_t();
  dbms_output.put_line('is empty ' || yn(c is empty) || ' ' || yn(a is not empty));
end;
/

declare
  l sys.odcivarchar2list := sys.odcivarchar2list('x', 'y');
  n sys.odcinumberlist := sys.odcinumberlist(1, 2, 3);
  tab dbms_utility.uncl_array;
  cnt binary_integer;
  list varchar2(100);
begin
  dbms_output.put_line(l.count || ' ' || l(2) || ' ' || n(3));
  dbms_utility.comma_to_table('alpha, beta,"Gamma Delta"', cnt, tab);
  dbms_output.put_line(cnt || ' [' || tab(2) || '] [' || tab(3) || '] ' || nvl(tab(4), 'NULL'));
  dbms_utility.table_to_comma(tab, cnt, list);
  dbms_output.put_line(cnt || ' ' || list);
end;
/

-- Keys and elements of a package's subtypes, used from outside the package.
create or replace package names_pkg is
  subtype name_t is varchar2(100);
  subtype key_t is name_t;
  type names_t is table of name_t index by pls_integer;
  type by_name_t is table of number index by key_t;
end;
/
declare
  n names_pkg.names_t;
  b names_pkg.by_name_t;
begin
  n(1) := 'x';
  b('bob') := 2;
  b('ann') := 1;
  dbms_output.put_line(n(1) || ' ' || b.first || ' ' || b.last || ' ' || b.count);
end;
/

-- Nested tables compare equal when they hold the same elements in any order; NULL elements: unknown.
declare
  type nt is table of integer;
  a nt := nt(1, 2, 3); b nt := nt(3, 2, 1); c nt := nt(1, 2); d nt := nt(null); e nt := nt(null);
  procedure show(x boolean) is
  begin
    dbms_output.put_line(case when x is null then 'null' when x then 'true' else 'false' end);
  end;
begin
  show(a = b); show(a = c); show(a <> c); show(d = e); show(nt() = nt());
end;
/

-- Collections of collections: a(i)(j)(k) reads and writes an element of an element.
declare
  type d1 is table of varchar2(10) index by pls_integer;
  type d2 is table of d1 index by pls_integer;
  type d3 is table of d2 index by pls_integer;
  a d3;
  function f return d2 is r d2; begin r(1)(2) := 'f12'; return r; end;
begin
  a(1)(2)(3) := 'x';
  a(1)(5)(6) := 'y';
  dbms_output.put_line(a(1)(2)(3) || a(1)(5)(6) || ' ' || a(1).count || ' ' || a(1)(5).count || ' ' || f()(1)(2));
  dbms_output.put_line(case when a(1)(2).exists(3) then 'yes' else 'no' end);
end;
/
