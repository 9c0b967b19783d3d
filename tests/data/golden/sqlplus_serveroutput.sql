-- SERVEROUTPUT's FORMAT cuts DBMS_OUTPUT lines to LINESIZE: between words, in chunks, or cut off.
set timing off
set linesize 20
set serveroutput on format word_wrapped
begin
  dbms_output.put_line('The quick brown fox jumps over the lazy dog');
  dbms_output.put_line('12345678901234567890  ');
  dbms_output.put_line('');
  dbms_output.put_line('short');
end;
/
set serveroutput on format wrapped
begin
  dbms_output.put_line('The quick brown fox jumps over the lazy dog');
end;
/
set serveroutput on format truncated
begin
  dbms_output.put_line('The quick brown fox jumps over the lazy dog');
end;
/
show serveroutput
