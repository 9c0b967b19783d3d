-- A small ledger: numbers as Oracle writes them, sequences and identity columns that never hand
-- out a number twice or take one from a statement, the dictionary of its keys, and what happens
-- to a child's foreign keys when its parent table goes.
set timing off

create table accounts
  ( acc_id     number generated always as identity (start with 10 increment by 10)
  , holder     varchar2(8) constraint acc_holder_nn not null
  , balance    number(12,2) default 0
  , rate       number
  , constraint acc_pk primary key (acc_id)
  , constraint acc_holder_uk unique (holder)
  );
create table entries
  ( entry_id   number primary key
  , acc_id     number references accounts (acc_id)
  , amount     number(10,2)
  , memo       blob constraint ent_memo_json check (memo is json)
  );
create sequence entry_seq nocache;

insert into accounts (holder, balance, rate) values ('Ivanova', 100, 0.0000001235);
insert into accounts (holder, balance, rate) values ('Petrov', 2.675, 1e15);
commit;

rem Numbers written out in full while they fit 40 characters.
select holder, balance, rate from accounts order by acc_id;
select to_char(0.0000001235) small, to_char(-0.5) half, to_char(1e20) big from dual;
select to_char(1e39) widest, to_char(1e40) sci from dual;

rem An identity column generated always takes no value from a statement.
insert into accounts (acc_id, holder) values (99, 'Sidorov');
insert into accounts values (null, 'Sidorov', 0, 0);
update accounts set acc_id = 5 where holder = 'Petrov';
insert into accounts (holder) values ('Sidorov');
select acc_id, holder from accounts order by acc_id;
select table_name, column_name, generation_type from user_tab_identity_cols;

rem A sequence never hands out a number twice, rollback or not.
insert into entries (entry_id, acc_id, amount) values (entry_seq.nextval, 10, 1);
insert into entries (entry_id, acc_id, amount) values (entry_seq.nextval, 10, 2);
rollback;
insert into entries (entry_id, acc_id, amount, memo) values (entry_seq.nextval, 10, 3, utl_raw.cast_to_raw('{"note":"first"}'));
select entry_id, amount from entries;
insert into entries (entry_id, memo) values (entry_seq.nextval, utl_raw.cast_to_raw('{"note":'));

rem A foreign key checked at commit lets a child come before its parent, and rolls back the
rem whole transaction when the parent never comes.
create table postings
  ( posted     timestamp(9)
  , entry_id   number constraint post_entry_fk references entries deferrable initially deferred
  );
insert into postings values (to_timestamp('01-MAR-2024 10.00.00.123456789', 'DD-MON-YYYY HH24.MI.SS.FF'), 500);
insert into entries (entry_id, acc_id, amount) values (500, 10, 5);
commit;
insert into postings values (timestamp '2024-03-02 11:00:00.000000001', 600);
update accounts set balance = 0;
commit;
select posted, entry_id from postings;
select to_char(posted, 'HH24:MI:SS.FF9') from postings;
select holder, balance from accounts order by acc_id;

rem Values too long say how long they were, whatever statement brought them.
insert into accounts (holder) select 'Alexandrova' from dual;
update accounts set holder = holder || holder where acc_id = 10;
merge into accounts a using (select 'Kuznetsova' h from dual) s on (a.holder = s.h)
  when not matched then insert (holder) values (s.h);

rem The indexes of keys declared with the table are objects of the schema.
select object_name, object_type from user_objects where object_type = 'INDEX' order by 1;
select count(*) from user_indexes;
analyze index acc_pk compute statistics;
analyze table accounts compute statistics;

rem Dropping the parent takes the child's unnamed foreign key with it.
drop table accounts;
drop table accounts cascade constraints;
insert into entries (entry_id, acc_id, amount) values (entry_seq.nextval, 777, 4);
select count(*) from user_constraints where table_name = 'ENTRIES' and constraint_type = 'R';
