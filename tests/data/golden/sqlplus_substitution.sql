-- References in console commands are replaced before they run; the echo shows them as typed.
set timing off
define schema = HR
define pw = golden
define db = SANDBOX:MEMORY
prompt Installing &schema
define owner = &schema._OWNER
define owner
rem a remark keeps &schema as it is
-- CONNECT takes its password and database from definitions; its password stays masked.
connect golden/&pw@&db
select user from dual;
