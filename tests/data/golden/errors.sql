-- Error reports: the statement line, the caret under the error, the line number, the message.
set timing off

create table clients (
  id    number primary key,
  name  varchar2(30) not null,
  city  varchar2(20)
);
insert into clients values (1, 'Иванов', 'Москва');
insert into clients values (2, 'Petrov', null);
commit;

rem An error on line 1 after Cyrillic text, then one on a later line.
select 'Привет' greeting, nosuch from clients;
select id,
       name,
       'Город: ' || citi
  from clients;
rem Unknown table, unknown column.
select * from no_such_table;
delete
  from missing_table
 where id = 1;
select id from clients where surname = 'x';
update clients set phone = '1' where id = 1;
rem Unique constraint (offset 0), NOT NULL, invalid number, too long a value.
insert into clients values (1, 'Дубль', null);
insert into clients (id, city) values (3, 'Тверь');
update clients set name = null where id = 2;
select to_number('12a') from dual;
insert into clients values ('x1', 'Bad', null);
insert into clients values (5, 'Константинопольский-Севастопольский', null);
select 1 / 0 from dual;
rem Syntax errors, and Oracle forms the sandbox does not run.
select id, from clients;
selec * from clients;
select id from clients start with id = 1 connect by prior id = id;
merge into clients c using dual on (c.id = 1)
  when matched then update set c.city = 'Омск';

-- A failing statement inside a transaction undoes only itself.
insert into clients values (3, 'Сидоров', 'Тула');
update clients set city = 'Казань' where id = 2;
insert into clients values (2, 'Повтор', null);
update clients set id = 1 where id = 3;
select id, name, city from clients order by id;
rollback;
select id, name, city from clients order by id;

-- A console command with a wrong option, then a statement left without its terminator.
set nosuch on
select name
  from clients
 where id = 1
