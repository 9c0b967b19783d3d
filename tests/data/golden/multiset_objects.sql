-- The multiset operators on collections of objects compare the elements by their type's MAP
-- method (rat(1, 2) and rat(2, 4) are one value); records, and objects without MAP or ORDER,
-- cannot be compared: every operator but UNION [ALL] fails with PLS-00306 naming it.
set timing off
set serveroutput on
create type rat as object (n number, d number, map member function v return number);
/
create type body rat as
  map member function v return number is begin return n / d; end;
end;
/
create type rats as table of rat;
/
create type plain as object (a number);
/
create type plains as table of plain;
/
select rats(rat(1, 2), rat(1, 3)) multiset union distinct rats(rat(2, 4)) u from dual;
select rats(rat(1, 2), rat(1, 3)) multiset except rats(rat(2, 4)) e from dual;
select rats(rat(1, 2), rat(1, 3)) multiset intersect rats(rat(2, 4)) i from dual;
select plains(plain(1)) multiset union plains(plain(1)) u from dual;
declare
  z rats;
begin
  z := set(rats(rat(1, 2), rat(2, 4), rat(3, 1)));
  dbms_output.put_line(z.count || ' distinct');
  z := rats(rat(1, 2), rat(1, 3)) multiset except distinct rats(rat(2, 4));
  dbms_output.put_line(z(1).n || '/' || z(1).d || ' left');
end;
/
declare
  type pair is record (a number);
  type pairs is table of pair;
  x pairs := pairs();
  z pairs;
begin
  x.extend;
  x(1).a := 1;
  z := x multiset union x;
  dbms_output.put_line(z.count || ' after union');
  z := x multiset intersect distinct x;
end;
/
