-- A condition is no value: in a select list Oracle stops at it, wherever else it stands it works.
set timing off

create table staff (id number primary key, salary number, bonus number, name varchar2(10));
insert into staff values (1, 500, null, 'Ann');
insert into staff values (2, 100, 10, 'Bob');

select salary > 5 from staff;
select bonus is not null from staff;
select id, name like 'A%' from staff;
select salary between 1 and 200 from staff;
select id in (1, 2) from staff;
select nvl(salary > bonus, 1) from staff;
select (salary = 100) from staff;
select id, (select count(*) from staff s where s.salary > t.salary) higher from staff t order by id;
select id, case when bonus is null then 'none' when salary >= 500 then 'high' else 'low' end grade from staff order by id;
select id, count(*) over (order by salary range between 100 preceding and current row) n from staff order by id;
select name from staff where salary > 200 or bonus is not null order by id;
select count(*) from staff a join staff b on a.salary < b.salary having count(*) > 0;
create table checked (n number check (n between 1 and 9));
insert into checked values (10);
