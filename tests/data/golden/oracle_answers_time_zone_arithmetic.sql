-- Arithmetic and comparison of times with their zones: Oracle works on the instants (UTC).
set timing off
alter session set time_zone = '-05:00';
select timestamp '2024-06-01 12:00:00 +02:00' - timestamp '2024-06-01 12:00:00 -05:00' diff from dual;
select from_tz(timestamp '2024-06-01 12:00:00', 'Europe/Paris') - timestamp '2024-06-01 12:00:00 UTC' paris_utc from dual;
select timestamp '2024-06-01 12:00:00 +02:00' - timestamp '2024-06-01 12:00:00' zone_minus_session from dual;
select (timestamp '2024-06-01 12:00:00 +02:00' - timestamp '2024-06-01 09:00:00 -05:00') day to second ds from dual;
-- An interval keeps the zone; a day across the change to summer time is 24 hours.
select timestamp '2024-06-01 23:30:00 +02:00' + interval '1' hour plus_hour,
       timestamp '2024-06-01 00:30:00 -08:00' - interval '1' day minus_day from dual;
select from_tz(timestamp '2024-03-09 12:00:00', 'US/Pacific') + interval '1' day dst from dual;
select from_tz(timestamp '2024-01-31 12:00:00', 'Asia/Kolkata') + interval '1' month ym from dual;
-- Two computed times with zones compare, sort and group by their instants.
select case when timestamp '2024-06-01 12:00:00 +02:00' = timestamp '2024-06-01 10:00:00 UTC' then 'equal' else 'differ' end same_instant,
       case when from_tz(timestamp '2024-06-01 12:00:00', 'Europe/Paris') < timestamp '2024-06-01 11:00:00 +00:00' then 'earlier' else 'later' end paris,
       case when timestamp '2024-06-01 08:00:00 -05:00' > timestamp '2024-06-01 12:00:00 +02:00' then 'later' else 'earlier' end newer from dual;
select count(*) from dual where to_timestamp_tz('2024-06-01 12:00 +02:00', 'YYYY-MM-DD HH24:MI TZH:TZM') = timestamp '2024-06-01 06:00:00 -04:00';
select t from (select timestamp '2024-06-01 12:00:00 +02:00' t from dual union all select timestamp '2024-06-01 11:00:00 UTC' from dual
               union all select timestamp '2024-06-01 04:00:00 -05:00' from dual) order by t;
select count(distinct t) from (select timestamp '2024-06-01 12:00:00 +02:00' t from dual union all select timestamp '2024-06-01 10:00:00 UTC' from dual);

-- TO_TIMESTAMP_TZ takes input shorter than its format, as TO_DATE does: no fraction, no zone.
select to_timestamp_tz('2024-06-01 12:00:00', 'YYYY-MM-DD HH24:MI:SS.FF TZH:TZM') no_ff_no_zone,
       to_timestamp_tz('2024-06-01 12:00:00.5', 'YYYY-MM-DD HH24:MI:SS.FF TZR') no_zone from dual;
select to_timestamp_tz('2024-06-01 12:00:00 +02:00', 'YYYY-MM-DD HH24:MI:SS.FF TZH:TZM') no_ff,
       to_timestamp_tz('2024-06-01 12:00', 'YYYY-MM-DD HH24:MI:SS TZR') no_seconds from dual;
select to_timestamp_tz('2024-06-01', 'YYYY-MM-DD HH24:MI:SS.FF TZH:TZM') date_only,
       to_timestamp_tz('2024-06-01 12:00:00 US/Pacific', 'YYYY-MM-DD HH24:MI:SS TZR') region from dual;

-- The dictionary names a timestamp type with its precision: TIMESTAMP(3) WITH TIME ZONE.
create table stamps (a timestamp(3) with time zone, b timestamp with local time zone, c timestamp, d timestamp(2));
select column_name, data_type, data_length, data_precision, data_scale from user_tab_columns where table_name = 'STAMPS' order by column_id;
describe stamps
select dbms_metadata.get_ddl('TABLE', 'STAMPS') from dual;
