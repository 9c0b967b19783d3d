-- ALTER TABLE ... MODIFY of a column's type, default and NULL / NOT NULL, one column or several in
-- parentheses, with Oracle's errors when the rows already there do not fit.
set timing off

create table staff (id number(5) primary key, name varchar2(10) default 'x' not null,
                    pay number(8,2), code char(3), note varchar2(10), hired date);
insert into staff values (1, 'abcdefgh', 1.25, 'a', 'n', date '2020-01-02');
commit;

-- a longer text, then too short for the longest value: ORA-01441
alter table staff modify (name varchar2(20));
alter table staff modify (name varchar2(5));
alter table staff modify name varchar2(8) default 'none';
-- less precision with values present: ORA-01440; more is fine, with a default
alter table staff modify (pay number(6,2));
alter table staff modify (pay number(12,2) default 0, code char(5), note default null);
-- another type for a column with values: ORA-01439; for an empty one it is fine
alter table staff modify (note number);
update staff set note = null;
alter table staff modify (note number(4) default 7);
-- NOT NULL with a NULL present: ORA-02296; then the rows fit
alter table staff modify (note not null);
update staff set note = 7;
alter table staff modify (note not null);
-- a DATE becomes a TIMESTAMP with its values
alter table staff modify (hired timestamp(3));
alter table staff modify (nosuch number);
alter table staff modify (code default);

insert into staff (id) values (2);
insert into staff (id, code) values (3, 'q');
insert into staff (id, name) values (4, '123456789');
insert into staff (id, note) values (5, 12345);
select id, name, pay, code || '|' code, note, hired from staff order by id;
desc staff
select column_name, data_type, data_length, data_precision, data_scale, nullable, data_default
  from user_tab_columns where table_name = 'STAFF' order by column_id;
select dbms_metadata.get_ddl('TABLE', 'STAFF') from dual;
