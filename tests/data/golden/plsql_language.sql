-- PL/SQL in the sandbox: the language, one construct at a time, printed through DBMS_OUTPUT.
set timing off
set serveroutput on

create table staff (id number primary key, name varchar2(20), salary number, hired date);
insert into staff values (1, 'King', 5000, date '2001-02-03');
insert into staff values (2, 'Scott', 3000, date '2002-03-04');
insert into staff values (3, 'Adams', 1100, null);
commit;

rem Variables, constants, %TYPE and %ROWTYPE, IF / ELSIF, CASE statement and expression.
declare
  c_limit constant number := 2000;
  v_name  staff.name%type;
  r       staff%rowtype;
  kind    varchar2(10);
begin
  select * into r from staff where id = 2;
  v_name := r.name;
  if r.salary > 4000 then kind := 'high';
  elsif r.salary > c_limit then kind := 'middle';
  else kind := 'low';
  end if;
  dbms_output.put_line(v_name || ' earns ' || r.salary || ': ' || kind);
  case when r.hired < date '2002-01-01' then dbms_output.put_line('veteran');
       else dbms_output.put_line('hired ' || to_char(r.hired, 'YYYY-MM-DD'));
  end case;
  dbms_output.put_line(case r.id when 1 then 'first' when 2 then 'second' else 'other' end);
end;
/

rem Loops: numeric FOR (REVERSE), WHILE, LOOP with EXIT WHEN and CONTINUE.
declare
  total number := 0;
  i     pls_integer := 0;
begin
  for k in reverse 1..3 loop
    dbms_output.put(k || ' ');
  end loop;
  dbms_output.new_line;
  while total < 10 loop
    total := total + 3;
  end loop;
  loop
    i := i + 1;
    continue when mod(i, 2) = 0;
    exit when i > 5;
    dbms_output.put_line('odd ' || i);
  end loop;
  dbms_output.put_line('total ' || total);
end;
/

rem Cursors: explicit with a parameter and attributes, cursor FOR loops, a REF CURSOR.
declare
  cursor c_paid(p_min number) is select name, salary from staff where salary > p_min order by id;
  v_name staff.name%type;
  v_sal  number;
  rc     sys_refcursor;
begin
  open c_paid(2000);
  loop
    fetch c_paid into v_name, v_sal;
    exit when c_paid%notfound;
    dbms_output.put_line(c_paid%rowcount || '. ' || v_name || ' ' || v_sal);
  end loop;
  close c_paid;
  for r in (select name from staff where hired is null) loop
    dbms_output.put_line('no date: ' || r.name);
  end loop;
  open rc for select count(*) from staff;
  fetch rc into v_sal;
  close rc;
  dbms_output.put_line('rows: ' || v_sal);
end;
/

rem Records, associative arrays and nested tables with their methods; BULK COLLECT.
declare
  type t_point is record (x number, y number);
  type t_names is table of varchar2(20) index by pls_integer;
  type t_nums is table of number;
  p     t_point;
  names t_names;
  nums  t_nums := t_nums(10, 20);
  k     pls_integer;
begin
  p.x := 3; p.y := 4;
  dbms_output.put_line('distance ' || sqrt(p.x * p.x + p.y * p.y));
  select name bulk collect into names from staff order by name;
  names.delete(2);
  k := names.first;
  while k is not null loop
    dbms_output.put_line(k || ' ' || names(k));
    k := names.next(k);
  end loop;
  nums.extend;
  nums(3) := 30;
  dbms_output.put_line(nums.count || ' numbers, last ' || nums(nums.last) || ', exists(4) ' ||
                       case when nums.exists(4) then 'yes' else 'no' end);
end;
/

rem Exceptions: predefined, user-defined, PRAGMA EXCEPTION_INIT, RAISE_APPLICATION_ERROR, SQLCODE / SQLERRM.
declare
  e_mine exception;
  e_app  exception;
  pragma exception_init(e_app, -20042);
  n number;
begin
  begin
    select id into n from staff where id = 99;
  exception when no_data_found then dbms_output.put_line('none: ' || sqlcode);
  end;
  begin
    select id into n from staff;
  exception when too_many_rows then dbms_output.put_line(sqlerrm);
  end;
  begin
    raise e_mine;
  exception when e_mine then dbms_output.put_line('mine: ' || sqlcode || ' ' || sqlerrm);
  end;
  begin
    raise_application_error(-20042, 'custom text');
  exception when e_app then dbms_output.put_line('app: ' || sqlerrm);
  end;
  n := 1 / 0;
exception
  when others then dbms_output.put_line('others: ' || sqlerrm);
end;
/

rem DML with SQL%ROWCOUNT, EXECUTE IMMEDIATE with USING and INTO, SAVEPOINT / ROLLBACK TO.
declare
  n number;
begin
  update staff set salary = salary + 100 where salary < 4000;
  dbms_output.put_line('raised ' || sql%rowcount);
  savepoint before_delete;
  delete from staff where id = 3;
  rollback to before_delete;
  execute immediate 'select count(*) from staff where salary > :1' into n using 1000;
  dbms_output.put_line('still ' || n);
  execute immediate 'create table scratch (x number)';
  execute immediate 'insert into scratch values (:v)' using 7;
  dbms_output.put_line('scratch rows ' || sql%rowcount);
end;
/
rollback;

rem Local subprograms: IN / OUT / IN OUT, defaults, named notation, recursion.
declare
  result number;
  text   varchar2(20) := 'ab';
  function fact(n number) return number is
  begin
    if n <= 1 then return 1; end if;
    return n * fact(n - 1);
  end;
  procedure work(a in number, b out number, c in out varchar2, times number default 2) is
  begin
    b := a * times;
    c := c || '+';
  end;
begin
  work(21, result, text);
  dbms_output.put_line(result || ' ' || text);
  work(c => text, b => result, a => 5, times => 3);
  dbms_output.put_line(result || ' ' || text || ' ' || fact(10));
end;
/

rem Bind variables of the script: set inside a block, printed after it.
variable total number
begin
  select sum(salary) into :total from staff;
end;
/
print total

rem Supplied packages.
begin
  dbms_application_info.set_client_info('tour');
  dbms_output.put_line(userenv('CLIENT_INFO') || ' ' || utl_raw.cast_to_raw('Hi') || ' ' ||
                       utl_raw.cast_to_varchar2('4869') || ' ' || dbms_lob.substr('large object text', 6, 7) || ' ' ||
                       dbms_lob.getlength('abc') || ' ' || dbms_lob.instr('banana', 'na', 1, 2));
  dbms_lock.sleep(0.01);
  dbms_stats.gather_table_stats(user, 'STAFF');
end;
/
