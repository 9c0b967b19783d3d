-- A small ledger package of our own: a compound trigger gathers the ids a statement writes and
-- totals them after it; FORALL loads rows from a collection (SQL%BULK_ROWCOUNT, a failing round
-- keeps the rounds before it); DBMS_SQL with OUT binds, array binds, batch fetches and a cursor
-- number handed over as a cursor variable.
set timing off
set serveroutput on

create table ledger (id number primary key, account varchar2(10) not null, amount number, state varchar2(8));
create table totals (account varchar2(10) primary key, total number, entries number);

create or replace trigger ledger_totals
for insert or update or delete on ledger
compound trigger
  type accounts_t is table of varchar2(10) index by pls_integer;
  touched accounts_t;
  rows_seen pls_integer := 0;
  procedure remember(a varchar2) is
  begin
    touched(touched.count + 1) := a;
  end;
  before each row is
  begin
    if inserting then :new.state := nvl(:new.state, 'OPEN'); end if;
    rows_seen := rows_seen + 1;
  end before each row;
  after each row is
  begin
    if deleting then remember(:old.account); else remember(:new.account); end if;
  end after each row;
  after statement is
  begin
    for i in 1 .. touched.count loop
      merge into totals t
      using (select touched(i) account, sum(amount) total, count(*) entries from ledger where account = touched(i)) s
      on (t.account = s.account)
      when matched then update set t.total = s.total, t.entries = s.entries
      when not matched then insert values (s.account, s.total, s.entries);
    end loop;
    dbms_output.put_line('ledger_totals: ' || rows_seen || ' rows, ' || touched.count || ' touched');
  end after statement;
end ledger_totals;
/
select trigger_type, triggering_event, status from user_triggers where trigger_name = 'LEDGER_TOTALS';

create or replace package ledger_pkg is
  type entries_t is table of ledger%rowtype index by pls_integer;
  procedure load(e entries_t);
  function account_total(a varchar2) return number;
  procedure raise_all(pct number);
end;
/
create or replace package body ledger_pkg is
  procedure load(e entries_t) is
  begin
    forall i in 1 .. e.count
      insert into ledger (id, account, amount) values (e(i).id, e(i).account, e(i).amount);
    dbms_output.put_line('loaded ' || sql%rowcount || ', round 2 wrote ' || sql%bulk_rowcount(2));
  end;
  function account_total(a varchar2) return number is
    c integer := dbms_sql.open_cursor;
    n integer;
    t number;
  begin
    dbms_sql.parse(c, 'begin select total into :t from totals where account = :a; end;', dbms_sql.native);
    dbms_sql.bind_variable(c, ':a', a);
    dbms_sql.bind_variable(c, ':t', t);
    n := dbms_sql.execute(c);
    dbms_sql.variable_value(c, ':t', t);
    dbms_sql.close_cursor(c);
    return t;
  end;
  procedure raise_all(pct number) is
    c integer := dbms_sql.open_cursor;
    ids dbms_sql.number_table;
    n integer;
  begin
    select id bulk collect into ids from ledger where account = 'A' order by id;
    dbms_sql.parse(c, 'update ledger set amount = amount * (100 + :p) / 100 where id = :id', dbms_sql.native);
    dbms_sql.bind_variable(c, ':p', pct);
    dbms_sql.bind_array(c, ':id', ids);
    n := dbms_sql.execute(c);
    dbms_sql.close_cursor(c);
    dbms_output.put_line('raised ' || n);
  end;
end;
/
show errors

-- the load runs with the trigger disabled (one INSERT ... SELECT over the rounds); one UPDATE then
-- fires the compound trigger once for all six rows
alter trigger ledger_totals disable;
declare
  e ledger_pkg.entries_t;
begin
  for i in 1 .. 6 loop
    e(i).id := i;
    e(i).account := case when mod(i, 2) = 0 then 'A' else 'B' end;
    e(i).amount := i * 100;
  end loop;
  ledger_pkg.load(e);
end;
/
alter trigger ledger_totals enable;
update ledger set amount = amount;
select * from totals order by account;

-- round 3's account is too long: rounds 1 and 2 stay, as in Oracle (with the trigger on, the
-- rounds run one by one; with it off, the set-wise insert fails and they run one by one again)
create or replace procedure load_bad_third(first_id number, account varchar2) is
  e ledger_pkg.entries_t;
begin
  for i in 1 .. 4 loop
    e(i).id := first_id + i;
    e(i).account := case when i <> 3 then account else account || '-too-long!' end;
    e(i).amount := 1;
  end loop;
  ledger_pkg.load(e);
exception when others then
  dbms_output.put_line('failed: ' || sqlerrm);
end;
/
exec load_bad_third(10, 'C')
alter trigger ledger_totals disable;
exec load_bad_third(20, 'D')
alter trigger ledger_totals enable;
select id, account from ledger where id > 10 order by id;
delete from ledger where id > 10;

exec ledger_pkg.raise_all(10)
exec dbms_output.put_line('A total ' || ledger_pkg.account_total('A'))
delete from ledger where account = 'B';
select * from totals order by account;

-- batch fetches into arrays, then the rest through a cursor variable
declare
  c integer := dbms_sql.open_cursor;
  n integer;
  ids dbms_sql.number_table;
  amounts dbms_sql.number_table;
  rc sys_refcursor;
  id number;
  amount number;
begin
  dbms_sql.parse(c, 'select id, amount from ledger order by id', dbms_sql.native);
  dbms_sql.define_array(c, 1, ids, 2, 1);
  dbms_sql.define_array(c, 2, amounts, 2, 1);
  n := dbms_sql.execute(c);
  n := dbms_sql.fetch_rows(c);
  dbms_sql.column_value(c, 1, ids);
  dbms_sql.column_value(c, 2, amounts);
  for i in 1 .. ids.count loop
    dbms_output.put_line('batch ' || ids(i) || ' ' || amounts(i));
  end loop;
  rc := dbms_sql.to_refcursor(c);
  loop
    fetch rc into id, amount;
    exit when rc%notfound;
    dbms_output.put_line('cursor ' || id || ' ' || amount);
  end loop;
  close rc;
end;
/

-- a timing point closed by another name does not compile
create or replace trigger ledger_bad
for insert on ledger
compound trigger
  after each row is begin null; end before each row;
end;
/
