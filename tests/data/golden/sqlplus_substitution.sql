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
-- EXECUTE's call is replaced once: a value holding "&" is not replaced again.
define v = a&tail
define tail = WRONG
set serveroutput on
execute dbms_output.put_line('&v')
set serveroutput off
-- Definitions made by a script hold in its caller; a query of no rows defines a NEW_VALUE
-- variable empty unless it has a value; "&&name" is a reference like "&name".
@@parts/params.sql
prompt Owner &&owner_name&suffix, first argument [&1]
select '&&owner_name' as owner from dual;
@@parts/params.sql CUSTOM
prompt Owner &&owner_name, first argument [&1]
