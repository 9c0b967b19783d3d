-- PRAGMA AUTONOMOUS_TRANSACTION: the unit neither sees nor commits its caller's uncommitted
-- rows; the caller's savepoints and its statement's rollback still hold afterwards; leaving
-- with work uncommitted is ORA-06519; a row both hold is ORA-00060.
set timing off
set serveroutput on

create table orders (id number primary key, what varchar2(20));
create table app_log (id number, msg varchar2(80));
insert into orders values (1, 'committed');
commit;

create or replace procedure log_it(p_msg varchar2) is
  pragma autonomous_transaction;
  n number;
begin
  select count(*) into n from orders;
  insert into app_log values (n, p_msg);
  commit;
end;
/
-- the caller's insert and update are not seen and not committed; its ROLLBACK keeps the log
begin
  insert into orders values (2, 'caller');
  update orders set what = 'changed' where id = 1;
  insert into app_log values (0, 'caller log');
  log_it('first');
  log_it('second');
  rollback;
end;
/
select * from orders order by id;
select * from app_log order by id, msg;

-- the caller goes on with its rows after the call
begin
  insert into orders values (3, 'kept');
  log_it('third');
end;
/
select * from orders order by id;
rollback;
select * from orders order by id;

-- an error handler that logs and re-raises: the failed block's rows go, the log row stays
create or replace procedure log_error(p_msg varchar2) is
  pragma autonomous_transaction;
begin
  insert into app_log values (99, p_msg);
  commit;
end;
/
insert into orders values (10, 'before block');
begin
  insert into orders values (11, 'in block');
  insert into orders values (11, 'duplicate');
exception when others then
  log_error(sqlerrm);
  raise;
end;
/
select * from orders order by id;
select msg from app_log where id = 99;

-- a savepoint made before the call still works after it
savepoint s1;
insert into orders values (12, 'after s1');
exec log_error('savepoint')
rollback to s1;
select * from orders order by id;
rollback;
select * from orders order by id;
select count(*) from app_log where id = 99;

-- leaving with its own work uncommitted
create or replace procedure log_open(p_msg varchar2) is
  pragma autonomous_transaction;
begin
  insert into app_log values (-1, p_msg);
end;
/
exec log_open('lost')
select count(*) from app_log where id = -1;

-- a row the caller holds
create or replace procedure touch_caller is
  pragma autonomous_transaction;
begin
  update orders set what = 'autonomous' where id = 1;
  commit;
end;
/
begin
  update orders set what = 'mine' where id = 1;
  touch_caller;
end;
/
select * from orders order by id;

-- an autonomous trigger may commit its own row
create table audit_trail (what varchar2(40));
create or replace trigger orders_audit after insert on orders for each row
declare
  pragma autonomous_transaction;
begin
  insert into audit_trail values ('inserted ' || :new.id);
  commit;
end;
/
insert into orders values (20, 'audited');
rollback;
select * from orders order by id;
select * from audit_trail;
