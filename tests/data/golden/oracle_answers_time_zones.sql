-- Times with their time zones: TIMESTAMP WITH [LOCAL] TIME ZONE, the functions of zones, AT TIME ZONE.
set timing off
alter session set time_zone = '-05:00';
select sessiontimezone, dbtimezone from dual;
select from_tz(timestamp '2000-03-28 08:00:00', '3:00') from dual;
select from_tz(timestamp '2000-03-28 08:00:00', 'US/Pacific') pacific,
       sys_extract_utc(from_tz(timestamp '2000-03-28 08:00:00', 'US/Pacific')) utc from dual;
select tz_offset('Asia/Kolkata') kolkata, tz_offset('-08:00') fixed, tz_offset(dbtimezone) db, tz_offset(sessiontimezone) sess from dual;
select sys_extract_utc(timestamp '2000-03-28 11:30:00.00 -08:00') from dual;
select to_timestamp_tz('1999-12-01 11:00:00 -8:00', 'YYYY-MM-DD HH:MI:SS TZH:TZM') from dual;
select from_tz(timestamp '2000-03-28 08:00:00', '3:00') at time zone 'America/New_York' ny from dual;
select timestamp '2000-03-28 08:00:00' at local loc, timestamp '2000-03-28 08:00:00 +01:00' at time zone dbtimezone db from dual;
select extract(timezone_hour from timestamp '1999-01-01 10:00:00 -08:00') h,
       extract(timezone_minute from timestamp '1999-01-01 10:00:00 -08:30') m,
       extract(timezone_region from timestamp '1999-01-01 10:00:00 Europe/Warsaw') r,
       extract(timezone_abbr from timestamp '1999-01-01 10:00:00 Europe/Warsaw') a,
       extract(hour from timestamp '1999-01-01 10:00:00 -08:00') utc_hour from dual;
select extract(timezone_hour from current_timestamp) cur, extract(timezone_minute from current_timestamp) cur_m from dual;
select to_char(from_tz(timestamp '2000-07-28 08:00:00', 'US/Pacific'), 'YYYY-MM-DD HH24:MI TZH:TZM TZR TZD') from dual;
select extract(timezone_hour from timestamp '2000-03-28 08:00:00') from dual;
select from_tz(timestamp '2000-03-28 08:00:00', 'Mars/Olympus') from dual;
select from_tz(timestamp '2000-03-28 08:00:00', '25:00') from dual;
alter session set time_zone = 'Nowhere/Land';

create table events (id number, at_zone timestamp(3) with time zone, at_local timestamp with local time zone);
insert into events values (1, timestamp '2024-06-01 12:00:00.12345 +02:00', timestamp '2024-06-01 12:00:00 +02:00');
insert into events values (2, '01-JUN-24 09.30.00.5 AM', timestamp '2024-06-01 12:00:00');
select id, at_zone, at_local from events order by id;
select id, sys_extract_utc(at_zone) utc from events order by id;

-- A WITH TIME ZONE column compares instants; a time without a zone is in the session's.
create table meet (id number, at timestamp(0) with time zone);
insert into meet values (1, timestamp '2024-06-01 12:00:00 +02:00');
insert into meet values (2, timestamp '2024-06-01 08:00:00 -05:00');
insert into meet values (3, timestamp '2024-06-01 10:00:00 UTC');
insert into meet values (4, timestamp '2024-06-01 06:00:00');
select id, at from meet order by at, id;
select id from meet where at = timestamp '2024-06-01 13:00:00 Europe/Paris';
select id from meet where at > timestamp '2024-06-01 05:30:00' order by id;
select count(distinct at) from meet;

-- SYSTIMESTAMP stored in a DATE keeps neither fraction nor zone.
create table stamped (d date);
insert into stamped values (systimestamp);
select length(d) from stamped;

-- The SQL Language Reference's AT TIME ZONE example.
SELECT FROM_TZ(CAST(TO_DATE('1999-12-01 11:00:00', 'YYYY-MM-DD HH:MI:SS') AS TIMESTAMP), 'America/New_York')
   AT TIME ZONE 'America/Los_Angeles' "West Coast Time" FROM DUAL;

-- CAST to the zoned types: the session's zone for a time without one.
alter session set time_zone = 'Europe/Berlin';
select cast(timestamp '2000-01-01 10:00:00' as timestamp with time zone) c,
       cast(timestamp '2000-01-01 10:00:00 +00:00' as timestamp(3) with local time zone) l from dual;
select to_timestamp_tz('01-JAN-20 10.00.00.000000 AM') no_zone from dual;
