-- TREAT(x AS subtype).procedure(...) as a statement calls the subtype's procedure on x; on an
-- instance of another type it is ORA-30625, as a method on a NULL SELF.
set timing off
set serveroutput on

create or replace type shape_t as object (name varchar2(20), member procedure show) not final;
/
create or replace type body shape_t as
  member procedure show is begin dbms_output.put_line('shape ' || name); end;
end;
/
create or replace type circle_t under shape_t (r number, member procedure area);
/
create or replace type body circle_t as
  member procedure area is begin dbms_output.put_line('area of ' || name || ' ' || round(3.14159 * r * r, 2)); end;
end;
/
declare
  s shape_t := circle_t('c1', 2);
begin
  if s is of (circle_t) then
    treat(s as circle_t).area();
  end if;
  treat(s as circle_t).show;
end;
/
declare
  p shape_t := shape_t('plain');
begin
  treat(p as circle_t).area();
end;
/
