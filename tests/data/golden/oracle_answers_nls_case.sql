-- NLS_UPPER, NLS_LOWER and NLS_INITCAP follow the case rules of the sort they are given.
set timing off

select nls_initcap('ijsland') plain, nls_initcap('ijsland', 'NLS_SORT = XDutch') dutch from dual;
select nls_upper('große') plain, nls_upper('große', 'NLS_SORT = XGerman') german from dual;
select nls_lower('NOKTASINDA', 'NLS_SORT = XTurkish') turkish, nls_upper('istanbul', 'nls_sort=xturkish') upper_tr from dual;
select nls_lower('CITTÀ', 'NLS_SORT = XGerman') german, nls_initcap('het ijsje', 'NLS_SORT = XDutch_CI') dutch from dual;
select nls_upper('abc', null) null_param, nls_upper(null, 'NLS_SORT = XGerman') null_text from dual;
select nls_upper('abc', 'NLS_DATE_LANGUAGE = German') from dual;

-- The sandbox has no XMLType: SQL/XML is refused by name.
select xmlelement("Emp", 'Ann') from dual;
select xmlforest(1 as "a", 2 as "b") from dual;
select xmlagg(xmlelement("n", level)) from dual connect by level <= 2;
