-- Answers Oracle gives where SQLite's own rules would silently differ: implicit conversions,
-- binary text comparison, single-row subqueries, NULL rules of functions, NLS defaults.
set timing off

create table staff (
  id       number(4) primary key,
  name     varchar2(20),
  dept     number(3),
  country  char(2),
  hired    date
);
insert into staff values (1, 'King', 10, 'US', date '2003-06-17');
insert into staff values (2, 'kochhar', 10, 'US', date '2005-09-21');
insert into staff values (3, 'Abel', 20, 'UK', date '2004-05-11');
insert into staff values (4, 'ernst', 20, 'CA', date '2007-05-21');
insert into staff values (5, 'Zlotkey', 30, null, '29-JAN-08');
commit;

-- The session's formats of the AMERICA territory; text compared with a DATE is read by them.
select value from nls_session_parameters where parameter = 'NLS_DATE_FORMAT';
select name, hired from staff where id = 5;
select count(*) from staff where hired < '01-SEP-2005';
select count(*) from staff where hired between '01-JAN-04' and '31-DEC-05';
select name from staff where hired in ('17-JUN-03', '21-MAY-07') order by id;
select next_day('15-OCT-2009', 'TUESDAY') from dual;
select add_months('31-JAN-24', 1), last_day('10-FEB-24') from dual;
select to_char(to_date(hired, 'DD-MON-RR'), 'YYYY-MM-DD') from staff where id = 1;
alter session set nls_territory = 'RUSSIA';
select hired from staff where id = 1;
select count(*) from staff where hired < '01.09.2005';
alter session set nls_territory = 'AMERICA';
alter session set nls_territory = 'ATLANTIS';

-- Text compares by its bytes: case counts in LIKE, =, IN, ORDER BY, GROUP BY, DISTINCT, MIN, MAX.
select count(*) from staff where name like 'k%';
select count(*) from staff where name like 'K%';
select count(*) from staff where name = 'KING';
select count(*) from staff where name in ('king', 'abel');
select name from staff order by name;
select min(name), max(name) from staff;
select count(distinct upper(substr(name, 1, 1))), count(distinct substr(name, 1, 1)) from staff;

-- A scalar subquery of two rows fails; also in SET and in = (subquery).
select (select name from staff where dept = 10) from dual;
select count(*) from staff where id = (select id from staff where dept = 20);
update staff set dept = (select dept from staff where id > 3) where id = 1;
select (select name from staff where dept = 30) from dual;
select (select max(name) from staff where dept = 10) from dual;

-- Numbers against text that is no number; LEAST and GREATEST in the first argument's type.
select count(*) from staff where dept = 'abc';
select count(*) from staff where dept = '10';
select least(10, '9'), greatest('10', 9), least('b', 'a', 'c') from dual;

-- CHAR(n) compares blank-padded.
select count(*) from staff where country = 'US ';
select count(*) from staff where country = 'U';

-- '' is NULL in every function.
select replace('abcabc', 'b', null), replace('abcabc', 'b'), replace('abc', null, 'x'), replace('abc', '', 'x') from dual;
select concat('a', null), 'a' || null || 'b', nvl2(null, 1, 2), decode(null, null, 'null matches', 'no') from dual;
select lpad('x', 3, ''), rpad('x', 3, null), translate('abc', 'b', null), length('') from dual;

-- TO_CHAR's FM drops the zeros of 9 positions; months between two month ends are whole.
select to_char(123.45, 'FM999.009'), to_char(1.5, 'FM9.99'), to_char(0.5, 'FM990.00') from dual;
select months_between(date '2024-03-31', date '2024-02-29'), months_between(date '2024-03-15', date '2024-02-14') from dual;

-- The NLS parameters of TO_CHAR and TO_DATE (the third argument).
select to_char(date '2009-10-15', 'fmDay, Month DD, YYYY', 'NLS_DATE_LANGUAGE = American') a,
       to_char(1234567.891, '9G999G999D99', 'NLS_NUMERIC_CHARACTERS = '',.''') b,
       to_char(-10000, 'L99G999D99MI', 'NLS_NUMERIC_CHARACTERS = '',.'' NLS_CURRENCY = ''AusDollars'' ') c
  from dual;
select to_date('15-OCT-2009', 'DD-MON-YYYY', 'nls_date_language=english') d from dual;
select to_char(date '2009-10-15', 'DD', 'NLS_DATE_LANGUAGE = FRENCH') from dual;
select to_char(1, '9', 'NLS_BOGUS = x') from dual;
-- Constructs the sandbox refuses by name.
select * from dual sample (50);
select * from dual cross apply (select 1 x from dual);
