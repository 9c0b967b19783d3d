-- Types as Oracle keeps them: intervals chosen by CASE / NVL / DECODE compared by value, the
-- columns of CREATE TABLE ... AS query, and a table's DDL from DBMS_METADATA.
set timing off

create table spans (id number constraint spans_pk primary key, ds interval day(3) to second(2),
                    alt interval day to second, note varchar2(10) default 'none' not null);
insert into spans (id, ds, alt) values (1, interval '100' day(3), interval '-2' day);
insert into spans (id, ds, alt) values (2, interval '99' day, interval '5' day);
insert into spans (id, ds, alt) values (3, interval '-2 03:00:00' day to second, null);

-- Negative and wider intervals sort, aggregate and compare by value through a choice.
select id, nvl(alt, ds) v from spans order by nvl(alt, ds);
select max(case when id > 1 then ds end) top, min(coalesce(alt, ds)) low from spans;
select id from spans where nvl(alt, ds) < nvl(ds, alt) order by id;
select greatest(ds, alt) g, least(ds, alt) l from spans where id = 1;

-- CREATE TABLE ... AS query keeps the types of the columns it copies.
create table span_copy as select s.*, id * 2 twice, note || '!' loud from spans s;
select column_name, data_type, data_length, data_precision, data_scale from user_tab_columns
 where table_name = 'SPAN_COPY' order by column_id;
create table named_copy (a, b) as select id, note from spans where 1 = 0;
describe named_copy
create table unnamed_copy as select id + 1 from spans;

set long 2000
select dbms_metadata.get_ddl('TABLE', 'SPANS') ddl from dual;
