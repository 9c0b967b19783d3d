-- A CLOB with characters outside the Basic Multilingual Plane, loaded from a file over a longer
-- text, saved back to a file and loaded again: the bytes come back as they were.
set timing off
create table notes (id number primary key, body clob);
insert into notes values (1, 'старый текст, длиннее загружаемого файла во много раз');
insert into notes values (2, '😀');
commit;
lob load emoji.txt 'select body from notes where id = 1 for update'
select id, body from notes order by id;
lob save saved.txt 'select body from notes where id = 1'
lob load saved.txt 'select body from notes where id = 2 for update'
select count(*) same from notes a, notes b where a.id = 1 and b.id = 2 and to_char(a.body) = to_char(b.body);
variable c clob
lob read c 'select body from notes where id = 2'
print c
rollback;
