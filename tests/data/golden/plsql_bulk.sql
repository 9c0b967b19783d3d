-- FORALL: INDICES OF (with BETWEEN), VALUES OF, SAVE EXCEPTIONS with SQL%BULK_EXCEPTIONS and
-- ORA-24381, SQL%BULK_ROWCOUNT and SQL%ROWCOUNT over all rounds; dynamic SQL into collections.
set timing off
set serveroutput on

create table nums (n number primary key, note varchar2(5));
insert into nums values (3, 'x');
declare
  type ids_t is table of number index by pls_integer;
  ids ids_t;
  picks ids_t;
begin
  ids(1) := 1; ids(2) := 2; ids(5) := 3; ids(7) := 4; ids(9) := 5;
  forall i in indices of ids save exceptions
    insert into nums values (ids(i), 'new');
exception when others then
  dbms_output.put_line(sqlcode || ' ' || sql%bulk_exceptions.count || ' rows ' || sql%rowcount);
  for j in 1 .. sql%bulk_exceptions.count loop
    dbms_output.put_line('round ' || sql%bulk_exceptions(j).error_index || ' ORA-' || sql%bulk_exceptions(j).error_code);
  end loop;
end;
/
declare
  type ids_t is table of number index by pls_integer;
  ids ids_t;
  picks ids_t;
begin
  ids(1) := 1; ids(2) := 2; ids(3) := 4;
  picks(1) := 3; picks(2) := 1;
  forall i in values of picks
    update nums set note = 'upd' where n <= ids(i);
  dbms_output.put_line(sql%rowcount || ' ' || sql%bulk_rowcount(1) || ' ' || sql%bulk_rowcount(2));
  forall i in indices of ids between 2 and 3
    delete from nums where n = ids(i);
  dbms_output.put_line(sql%rowcount);
end;
/
select * from nums order by n;

-- dynamic SQL: EXECUTE IMMEDIATE ... BULK COLLECT INTO ... USING, OPEN ... FOR text USING
create table emp (id number, name varchar2(10), sal number);
insert into emp values (1, 'ann', 100);
insert into emp values (2, 'bob', 200);
insert into emp values (3, 'cy', 300);
declare
  type names_t is table of varchar2(10);
  n names_t;
  c sys_refcursor;
  v varchar2(10);
begin
  execute immediate 'select name from emp where sal > :s order by id' bulk collect into n using 150;
  dbms_output.put_line(n.count || ' ' || n(1) || ' ' || n(2) || ' ' || sql%rowcount);
  open c for 'select name from emp where id = :i' using 3;
  fetch c into v;
  close c;
  dbms_output.put_line(v);
end;
/

-- Rows collected into records take the record's field names by position; EXTEND gives a
-- collection of records elements whose fields can be set, EXTEND(n, i) copies of element i.
create table bulk_people (first_name varchar2(20), pay number);
insert into bulk_people values ('ann', 10);
insert into bulk_people values ('bob', 20);
declare
  type rec_t is record (name varchar2(100), salary number);
  type tab_t is table of rec_t index by pls_integer;
  type nt_t is table of rec_t;
  l tab_t;
  n nt_t := nt_t();
  c sys_refcursor;
begin
  execute immediate 'select first_name, pay from bulk_people order by pay' bulk collect into l;
  dbms_output.put_line(l(1).name || ' ' || l(2).salary);
  open c for select first_name, pay from bulk_people order by pay desc;
  fetch c bulk collect into l;
  close c;
  dbms_output.put_line(l(1).name || ' ' || l.count);
  select first_name, pay bulk collect into l from bulk_people order by 1;
  dbms_output.put_line(l(2).name);
  n.extend;
  n(1).name := 'cid';
  n(1).salary := 5;
  n.extend(2);
  n.extend(1, 1);
  n(3).name := 'dan';
  dbms_output.put_line(n(1).name || n(1).salary || ' ' || n.count || ' ' || n(3).name || nvl(n(2).name, '-') || n(4).name);
end;
/

-- INSERT ... VALUES record: the record's fields in order, from a variable, an element, in FORALL.
create table rec_parts (partnum number, partname varchar2(15));
insert into rec_parts values (1, 'a');
declare
  type rec_parts_t is table of rec_parts%rowtype index by pls_integer;
  t rec_parts_t;
  r rec_parts%rowtype;
begin
  r.partnum := 5; r.partname := 'r';
  insert into rec_parts values r;
  t(1) := r; t(1).partnum := 6;
  insert into rec_parts values t(1);
  dbms_output.put_line('ok');
end;
/
select * from rec_parts;
create table rec_parts2 (partnum number, partname varchar2(15));
insert into rec_parts values (1, 'a');
insert into rec_parts values (2, 'b');
declare
  type parts_t is table of rec_parts%rowtype index by pls_integer;
  parts_tab parts_t;
begin
  select * bulk collect into parts_tab from rec_parts;
  forall indx in parts_tab.first .. parts_tab.last
    insert into rec_parts2 values parts_tab(indx);
  dbms_output.put_line(sql%rowcount);
end;
/
select * from rec_parts2;
-- UPDATE ... SET ROW = record: every column from its field.
declare
  r rec_parts%rowtype;
begin
  select * into r from rec_parts where partnum = 5;
  r.partname := 'renamed';
  update rec_parts set row = r where partnum = 5;
  dbms_output.put_line(sql%rowcount);
end;
/
select * from rec_parts where partnum = 5;
