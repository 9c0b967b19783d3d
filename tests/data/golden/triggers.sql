-- Triggers: a BEFORE row trigger filling a NOT NULL key from a sequence, an AFTER UPDATE OF row
-- trigger keeping a history through a procedure, an office-hours statement trigger with the
-- session's fixed clock, the mutating-table error, INSTEAD OF on a view, the trigger catalog.
set timing off
set serveroutput on

create table crew (crew_id number(6) not null primary key, name varchar2(20) not null, role varchar2(10),
                   team number(4), joined date default date '2020-01-01');
create table crew_history (crew_id number(6) not null, started date, ended date, role varchar2(10), team number(4));
create sequence crew_seq start with 100;

create or replace trigger crew_key before insert on crew for each row
begin
  if :new.crew_id is null then
    :new.crew_id := crew_seq.nextval;
  end if;
  :new.name := initcap(:new.name);
end;
/
insert into crew (name, role, team) values ('ada lovelace', 'ANALYST', 10);
insert into crew (crew_id, name, role, team) values (7, 'alan turing', 'CODER', 20);
insert into crew (name, role, team)
  select 'grace ' || level, 'CODER', 20 from dual connect by level <= 2;
select crew_id, name, role, team, joined from crew order by crew_id;

create or replace procedure note_history(p_id number, p_started date, p_ended date, p_role varchar2, p_team number) is
begin
  insert into crew_history values (p_id, p_started, p_ended, p_role, p_team);
end;
/
create or replace trigger crew_moves after update of role, team on crew for each row
begin
  note_history(:old.crew_id, :old.joined, date '2026-06-30', :old.role, :old.team);
end;
/
update crew set role = 'LEAD' where crew_id = 7;
update crew set team = 30 where role = 'CODER';
update crew set name = 'Ada King' where crew_id = 100;
select crew_id, started, ended, role, team from crew_history order by crew_id, role;

create or replace procedure office_hours is
begin
  if to_char(sysdate, 'HH24:MI') not between '08:00' and '18:00' or to_char(sysdate, 'DY') in ('SAT', 'SUN') then
    raise_application_error(-20205, 'You may only make changes during normal office hours');
  end if;
end;
/
create or replace trigger crew_secure before insert or update or delete on crew
begin
  office_hours;
end;
/
alter session set fixed_date = '2026-12-12 21:00:00';
delete from crew where crew_id = 7;
alter session set fixed_date = '2026-12-14 09:30:00';
delete from crew where crew_id = 7;
alter session set fixed_date = 'NONE';
alter trigger crew_secure disable;

create or replace trigger crew_peek before update on crew for each row
declare
  n number;
begin
  select count(*) into n from crew;
end;
/
update crew set team = 40;
drop trigger crew_peek;

create view crew_roles as select crew_id, name, role from crew;
create or replace trigger crew_roles_ins instead of insert on crew_roles for each row
begin
  insert into crew (name, role, team) values (:new.name, :new.role, 99);
end;
/
insert into crew_roles (name, role) values ('edsger dijkstra', 'ADVISOR');
select crew_id, name, role, team from crew where team = 99;

select trigger_name, trigger_type, triggering_event, table_name, status from user_triggers order by trigger_name;
drop table crew;
select count(*) from user_triggers where table_name = 'CREW';

-- A procedure a trigger calls asks what the trigger fires for; called directly, all are FALSE.
create table staff (name varchar2(20), pay number);
create or replace procedure show_event is
begin
  dbms_output.put_line(case when updating('name') then 'update of name' when updating then 'update'
                            when inserting then 'insert' when deleting then 'delete' else 'no trigger' end);
end;
/
create or replace trigger staff_after after insert or update or delete on staff
begin
  show_event;
end;
/
begin
  show_event;
  insert into staff values ('ann', 10);
  update staff set name = upper(name);
  update staff set pay = pay + 1;
  delete from staff;
end;
/
