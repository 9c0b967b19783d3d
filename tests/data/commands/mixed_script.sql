-- Names, options and listings in one run
DEFINE dept = 20
define who = "Jones"
DEFINE
SET FEEDBACK OFF
SELECT empno, ename FROM emp WHERE deptno = &dept;
SET FEEDBACK ON
UPDATE emp SET sal = sal + 1 WHERE empno = &FIELD(0).;
SET CHARWIDTH 0
SET TIM ON
UNDEFINE dept ghost who
DEFINE
show parameters sort
SET ECHO OFF
DEFINE who
