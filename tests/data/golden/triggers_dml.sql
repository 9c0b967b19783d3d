-- Row triggers under the other kinds of DML: MERGE, rows a foreign key deletes or empties, DML
-- through a view, :NEW as the column keeps it, and a trigger that does not compile.
set timing off
set serveroutput on

create table shelf (shelf_id number(4) primary key, label varchar2(20) not null, price number(8,2));
create table book (book_id number(6) primary key, title varchar2(30) not null,
                   shelf_id number(4) references shelf on delete cascade,
                   spare_shelf number(4) references shelf on delete set null);
create table shelf_log (at_step number, what varchar2(60));
create sequence log_seq;

create or replace trigger shelf_row before insert or update or delete on shelf for each row
declare
  w varchar2(10) := 'delete';
begin
  if inserting then w := 'insert'; :new.label := upper(:new.label);
  elsif updating then w := 'update';
  end if;
  insert into shelf_log values (log_seq.nextval, w || ' ' || nvl(:new.shelf_id, :old.shelf_id) || ' price ' || :new.price);
end;
/
create or replace trigger book_row after delete or update on book for each row
begin
  insert into shelf_log values (log_seq.nextval,
    case when :new.book_id is null then 'book ' || :old.book_id || ' gone' else 'book ' || :old.book_id || ' spare emptied' end);
end;
/
insert into shelf values (1, 'poetry', 10);
insert into shelf values (2, 'novels', 20);
insert into book values (10, 'Odes', 1, 2);
insert into book values (11, 'Sonnets', 1, null);
insert into book values (20, 'Dune', 2, 1);

create table restock (shelf_id number(4), label varchar2(20), price number);
insert into restock values (2, 'novels', 24.995);
insert into restock values (3, 'atlases', 30.126);

merge into shelf s using restock r on (s.shelf_id = r.shelf_id)
when matched then update set s.price = r.price
when not matched then insert (shelf_id, label, price) values (r.shelf_id, r.label, r.price);

delete from shelf where shelf_id = 1;
select at_step, what from shelf_log order by at_step;
select book_id, shelf_id, spare_shelf from book order by book_id;
select shelf_id, label, price from shelf order by shelf_id;

create view shelf_labels as select shelf_id, label from shelf;
create or replace trigger shelf_labels_ins instead of insert on shelf_labels for each row
begin
  insert into shelf (shelf_id, label, price) values (:new.shelf_id, :new.label, 0);
end;
/
insert into shelf_labels select shelf_id + 10, label from shelf;

create or replace trigger shelf_broken before update on shelf for each row
begin
  :new.price := ;
end;
/
select object_name, status from user_objects where object_name = 'SHELF_BROKEN';
select trigger_name, triggering_event, status from user_triggers where trigger_name = 'SHELF_BROKEN';
update shelf set price = 1;
drop trigger shelf_broken;
update shelf set price = 1 where shelf_id = 3;
