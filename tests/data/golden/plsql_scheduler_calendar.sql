-- DBMS_SCHEDULER.EVALUATE_CALENDAR_STRING: repeat intervals evaluated; the start date fills what they leave out
set timing off
set serveroutput on
alter session set nls_date_format = 'YYYY-MM-DD HH24:MI:SS DY';
declare
  procedure show(p_cal varchar2, p_start date, p_after date) is
    n date;
  begin
    dbms_scheduler.evaluate_calendar_string(p_cal, p_start, p_after, n);
    dbms_output.put_line(rpad(p_cal, 45) || to_char(n, 'YYYY-MM-DD HH24:MI:SS DY'));
  end;
begin
  show('FREQ=DAILY', timestamp '2024-03-10 08:30:00', timestamp '2024-03-12 09:00:00');
  show('FREQ=DAILY;BYHOUR=9,17', timestamp '2024-03-10 08:30:00', timestamp '2024-03-12 09:00:00');
  show('FREQ=MONTHLY;BYDAY=-1FRI', date '2024-01-01', date '2024-02-01');
  show('FREQ=MONTHLY;BYMONTHDAY=-1', date '2024-01-01', date '2024-02-01');
  show('FREQ=YEARLY;BYMONTH=FEB;BYMONTHDAY=29', date '2024-01-01', date '2024-03-01');
  show('FREQ=HOURLY;INTERVAL=4', timestamp '2024-01-01 01:15:00', timestamp '2024-01-01 06:00:00');
  show('FREQ=MINUTELY;INTERVAL=15', timestamp '2024-01-01 00:00:00', timestamp '2024-01-01 00:20:00');
  show('FREQ=WEEKLY;INTERVAL=2', date '2024-01-03', date '2024-01-04');
  show('FREQ=YEARLY;BYWEEKNO=1;BYDAY=MON', date '2024-01-01', date '2024-01-02');
  show('FREQ=MONTHLY;INTERVAL=3', date '2024-01-31', date '2024-02-01');
  show('FREQ=YEARLY;BYYEARDAY=-1', date '2024-01-01', date '2024-01-01');
  show('FREQ=YEARLY;BYDATE=0704', date '2024-01-01', date '2024-07-04');
end;
/
exec dbms_scheduler.evaluate_calendar_string('BYDAY=MON', null, null, :x)
declare n date; begin dbms_scheduler.evaluate_calendar_string('FREQ=DAILY;BYHOUR=25', sysdate, sysdate, n); end;
/
declare n date; begin dbms_scheduler.evaluate_calendar_string('FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30', sysdate, sysdate, n); end;
/
exec dbms_scheduler.create_job('x')
-- a pipelined calendar of working days, as date libraries build it
create or replace type day_list as table of date;
/
create or replace function working_days(p_from date, p_to date) return day_list pipelined is
  d date := p_from - 1;
begin
  loop
    dbms_scheduler.evaluate_calendar_string('FREQ=DAILY;BYDAY=MON,TUE,WED,THU,FRI', p_from, d, d);
    exit when d > p_to;
    pipe row (d);
  end loop;
  return;
end;
/
select column_value from table(working_days(date '2024-03-28', date '2024-04-03'));
