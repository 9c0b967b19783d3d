-- DML error logging: DBMS_ERRLOG makes the log table; LOG ERRORS sets failing rows aside in it
-- and keeps the others, until more rows fail than REJECT LIMIT allows.
set timing off
set serveroutput on
create table staff (id number primary key, name varchar2(10) not null, pay number(5) check (pay > 0), hired date);
insert into staff values (1, 'ann', 1000, date '2020-01-01');
insert into staff values (2, 'bob', 9000, date '2021-02-03');
insert into staff values (3, 'cid', 500, null);
commit;
exec dbms_errlog.create_error_log('STAFF')
select column_name, data_type, data_length from user_tab_columns where table_name = 'ERR$_STAFF' order by column_id;

update staff set pay = pay * 100 log errors into err$_staff ('raise') reject limit unlimited;
select id, pay from staff order by id;
select ora_err_number$ num, ora_err_optyp$ op, ora_err_tag$ tag, id, name, pay, hired from err$_staff order by id;
select ora_err_mesg$ from err$_staff where id = '1';

insert into staff select id + 10, case when id = 2 then null else name end, pay, hired from staff
  log errors reject limit unlimited;
insert into staff values (1, 'dup', 1, date '2022-03-04') log errors ('dup') reject limit 5;
select ora_err_number$ num, ora_err_optyp$ op, ora_err_tag$ tag, id, name, hired from err$_staff where ora_err_optyp$ = 'I' order by id;

-- the default limit is 0: the first failing row ends the statement, and stays in the log
update staff set name = null where id in (1, 11) log errors;
select id, name from staff where id in (1, 11) order by id;
select count(*) from err$_staff where ora_err_number$ = 1407;

-- in PL/SQL: SQL%ROWCOUNT counts the rows changed
begin
  delete from staff where id > 10 log errors reject limit unlimited;
  dbms_output.put_line('deleted: ' || sql%rowcount);
  update staff set pay = -1 log errors reject limit unlimited;
  dbms_output.put_line('updated: ' || sql%rowcount);
end;
/
select count(*) from err$_staff where ora_err_number$ = 2290;

-- no log table, and a MERGE
insert into staff values (9, 'x', 1, null) log errors into no_such_log;
merge into staff s using dual on (s.id = 1) when matched then update set pay = 1 log errors;
rollback;

-- every row failing, nothing else changed in the transaction: the block goes on
begin
  update staff set pay = pay * 1000 log errors reject limit unlimited;
  dbms_output.put_line('updated: ' || sql%rowcount);
end;
/
select count(*) from err$_staff where ora_err_number$ = 1438;

-- rows set aside by the first statement of a transaction, in PL/SQL
begin
  update staff set pay = -1 log errors ('first') reject limit unlimited;
  dbms_output.put_line('updated: ' || sql%rowcount);
end;
/
select count(*) from err$_staff where ora_err_tag$ = 'first';
rollback;
