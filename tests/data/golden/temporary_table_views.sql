-- A view over global temporary tables reads the session's own rows of them, joined with
-- ordinary tables, with its column list; replaced or dropped, it reads what it says then.
set timing off

create table names_t (id number, label varchar2(10));
insert into names_t values (1, 'one');
insert into names_t values (2, 'two');
commit;
create global temporary table kept_rows (id number, name varchar2(20)) on commit preserve rows;
create global temporary table txn_rows (id number) on commit delete rows;
create or replace view kept_v as select k.id, k.name, n.label from kept_rows k join names_t n on n.id = k.id;
create view txn_v (ident) as select id from txn_rows;
insert into kept_rows values (1, 'a');
insert into kept_rows values (2, 'b');
insert into txn_rows values (5);
select * from kept_v order by id;
select * from txn_v;
-- ON COMMIT DELETE ROWS: the view is empty after the commit, the other keeps its rows
commit;
select count(*) from txn_v;
select count(*) from kept_v;
select view_name from user_views order by 1;
desc kept_v
create or replace view kept_v as select id from names_t;
select * from kept_v order by 1;
drop view txn_v;
select * from txn_v;
