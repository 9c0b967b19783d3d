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
