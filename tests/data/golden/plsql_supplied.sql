-- Supplied packages: DBMS_RANDOM, UTL_RAW, UTL_ENCODE, UTL_I18N, DBMS_CRYPTO.HASH,
-- DBMS_ASSERT, DBMS_UTILITY; packages that reach the operating system compile and say they are
-- not available.
set timing off
set serveroutput on

declare
  v number;
  s varchar2(20);
  first_draw number;
  ok boolean := true;
begin
  dbms_random.seed(42);
  first_draw := dbms_random.value;
  dbms_random.seed(42);
  dbms_output.put_line('same after seed: ' || case when dbms_random.value = first_draw then 'yes' else 'no' end);
  for i in 1 .. 200 loop
    v := dbms_random.value(10, 20);
    ok := ok and v >= 10 and v < 20;
  end loop;
  dbms_output.put_line('in range: ' || case when ok then 'yes' else 'no' end);
  s := dbms_random.string('U', 12);
  dbms_output.put_line('string: ' || length(s) || ' ' || case when s = upper(s) and translate(s, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', '-') is null then 'upper' else s end);
  s := dbms_random.string('x', 8);
  dbms_output.put_line('alphanumeric: ' || length(s) || ' ' || case when regexp_like(s, '^[A-Z0-9]{8}$') then 'ok' else s end);
end;
/

select utl_raw.cast_to_raw('AB') r1,
       utl_raw.cast_to_varchar2('4142') t1
  from dual;
begin
  dbms_output.put_line(utl_raw.bit_and('0F0F', 'FF00') || ' ' || utl_raw.bit_or('0F', 'F0') || ' ' || utl_raw.bit_xor('FF', '0F') || ' ' || utl_raw.bit_complement('0F'));
  dbms_output.put_line(utl_raw.cast_from_binary_integer(258) || ' ' || utl_raw.cast_from_binary_integer(258, utl_raw.little_endian));
  dbms_output.put_line(utl_raw.cast_to_binary_integer('00000102') || ' ' || utl_raw.cast_to_binary_integer('FFFFFFFF'));
  dbms_output.put_line(utl_raw.concat('01', '02', '03') || ' ' || utl_raw.substr('0102030405', 2, 3) || ' ' || utl_raw.length('010203'));
  dbms_output.put_line(utl_raw.compare('0102', '0102') || ' ' || utl_raw.compare('0102', '0103') || ' ' || utl_raw.reverse('010203'));
  dbms_output.put_line(utl_raw.cast_to_varchar2(utl_encode.base64_encode(utl_raw.cast_to_raw('Hello, world'))));
  dbms_output.put_line(utl_raw.cast_to_varchar2(utl_encode.base64_decode(utl_raw.cast_to_raw('SGVsbG8sIHdvcmxk'))));
  dbms_output.put_line(utl_encode.text_encode('Grüße', 'AL32UTF8', utl_encode.base64) || ' ' || utl_encode.text_decode('R3LDvMOfZQ==', 'AL32UTF8', utl_encode.base64));
  dbms_output.put_line(utl_i18n.string_to_raw('Grüße', 'AL32UTF8') || ' ' || utl_i18n.string_to_raw('Grüße', 'WE8ISO8859P1'));
  dbms_output.put_line(utl_i18n.raw_to_char('4772C3BCC39F65', 'AL32UTF8') || ' ' || utl_i18n.raw_to_char('4772FCDF65', 'WE8ISO8859P1'));
end;
/

select lower(dbms_crypto.hash(utl_raw.cast_to_raw('abc'), 2)) md5, dbms_assert.enquote_name('t') quoted,
       round(dbms_random.value(5, 5.0000001)) five from dual;
begin
  dbms_output.put_line(lower(dbms_crypto.hash(utl_raw.cast_to_raw('abc'), dbms_crypto.hash_sh1)));
  dbms_output.put_line(lower(dbms_crypto.hash(utl_raw.cast_to_raw('abc'), dbms_crypto.hash_sh256)));
end;
/

begin
  dbms_output.put_line(dbms_assert.enquote_name('emp') || ' ' || dbms_assert.enquote_name('Emp', false) || ' ' || dbms_assert.enquote_literal('it''''s'));
  dbms_output.put_line(dbms_assert.simple_sql_name('valid_name') || ' ' || dbms_assert.qualified_sql_name('hr.emp'));
  dbms_output.put_line(dbms_assert.simple_sql_name('x; drop table t'));
exception when others then
  dbms_output.put_line(sqlerrm);
end;
/

create or replace procedure where_am_i is
begin
  dbms_output.put_line(regexp_replace(dbms_utility.format_call_stack, '0x[0-9a-f]+', '0x...'));
end;
/
exec where_am_i
declare
  t0 number := dbms_utility.get_time;
  c0 number := dbms_utility.get_cpu_time;
begin
  dbms_lock.sleep(0.05);
  dbms_output.put_line('elapsed at least 5: ' || case when dbms_utility.get_time - t0 >= 5 then 'yes' else 'no' end ||
                       ', cpu not negative: ' || case when dbms_utility.get_cpu_time - c0 >= 0 then 'yes' else 'no' end);
end;
/

create or replace procedure write_file is
  f utl_file.file_type;
begin
  f := utl_file.fopen('DATA_DIR', 'out.txt', 'w');
end;
/
exec write_file
-- SYS's public list types, unqualified: DBMSOUTPUT_LINESARRAY and ODCIVARCHAR2LIST.
declare
  c constant odcivarchar2list := odcivarchar2list('a', 'b');
  d constant dbmsoutput_linesarray := dbmsoutput_linesarray('x', 'y', 'z');
begin
  dbms_output.put_line(c.count || ' ' || d.count || ' ' || d(3));
end;
/

-- Supplied functions without arguments inside SQL statements, as Oracle allows them.
create table errlog (stack varchar2(4000), err varchar2(4000), bt varchar2(4000));
create or replace procedure log_it is
begin
  insert into errlog values (dbms_utility.format_call_stack, dbms_utility.format_error_stack, dbms_utility.format_error_backtrace);
end;
/
begin
  raise no_data_found;
exception when others then log_it;
end;
/
select substr(stack, 1, 30) s, err, bt from errlog;
select count(*) from dual where dbms_random.value between 0 and 1;
