-- Stored PL/SQL: functions from SQL, procedures with OUT parameters, packages with state,
-- triggers, compilation errors in USER_ERRORS and run-time errors with their stack.
set timing off
set serveroutput on

create table accounts (id number primary key, owner varchar2(20), balance number);
create table account_log (id number, what varchar2(60));
insert into accounts values (1, 'ann', 100);
insert into accounts values (2, 'bob', 50);
commit;

create or replace function with_interest(p_amount number, p_rate number default 5) return number is
begin
  return round(p_amount * (1 + p_rate / 100), 2);
end;
/
select id, with_interest(balance) grown, with_interest(balance, 10) more from accounts order by id;

create or replace procedure transfer(p_from number, p_to number, p_amount number, p_left out number) is
begin
  update accounts set balance = balance - p_amount where id = p_from;
  if sql%rowcount = 0 then
    raise_application_error(-20001, 'no account ' || p_from);
  end if;
  update accounts set balance = balance + p_amount where id = p_to;
  select balance into p_left from accounts where id = p_from;
end;
/
variable left number
exec transfer(1, 2, 30, :left)
print left
exec transfer(9, 2, 30, :left)

create or replace package bank is
  operations number := 0;
  procedure deposit(p_id number, p_amount number);
  function total return number;
end bank;
/
create or replace package body bank is
  started date;
  procedure deposit(p_id number, p_amount number) is
  begin
    update accounts set balance = balance + p_amount where id = p_id;
    operations := operations + 1;
  end;
  function total return number is
    t number;
  begin
    select sum(balance) into t from accounts;
    return t;
  end;
begin
  operations := 100;
end bank;
/
exec bank.deposit(1, 5)
exec bank.deposit(2, 5)
begin
  dbms_output.put_line('operations ' || bank.operations || ', total ' || bank.total);
end;
/

rem Triggers: a row trigger changing :NEW, a statement trigger, a trigger that refuses.
create or replace trigger accounts_owner
  before insert or update on accounts
  for each row
  when (new.owner is not null)
begin
  :new.owner := initcap(:new.owner);
  if updating then
    insert into account_log values (:old.id, 'owner ' || :old.owner || ' -> ' || :new.owner);
  end if;
end;
/
create or replace trigger accounts_audit
  after delete on accounts
begin
  insert into account_log values (null, 'rows deleted');
end;
/
create or replace trigger accounts_guard
  before delete on accounts
  for each row
begin
  if :old.balance > 80 then
    raise_application_error(-20002, 'account ' || :old.id || ' still holds money');
  end if;
end;
/
insert into accounts values (3, 'carl', 0);
update accounts set owner = 'BOB SMITH' where id = 2;
delete from accounts where id = 3;
delete from accounts;
select id, owner, balance from accounts order by id;
select what from account_log order by what;
alter trigger accounts_guard disable;
delete from accounts where id = 2;
alter trigger accounts_guard enable;

rem A row trigger may not read its own table.
create or replace trigger accounts_count
  after update on accounts
  for each row
declare
  n number;
begin
  select count(*) into n from accounts;
end;
/
update accounts set balance = 0;
drop trigger accounts_count;

rem Compilation errors, located; a unit that calls a missing one fails when it runs.
create or replace procedure broken is
begin
  nosuch_call(;
end;
/
show errors
select line, position, text from user_errors where name = 'BROKEN';
create or replace procedure caller is
begin
  dbms_output.put_line('before');
  missing_procedure;
end;
/
exec caller

rem Run-time errors carry the ORA-06512 stack and point at their line.
create or replace procedure deep(n number) is
  v number;
begin
  if n = 0 then
    select balance into v from accounts where id = -1;
  end if;
  deep(n - 1);
end;
/
begin
  null;
  deep(2);
end;
/
declare
  s varchar2(3);
begin
  s := 'too long';
end;
/

-- A package's cursors used from outside it: the query runs with the package's names; its
-- declaration may give only the RETURN type and leave the query to the body.
create or replace package acct_cursors is
  min_balance number := 60;
  cursor rich is select owner from accounts where balance >= min_balance order by owner;
  cursor above(p_limit number) return accounts%rowtype;
end;
/
create or replace package body acct_cursors is
  cursor above(p_limit number) return accounts%rowtype is
    select * from accounts where balance > p_limit order by id;
end;
/
declare
  r accounts%rowtype;
  v_owner golden.accounts.owner%type;  -- schema.table.column%TYPE
begin
  for o in acct_cursors.rich loop dbms_output.put_line('rich: ' || o.owner); end loop;
  for a in acct_cursors.above(0) loop dbms_output.put_line('above 0: ' || a.id); end loop;
  open acct_cursors.above(60);
  fetch acct_cursors.above into r;
  close acct_cursors.above;
  v_owner := r.owner;
  dbms_output.put_line('fetched: ' || v_owner);
end;
/

-- Hints to the server alone are accepted: PARALLEL_ENABLE (PARTITION ... BY ANY), RELIES_ON.
create or replace function owners_upper(p_cur sys_refcursor) return varchar2
  parallel_enable (partition p_cur by any) result_cache relies_on (accounts) is
  v varchar2(20);
  acc varchar2(100);
begin
  loop
    fetch p_cur into v;
    exit when p_cur%notfound;
    acc := acc || upper(v);
  end loop;
  return acc;
end;
/
declare
  c sys_refcursor;
begin
  open c for select owner from accounts order by id;
  dbms_output.put_line(owners_upper(c));
end;
/

-- EXCEPTION_INIT takes 100 or a negative number other than -1403.
declare
  e1 exception;
  pragma exception_init(e1, 1830);
  e2 exception;
  pragma exception_init(e2, -1403);
begin
  null;
end;
/
declare
  bad_date exception;
  pragma exception_init(bad_date, -1830);
begin
  raise bad_date;
end;
/
