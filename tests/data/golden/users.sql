-- logon: golden/golden@SANDBOX:MEMORY
-- Users, logons and schemas. The first user of a sandbox created it and administers it.
set timing off
create table prices (item varchar2(10), price number);
insert into prices values ('чай', 120);
commit;
create user u2 identified by pw;
create user u3 identified by secret;
grant select on prices to u2;

rem CONNECT upper-cases the whole command: user U2, password PW. The echo hides the password.
connect u2/pw@SANDBOX:MEMORY
select user from dual;
select item, price from golden.prices;
create table notes (id number, txt varchar2(20));
insert into notes values (1, 'от U2');
commit;
rem Without a grant another schema stays closed; with SELECT alone it cannot be changed.
connect u3/secret@SANDBOX:MEMORY
select * from golden.prices;
select * from u2.notes;
connect u2/pw@SANDBOX:MEMORY
insert into golden.prices values ('кофе', 200);
rem A wrong password, then a locked account and an expired password.
connect u2/wrong@SANDBOX:MEMORY
select user from dual;
connect golden/golden@SANDBOX:MEMORY
alter user u2 account lock;
connect u2/pw@SANDBOX:MEMORY
connect golden/golden@SANDBOX:MEMORY
alter user u2 account unlock;
alter user u3 password expire;
connect u3/secret@SANDBOX:MEMORY
connect golden/golden@SANDBOX:MEMORY
select * from u2.notes;
rem SYSDBA for a user that did not create the sandbox.
connect u2/pw@SANDBOX:MEMORY as sysdba
connect u2/pw@SANDBOX:MEMORY
create user u4 identified by x;
drop user u3;
rem DISCONNECT and a statement without a connection.
disconnect
select 1 from dual;
connect golden/golden@SANDBOX:MEMORY
drop user u3;
drop user u2;
drop user u2 cascade;
select username from all_users order by username;
