-- The partitioned outer join of data densification is refused by name, wherever its PARTITION BY stands;
-- PARTITION BY in windows and in CREATE TABLE is untouched.
set timing off

create table sales (product varchar2(10), week number, amount number);
insert into sales values ('Bounce', 1, 10);
insert into sales values ('Bounce', 3, 30);
insert into sales values ('Y Box', 2, 20);
create table weeks (week number);
insert into weeks values (1);
insert into weeks values (2);
insert into weeks values (3);

select s.product, w.week, nvl(sum(s.amount), 0) amount
  from sales s partition by (s.product) right outer join weeks w on (s.week = w.week)
 group by s.product, w.week order by 1, 2;
select w.week, s.product from weeks w left outer join sales s partition by (product) on s.week = w.week;
select product, week, sum(amount) over (partition by product order by week) running from sales order by 1, 2;
