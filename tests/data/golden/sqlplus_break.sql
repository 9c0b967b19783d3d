-- BREAK: a group's value printed once, blank lines or a new page where it changes.
set timing off
create table staff (dept number, team varchar2(5), name varchar2(10), salary number);
insert into staff values (10, 'A', 'King', 5000);
insert into staff values (10, 'A', 'Clark', 2450);
insert into staff values (20, 'A', 'Ford', 3000);
insert into staff values (20, 'B', 'Scott', 3000);
insert into staff values (20, 'B', 'Adams', 1100);
insert into staff values (30, 'A', 'Blake', 2850);
break
break on dept skip 1
select dept, name, salary from staff order by dept, name;
-- An outer group that changes prints the inner group's value again.
break on dept skip 1 on team
select dept, team, name from staff order by dept, team, name;
break
-- DUPLICATES keeps every value; ON ROW SKIP 1 leaves a line after each row.
break on dept dup on row skip 1
select dept, name from staff where dept = 20 order by name;
-- SKIP PAGE starts each group on a page of its own, headings first.
set pagesize 20
break on dept skip page
select dept, name from staff where dept in (10, 30) order by dept, name;
clear breaks
break
select dept, name from staff where dept = 10 order by name;
break on dept skip x
drop table staff;
