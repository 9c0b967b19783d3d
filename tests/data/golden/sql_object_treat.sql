-- A column of a NOT FINAL type holds its subtypes' instances: TREAT(x AS t) is the instance
-- when it is a t (or a t's subtype), NULL otherwise; x IS [NOT] OF ([ONLY] t) asks the same and
-- is NULL for a NULL x. TREAT(x AS t).procedure() in PL/SQL dispatches on the instance's own
-- type; on a NULL instance it is ORA-30625.
set timing off
set serveroutput on
create type person as object (name varchar2(10), member procedure hello) not final;
/
create type body person as
  member procedure hello is begin dbms_output.put_line('person ' || name); end;
end;
/
create type student under person (school varchar2(10), overriding member procedure hello) not final;
/
create type body student as
  overriding member procedure hello is begin dbms_output.put_line('student ' || name || ' at ' || school); end;
end;
/
create type graduate under student (year number);
/
create table people (id number, p person);
insert into people values (1, person('ann'));
insert into people values (2, student('bob', 'mit'));
insert into people values (3, graduate('cy', 'ucl', 2020));
insert into people values (4, null);
select id, treat(p as student).school from people order by id;
select id, treat(p as graduate) g from people order by id;
select id from people t where t.p is of (student) order by id;
select id from people t where t.p is of type (only student, graduate) order by id;
select id from people t where t.p is of (only person);
select id from people t where t.p is not of (student) order by id;
declare
  x person := graduate('dee', 'eth', 2021);
begin
  treat(x as student).hello();
  x.hello();
end;
/
declare
  x person := person('eve');
begin
  treat(x as student).hello();
end;
/
declare
  n person;
begin
  n.hello();
end;
/
