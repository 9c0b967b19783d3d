-- Objects sorted, grouped and compared in SQL: by the type's MAP method's value (rat(1, 2) and
-- rat(2, 4) are the same number), pairwise by its ORDER method, and without either only for
-- equality, attribute by attribute: ORA-22950 for anything that needs an order.
set timing off
create type rat as object (n number, d number, map member function v return number);
/
create type body rat as
  map member function v return number is begin return n / d; end;
end;
/
create type ver as object (major number, minor number,
  order member function cmp(o ver) return integer);
/
create type body ver as
  order member function cmp(o ver) return integer is
  begin
    if major <> o.major then return sign(major - o.major); end if;
    return sign(minor - o.minor);
  end;
end;
/
create type plain as object (a number);
/
create table rats (k number, r rat);
insert into rats values (1, rat(1, 2));
insert into rats values (2, rat(2, 4));
insert into rats values (3, rat(1, 3));
insert into rats values (4, rat(3, 1));
insert into rats values (5, null);
create table releases (name varchar2(10), v ver);
insert into releases values ('b', ver(1, 10));
insert into releases values ('a', ver(2, 0));
insert into releases values ('c', ver(1, 9));
insert into releases values ('d', ver(1, 10));
create table plains (k number, p plain);
insert into plains values (1, plain(1));
insert into plains values (2, plain(2));
commit;

-- MAP: ORDER BY, equality, ranges, GROUP BY and DISTINCT use the MAP value; NULL sorts last
select k, r from rats order by r, k;
select k from rats order by r desc nulls last, k;
select a.k, b.k from rats a, rats b where a.r = b.r and a.k < b.k;
select k from rats t where t.r <> rat(1, 2) order by k;
select k from rats t where t.r > rat(1, 3) and t.r <= rat(5, 10) order by k;
select count(*) n, min(k) k from rats where r is not null group by r order by min(k);
select distinct t.r.v() v from rats t where t.r is not null order by v;
select count(*) from (select distinct r from rats);
-- DML's conditions compare the same way
update rats set k = k + 10 where r = rat(6, 2);
delete from rats t where t.r = rat(2, 4);
select k from rats order by k;
rollback;
-- ORDER: the method compares each pair
select name, v from releases order by v, name;
select name from releases r where r.v >= ver(1, 10) order by name;
select a.name, b.name from releases a join releases b on a.v = b.v and a.name < b.name;
-- neither: = and <> compare attributes; ordering is ORA-22950
select k from plains t where t.p = plain(2);
select k from plains t where t.p <> plain(2);
select k from plains order by p;
select k from plains t where t.p < plain(2);
select count(*) from plains group by p;
-- an assignment is no comparison
update plains set p = plain(3) where k = 2;
select k, p from plains where p = plain(3);
-- a view sorts by the MAP value too
create view rats_in_order as select k from rats where r is not null order by r, k;
select * from rats_in_order;
