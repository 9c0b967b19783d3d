-- Object types in SQL: columns of an object type, constructors, attributes through a table
-- alias, member and static methods, MAP ordering, attribute updates, NULL objects against
-- objects with NULL attributes; nested tables in SQL with the multiset operators.
set timing off
set serveroutput on

create type pt as object (
  x number, y number,
  member function dist return number,
  member function scaled(f number) return pt,
  static function origin return pt,
  map member function mag return number);
/
create type body pt as
  member function dist return number is begin return sqrt(mag()); end;
  member function scaled(f number) return pt is begin return pt(x * f, y * f); end;
  static function origin return pt is begin return pt(0, 0); end;
  map member function mag return number is begin return x * x + y * y; end;
end;
/
create table shapes (id number, name varchar2(10), p pt);
insert into shapes values (1, 'far', pt(3, 4));
insert into shapes values (2, 'near', pt(1, 1));
insert into shapes values (3, 'none', null);
insert into shapes values (4, 'half', pt(null, 2));
commit;

-- an object column shows as its constructor; a NULL object shows nothing
select s.id, s.p from shapes s order by s.id;
select * from shapes where id = 3;
-- attributes need the table's alias
select s.id, s.p.x, s.p.y from shapes s order by s.id;
select p.x from shapes;
-- methods take parentheses, also without arguments; static methods are called on the type
select s.name, s.p.dist() d from shapes s where s.id in (1, 2) order by s.id;
select s.p.scaled(2).x sx from shapes s where s.id = 1;
select pt.origin().x ox, pt(5, 6).y from dual;
-- a constructor in a condition; the MAP method orders and compares instances
select s.id from shapes s where s.p = pt(1, 1);
select s.id, s.name from shapes s where s.p is not null order by s.p;
select s.id from shapes s where s.p > pt(2, 2) and s.p.x is not null;
-- a NULL object is NULL; an object whose attributes are NULL is not
select s.id from shapes s where s.p is null;
select count(*) from shapes s where s.p.x is null;
update shapes s set s.p.x = 5 where s.id = 1;
select s.p from shapes s where s.id = 1;
-- PL/SQL reads the rows' objects and writes its own
declare
  v pt;
begin
  select p into v from shapes where id = 1;
  dbms_output.put_line(v.x || ',' || v.y || ' ' || round(v.dist, 3));
  insert into shapes values (5, 'plsql', v.scaled(10));
  insert into shapes values (6, 'moved', pt(1, 2).scaled(3));
end;
/
select s.id, s.p from shapes s where s.id > 4 order by s.id;
rollback;
-- an object variable is NULL until it is given an instance: its attributes cannot be set
declare
  n pt;
begin
  if n is null then dbms_output.put_line('n is atomically null'); end if;
  n.x := 1;
end;
/

-- nested tables in SQL
create type nums as table of number;
/
select cardinality(nums(1, 2, 3)) c from dual;
select nums(1, 2) multiset union nums(2, 3) u from dual;
select nums(1, 2, 2) multiset union distinct nums(2, 3) u from dual;
select nums(1, 2, 2) multiset intersect nums(2, 3) i, nums(1, 2, 2) multiset except nums(2) e from dual;
select set(nums(1, 2, 2, 3)) s from dual;
select 'member' r from dual where 2 member of nums(1, 2)
union all select 'not member' from dual where 5 not member of nums(1, 2)
union all select 'submultiset' from dual where nums(1) submultiset of nums(1, 2)
union all select 'a set' from dual where nums(1, 2) is a set
union all select 'not a set' from dual where nums(1, 1) is not a set
union all select 'empty' from dual where nums() is empty;
create table bags (id number, b nums);
insert into bags values (1, nums(1, 2, 3));
insert into bags values (2, nums());
select t.id, t.b, cardinality(t.b) n from bags t order by t.id;
select t.id from bags t where 3 member of t.b;
insert into bags values (3, null);
-- a nested table column's elements as rows of each row: a NULL or empty one has none
select t.id, x.column_value from bags t, table(t.b) x order by 1, 2;
