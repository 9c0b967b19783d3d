-- TABLE() over a collection that a MULTISET operator computes, in SQL and in PL/SQL
set serveroutput on
set timing off
create type tag_list as table of varchar2(20);
/
create table posts (id number, tags tag_list, hidden tag_list) nested table tags store as posts_tags nested table hidden store as posts_hidden;
insert into posts values (1, tag_list('sql', 'plsql', 'tuning'), tag_list('tuning'));
insert into posts values (2, tag_list('backup'), tag_list());
select column_value from table(tag_list('a', 'b') multiset union tag_list('b', 'c'));
select column_value from table(cast(tag_list('a', 'b', 'b') as tag_list) multiset union distinct tag_list('c')) order by 1;
select p.id, v.column_value from posts p, table(p.tags multiset except p.hidden) v order by p.id, 2;
-- CAST of a collection to its own type is the collection
select cast(tag_list('x', 'y') as tag_list) tags, cast(tag_list('x') as tag_list) multiset union tag_list('z') more from dual;
create or replace package tag_sets is
  featured tag_list := tag_list('sql', 'news');
end;
/
declare
  mine tag_list := tag_list('plsql', 'sql');
begin
  for r in (select column_value v from table(mine multiset intersect tag_sets.featured)) loop
    dbms_output.put_line('both: ' || r.v);
  end loop;
  for r in (select column_value v from table(tag_sets.featured multiset union distinct mine) order by 1) loop
    dbms_output.put_line('either: ' || r.v);
  end loop;
end;
/
