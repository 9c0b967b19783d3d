-- logon: golden/golden@SANDBOX:MEMORY
-- Functions called from SQL by several users: a function without arguments needs no parentheses,
-- with its owner in front too; a function that changes data cannot be called from a query.
set timing off
set serveroutput on
create user bob identified by b;
create user eve identified by e;
connect bob/b@SANDBOX:MEMORY
create table nums (n number);
insert into nums values (5);
commit;
create or replace function bobsum return number is s number; begin select sum(n) into s from nums; return s; end;
/
create or replace function bump return number is begin insert into nums values (1); return 1; end;
/
create or replace function bump_alone return number is pragma autonomous_transaction;
begin insert into nums values (2); commit; return 2; end;
/
grant execute on bobsum to eve;
grant execute on bump to eve;
grant execute on bump_alone to eve;
select bobsum, bobsum() from dual;
connect eve/e@SANDBOX:MEMORY
select bob.bobsum from dual;
select bob.nosuch from dual;
select bob.bump from dual;
select bob.bump_alone from dual;
declare x number; begin x := bob.bump; dbms_output.put_line('bumped ' || x); end;
/
select bob.bobsum from dual;
rollback;
select bob.bobsum from dual;
