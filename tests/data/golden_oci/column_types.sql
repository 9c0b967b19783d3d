-- standin: XML=108:SYS.XMLTYPE,GEO=108:MDSYS.SDO_GEOMETRY,CUR=116,JSN=119,VEC=127,BOOL=252,ADATE=184
-- A query of every kind of column through the client. The columns named on the first line are
-- reported with the types a recent server has and the sandbox lacks: XMLTYPE and another object
-- type, a nested cursor, JSON, VECTOR, BOOLEAN and an ANSI DATE.
set timing off
create table every_type (n number(6,2), f float, s varchar2(10), ch char(3), d date, ts timestamp, r raw(4), cl clob, bl blob);
insert into every_type values (12.5, 0.25, 'текст', 'ab', date '1980-12-17', timestamp '2026-01-02 03:04:05.5', hextoraw('DEADBEEF'), 'clob 😀', hextoraw('0102'));
insert into every_type values (null, null, null, null, null, null, null, null, null);
commit;
select * from every_type;
select '<note>привет</note>' xml, 'geometry' geo, 'cursor' cur, '{"a":[1,2]}' jsn, '[1.5,2]' vec, 1 bool, '17-DEC-80' adate from dual
union all select null, null, null, null, null, 0, null from dual
union all select null, null, null, null, null, null, null from dual;
select jsn, bool from (select '[]' jsn, 0 bool from dual);
