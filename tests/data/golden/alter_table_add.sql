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

-- NOT NULL: a table with rows needs a DEFAULT (ORA-01758); an empty one takes it as it is
create table adk (a number primary key);
insert into adk values (1);
insert into adk values (2);
create table ade (x number);
alter table adk add (g number not null);
alter table adk add (g number default 0 not null);
alter table ade add y number not null;
insert into ade (x) values (1);
insert into adk (a, g) values (3, null);
-- inline constraints: CHECK, UNIQUE, PRIMARY KEY, REFERENCES, named or not; a failing one adds no column
alter table adk add (h number constraint adk_h_ck check (h > 0));
alter table adk add (h2 number default -1 check (h2 > 0));
alter table ade add (p number primary key);
alter table adk add (u number unique, r number references adk(a));
alter table adk add k varchar2(2) constraint adk_k_uk unique;
alter table adk add (r2 number constraint adk_r2_fk references adk on delete cascade);
update adk set h = 0;
update adk set u = 5;
update adk set r = 9;
update adk set k = 'z';
update adk set u = a, r = a, k = a, r2 = 1;
insert into adk (a, u) values (3, 3);
delete from adk where a = 1;
select * from adk order by a;
select constraint_name, constraint_type, search_condition, delete_rule from user_constraints
  where table_name = 'ADK' order by constraint_type, constraint_name;
desc adk
select dbms_metadata.get_ddl('TABLE', 'ADK') from dual;

-- a DEFAULT fills the rows there as an UPDATE would store it: checked, rounded, any expression
create table adf (a number);
insert into adf values (1);
alter table adf add (c number(2) default 123);
alter table adf add (v varchar2(2) default 'abc');
alter table adf add (n number default 'x');
alter table adf add (a number);
alter table adf add (d date default sysdate, e number default 2 * 3, z number(3,1) default 2.25);
alter table adf add (y number(3,1) default 99.96);
select a, e, z, case when d > date '2000-01-01' then 'today' end d from adf;
select column_name, data_type, data_default from user_tab_columns where table_name = 'ADF' and column_name in ('A', 'Z');

-- one that fails adds nothing, also on a table with a trigger; the user's triggers do not fire
create table adg (a number);
insert into adg values (1);
create trigger adg_t before update on adg for each row begin :new.a := :new.a + 100; end;
/
alter table adg add w number(3,1) default 2.25;
alter table adg add z number(3,1) default 99.99;
alter table adg add (u number default 1, v number not null);
update adg set w = 1;
alter table adg drop column w;
select * from adg;
