-- A tour of Tarvex on the embedded sandbox database.
set timing off
prompt Таблицы

create table dept (
  deptno  number(2) primary key,
  dname   varchar2(14),
  loc     varchar2(13)
);

create table emp (
  empno    number(4) primary key,
  ename    varchar2(10) not null,
  job      varchar2(9),
  sal      number(7,2),
  hiredate date,
  deptno   number(2) references dept(deptno)
);

comment on table emp is 'Сотрудники';
comment on column emp.sal is 'Оклад';

insert into dept values (10, 'ACCOUNTING', 'NEW YORK');
insert into dept values (20, 'RESEARCH', 'DALLAS');
insert into dept values (30, 'SALES', 'CHICAGO');
insert into emp values (7369, 'SMITH', 'CLERK', 800, to_date('17.12.1980', 'DD.MM.YYYY'), 20);
insert into emp values (7499, 'ALLEN', 'SALESMAN', 1600, to_date('20.02.1981', 'DD.MM.YYYY'), 30);
insert into emp values (7566, 'JONES', 'MANAGER', 2975, to_date('02.04.1981', 'DD.MM.YYYY'), 20);
insert into emp values (7839, 'KING', 'PRESIDENT', 5000, to_date('17.11.1981', 'DD.MM.YYYY'), 10);
insert into emp values (7900, 'JAMES', 'CLERK', 950, to_date('03.12.1981', 'DD.MM.YYYY'), 30);
commit;

prompt Запросы
select e.ename, e.job, e.sal, d.dname
  from emp e, dept d
 where e.deptno = d.deptno
 order by e.sal desc;

select deptno, count(*) cnt, sum(sal) total, nvl(max(job), '-') top_job
  from emp
 group by deptno
 order by deptno;

update emp set sal = sal * 1.1 where job = 'CLERK';
rollback;

prompt Ошибка с указанием места
select ename, salary
  from emp;

desc emp

define dept = 20
select ename from emp where deptno = &dept;

variable total number
begin
  select sum(sal) into :total from emp;
end;
/
print total

set serveroutput on
exec dbms_output.put_line('Привет из PL/SQL')
set serveroutput off
