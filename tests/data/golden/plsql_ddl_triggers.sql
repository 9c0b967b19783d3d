-- Triggers on DDL events: BEFORE / AFTER CREATE, DROP, DDL on the schema or the database; the
-- event attributes name the event and its object inside one (NULL outside); an error in a BEFORE
-- trigger stops the statement.
set timing off
set serveroutput on

create table ddl_log (ev varchar2(30), otype varchar2(30), oname varchar2(30), owner varchar2(30));
begin
  dbms_output.put_line('outside: [' || ora_sysevent || '][' || ora_dict_obj_name || ']');
end;
/
create or replace procedure note_event is
begin
  insert into ddl_log values (ora_sysevent, ora_dict_obj_type, ora_dict_obj_name, ora_dict_obj_owner);
end;
/
create or replace trigger log_ddl after create or drop on schema
begin
  note_event;
end;
/
create or replace trigger keep_guard before drop on schema
begin
  if ora_dict_obj_name like 'KEEP%' then
    raise_application_error(-20001, 'cannot drop ' || ora_dict_obj_type || ' ' || ora_dict_obj_name);
  end if;
end;
/
create or replace trigger every_ddl after ddl on golden.schema
begin
  dbms_output.put_line(ora_sysevent || ' ' || ora_dict_obj_type || ' ' || ora_dict_obj_owner || '.' || ora_dict_obj_name);
end;
/
select trigger_name, trigger_type, triggering_event, base_object_type, table_owner, table_name, status
  from user_triggers order by 1;
create table keep_me (n number);
create table scratch (n number);
alter table scratch add (m number);
create or replace view scratch_v as select n from scratch;
create sequence scratch_seq;
drop sequence scratch_seq;
drop view scratch_v;
drop table scratch;
-- stopped before it runs: the table stays
drop table keep_me;
select count(*) from keep_me;
select * from ddl_log;
-- a disabled trigger does not fire; an AFTER trigger's error comes after the statement is done
alter trigger keep_guard disable;
create or replace trigger late_guard after create on database
begin
  raise_application_error(-20002, 'too late for ' || ora_dict_obj_name);
end;
/
drop trigger every_ddl;
create table made_anyway (n number);
select table_name from user_tables where table_name = 'MADE_ANYWAY';
drop trigger late_guard;
drop table keep_me;
select count(*) from user_tables where table_name = 'KEEP_ME';
