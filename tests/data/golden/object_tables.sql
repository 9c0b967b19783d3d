-- Object tables: a whole instance inserted as its attributes, NEW before a constructor
set serveroutput on
set timing off
create type dish_t as object (name varchar2(30), cuisine varchar2(20), spicy char(1));
/
create table dishes of dish_t;
insert into dishes values ('Dal', 'Indian', 'Y');
insert into dishes values (dish_t('Borscht', 'Ukrainian', 'N'));
insert into dishes values (new dish_t('Laksa', 'Malaysian', 'Y'));
begin
  insert into dishes values (new dish_t('Pierogi', 'Polish', 'N'));
  insert into dishes values (dish_t('Mole', 'Mexican', 'Y'));
end;
/
select name, cuisine, spicy from dishes order by name;
-- a table with one object column keeps the instance whole
create table menu (dish dish_t);
insert into menu values (new dish_t('Pho', 'Vietnamese', 'N'));
select m.dish.name, m.dish.cuisine from menu m;
declare
  d dish_t := new dish_t('Sushi', 'Japanese', 'N');
begin
  dbms_output.put_line(d.name || ' from ' || d.cuisine);
end;
/
