-- Everyday constructs answered as Oracle answers them, or refused with ORA-03001 naming the construct.
set timing off

create table pay (
  id     number primary key,
  name   varchar2(10),
  dept   number,
  salary number,
  comm   number
);
insert into pay values (1, 'Ann', 10, 500, null);
insert into pay values (2, 'Bob', 20, 300, 0.1);
insert into pay values (3, 'Cid', 10, 200, 0.2);
insert into pay values (4, 'Dan', 20, 100, 0.1);
insert into pay values (5, 'Eve', null, 150, null);
insert into pay values (6, 'Fay', 10, 250, 0.3);

-- Ordered-set aggregates, also as window functions.
select dept, percentile_cont(0.5) within group (order by salary desc) cont,
       percentile_disc(0.5) within group (order by salary desc) disc
  from pay group by dept order by dept;
select rank(250, 0.2) within group (order by salary, comm) r,
       dense_rank(250) within group (order by salary desc) dr,
       cume_dist(250) within group (order by salary) cd,
       percent_rank(250) within group (order by salary) pr
  from pay;
select dept, min(salary) keep (dense_rank first order by comm) worst,
       max(salary) keep (dense_rank last order by comm) best
  from pay group by dept order by dept;
select name, percentile_cont(0.5) within group (order by salary) over (partition by dept) median
  from pay where dept = 10 order by name;

-- The statistical aggregates (pairs with a NULL left out), and over windows.
select corr(salary, id) corr, covar_pop(salary, id) cpop, covar_samp(salary, id) csamp, regr_slope(salary, id) slope,
       regr_intercept(salary, id) icpt, regr_count(salary, comm) n, regr_r2(salary, id) r2, stats_mode(dept) mode_dept
  from pay;
select dept, regr_avgx(salary, comm) ax, regr_avgy(salary, comm) ay, regr_sxx(salary, id) sxx, regr_syy(salary, id) syy,
       regr_sxy(salary, id) sxy, corr(salary, comm) c
  from pay group by rollup(dept) order by dept;
select id, stddev(salary) over (order by id rows between 1 preceding and current row) sd,
       variance(salary) over (order by id) var, median(salary) over (order by id rows 2 preceding) med,
       stats_mode(dept) over (order by id desc) mode_dept
  from pay order by id;
select bin_to_num(1, 0, 1) five, bin_to_num(0) zero from dual;
select bin_to_num(1, 2) from dual;

-- PIVOT groups by the source's other columns.
select * from (select dept, comm, salary from pay)
  pivot (sum(salary) as total, count(*) as n for dept in (10 as ten, 20 as twenty))
  order by comm;

-- IGNORE NULLS.
select id, lag(comm ignore nulls) over (order by id) prev, last_value(comm) ignore nulls over (order by id) last_known
  from pay order by id;

-- ROWNUM past the first row, LNNVL.
select count(*) from pay where rownum > 1;
select count(*) from pay where rownum = 2;
select name from pay where lnnvl(comm > 0.15) order by id;

-- Bytes of values.
select vsize(123.45), vsize('abc'), dump(123.45), dump('ab'), dump(name, 16) from pay where id = 1;
select substrb('Привет', 3, 4), instrb('Привет', 'и') from dual;

-- TO_CHAR's number elements.
select to_char(123, '9999V99'), to_char(12345, '99.99EEEE'), to_char(-123.45, '9999.99PR') from dual;
select to_char(2024, 'RN'), to_char(2024, 'FMrn'), to_char(255, 'XX'), to_char(1234.5, 'TM') from dual;
select '[' || to_char(0, 'B999') || ']', to_char(5, 'B999') from dual;
-- the currency symbol has a field of ten characters, padded unless FM
select '[' || to_char(-10000, 'L99G999D99MI') || ']' l, to_char(12, 'FML99') fml, to_char(7, 'FMC9') c, to_char(5, 'FM9U') u from dual;
select to_char(1e6, 'L999') too_wide from dual;
-- DS, DL and TS: the territory's short and long date and its time
select to_char(date '2009-10-15', 'DS') ds, to_char(timestamp '2009-10-05 14:30:00', 'DL TS') dl,
       to_date('10/15/2009', 'DS') back from dual;

-- UNPIVOT, NTH_VALUE from either end, INTERVAL values, FETCH ... PERCENT and WITH TIES.
select * from pay unpivot (amount for what in (salary, comm)) where id < 3 order by id, what;
select id, nth_value(comm, 2) ignore nulls over (order by id) second,
       nth_value(comm, 1) from last over (order by id) latest
  from pay order by id;
select to_char(date '2024-01-31' + interval '1' day, 'YYYY-MM-DD') next_day, interval '4 5:12:10.222' day to second(3) span,
       numtoyminterval(1.5, 'year') ym, timestamp '2024-03-01 10:00:00' - timestamp '2024-02-28 08:30:00' diff
  from dual;
select id from pay order by salary fetch first 50 percent rows only;
select id, comm from pay order by comm fetch first 2 rows with ties;
select listagg(name, ',') within group (order by dept nulls first, name desc) names from pay;

-- Intervals sort and compare by value, negative and of any width; CAST, (a - b) DAY TO SECOND,
-- a unary minus; row limits after a set operator; a recursive WITH of two anchors.
create table spans (id number, ds interval day(3) to second(0), ym interval year to month);
insert into spans values (1, interval '-2' day, interval '-1-2' year to month);
insert into spans values (2, interval '100' day(3), interval '2' month);
insert into spans values (3, -interval '3' hour, cast('1-0' as interval year to month));
insert into spans values (4, (timestamp '2024-01-02 06:00:00' - timestamp '2024-01-01 00:00:00') day to second, interval '-3' month);
select id, ds, ym from spans order by ds;
select min(ym) lowest, max(ym) highest, count(distinct ds) n from spans where ds < interval '99' day;
select id from pay where dept = 10 union select dept from pay where dept is not null order by 1 fetch first 50 percent rows only;
with t (id, name) as (select id, name from pay where id = 2 union all select id, name from pay where id = 4
                      union all select p.id + 10, p.name from pay p, t where p.id = t.id and t.id < 10)
  search depth first by id set o
select id, name from t order by o;

-- Refused clearly.
select * from pay match_recognize (order by id pattern (a) define a as salary > 0);
select 1 connect by 1 from dual;

-- The MODEL clause is refused by name.
select d, cv from dual model dimension by (0 d) measures (1 cv) rules (cv[0] = 2);
