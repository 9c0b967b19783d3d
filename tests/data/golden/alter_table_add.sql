-- ALTER TABLE ... ADD of columns: each new column gets the checks of its type, as a column of
-- CREATE TABLE does, and a DEFAULT fills the rows already there.
set timing off

create table adt (a number);
insert into adt values (1);
alter table adt add (b varchar2(3), c number(2));
alter table adt add d number(5,2) default 1.5;
alter table adt add (e char(3) default 'x', f varchar2(5));

-- too long, too many digits, not a number: ORA-12899, ORA-01438, ORA-01722
update adt set b = 'toolong';
update adt set c = 123;
update adt set c = 'x';
update adt set d = 1234.5;
update adt set f = 'abcdef';
update adt set b = 'abc', c = 99, d = 999.994, f = 'abcde';
insert into adt (a) values (2);
select a, b, c, d, e || '|' e, f from adt order by a;

desc adt
select column_name, data_type, data_length, data_precision, data_scale, nullable, data_default
  from user_tab_columns where table_name = 'ADT' order by column_id;
select dbms_metadata.get_ddl('TABLE', 'ADT') from dual;
