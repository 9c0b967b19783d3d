-- logon: golden/golden@SANDBOX:MEMORY
-- Privileges that hold between users: names handed to DBMS_STATS, names without their owner,
-- sequences, public synonyms and stored units with their owner's rights.
set timing off
set serveroutput on
create user bob identified by b;
create user eve identified by e;
grant create public synonym to eve;
connect bob/b@SANDBOX:MEMORY
create table secret (x number);
insert into secret values (42);
create table pub (x number);
insert into pub values (1);
commit;
create sequence s;
grant select, insert, update, delete on pub to eve;
create or replace function bobsum return number is n number; begin select sum(x) into n from secret; return n; end;
/
create or replace function who return varchar2 authid current_user is
begin return sys_context('USERENV', 'CURRENT_USER') || ' ' || sys_context('USERENV', 'SESSION_USER'); end;
/
grant execute on bobsum to eve;
grant execute on who to eve;
connect eve/e@SANDBOX:MEMORY
rem A name closed by a double quote is no identifier; another's table is not hers to analyze.
exec dbms_stats.gather_table_stats('BOB', 'SECRET"; grant dba to eve; --')
exec dbms_stats.gather_table_stats('BOB', 'SECRET')
exec dbms_stats.gather_schema_stats('BOB')
rem Without an owner a name means her own schema: BOB.PUB is reached only by its full name.
delete from pub;
select count(*) from pub;
select count(*) from bob.pub;
lock table bob.secret in exclusive mode;
analyze table bob.secret compute statistics;
select bob.s.nextval from dual;
create table fake (username varchar2(30));
create public synonym all_users for eve.fake;
rem BOBSUM runs with BOB's rights, WHO (AUTHID CURRENT_USER) with hers.
select bob.bobsum() from dual;
select bob.who() from dual;
select count(distinct username) from v$session;
