// Oracle forms the sandbox translates, checked by the values a client would display.
#include "sandbox_fixture.h"

namespace tvx::oracle::sandbox::test {
namespace {

class TranslationTest : public SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        run("CREATE TABLE emp (empno NUMBER(4) PRIMARY KEY, ename VARCHAR2(10), sal NUMBER(7,2), comm NUMBER(7,2), "
            "hiredate DATE, deptno NUMBER(2))");
        run("INSERT INTO emp VALUES (7369, 'SMITH', 800, NULL, TO_DATE('17.12.1980', 'DD.MM.YYYY'), 20)");
        run("INSERT INTO emp VALUES (7499, 'ALLEN', 1600.5, 300, TO_DATE('1981-02-20', 'YYYY-MM-DD'), 30)");
        run("INSERT INTO emp VALUES (7521, 'WARD', 1250, 0.5, TO_DATE('22.02.81 13:45:10', 'DD.MM.RR HH24:MI:SS'), 30)");
    }
};

struct Case {
    const char* sql;
    const char* expected;
};

const Case kCases[] = {
    {"SELECT 1 FROM dual", "1"},
    {"select 'x' || 'y' from dual", "xy"},
    {"SELECT NULL || 'a' FROM dual", "a"},
    {"SELECT 'n=' || 1.5 FROM dual", "n=1.5"},
    {"SELECT 0.5 FROM dual", ".5"},
    {"SELECT -0.5 FROM dual", "-.5"},
    {"SELECT 10.00 FROM dual", "10"},
    {"SELECT sal FROM emp WHERE empno = 7499", "1600.5"},
    {"SELECT comm FROM emp WHERE empno = 7521", ".5"},
    {"SELECT NVL(comm, -1) FROM emp WHERE empno = 7369", "-1"},
    {"SELECT NVL2(comm, 'y', 'n') FROM emp WHERE empno = 7369", "n"},
    {"SELECT DECODE(deptno, 10, 'A', 20, 'B', 'C') FROM emp WHERE empno = 7369", "B"},
    {"SELECT DECODE(comm, NULL, 'none', 'some') FROM emp WHERE empno = 7369", "none"},
    {"SELECT DECODE(deptno, 10, 'A') FROM emp WHERE empno = 7369", ""},
    {"SELECT hiredate FROM emp WHERE empno = 7369", "17-DEC-80"},
    {"SELECT TO_CHAR(hiredate, 'YYYY-MM-DD HH24:MI:SS') FROM emp WHERE empno = 7521", "1981-02-22 13:45:10"},
    {"SELECT TO_CHAR(hiredate, 'DD Mon YYYY Dy') FROM emp WHERE empno = 7369", "17 Dec 1980 Wed"},
    {"SELECT TO_CHAR(hiredate, 'fmMonth DD') FROM emp WHERE empno = 7369", "December 17"},
    {"SELECT TO_CHAR(1234.5, '9,999.99') FROM dual", " 1,234.50"},
    {"SELECT TO_CHAR(7, '000') FROM dual", " 007"},
    {"SELECT TO_CHAR(-3.14159, 'FM990.00') FROM dual", "-3.14"},
    {"SELECT TO_CHAR(12345) FROM dual", "12345"},
    {"SELECT TO_NUMBER('42.50') + 1 FROM dual", "43.5"},
    {"SELECT TO_NUMBER('1,234', '9,999') FROM dual", "1234"},
    {"SELECT SUBSTR('Oracle', 2, 3) FROM dual", "rac"},
    {"SELECT SUBSTR('Oracle', 0, 2) FROM dual", "Or"},
    {"SELECT SUBSTR('Oracle', -3) FROM dual", "cle"},
    {"SELECT SUBSTR('Привет', 2, 3) FROM dual", "рив"},
    {"SELECT INSTR('CORPORATE FLOOR', 'OR', 3, 2) FROM dual", "14"},
    {"SELECT INSTR('CORPORATE FLOOR', 'OR', -3, 2) FROM dual", "2"},
    {"SELECT LPAD('7', 3, '0') FROM dual", "007"},
    {"SELECT RPAD('ab', 5, '*') FROM dual", "ab***"},
    {"SELECT LPAD('abcdef', 3) FROM dual", "abc"},
    {"SELECT TRUNC(15.79, 1) FROM dual", "15.7"},
    {"SELECT TRUNC(-15.79) FROM dual", "-15"},
    {"SELECT ROUND(15.75, 1) FROM dual", "15.8"},
    {"SELECT ROUND(1575, -2) FROM dual", "1600"},
    {"SELECT ROUND(2.5) FROM dual", "3"},
    {"SELECT TO_CHAR(TRUNC(hiredate, 'MM'), 'DD.MM.YYYY') FROM emp WHERE empno = 7521", "01.02.1981"},
    {"SELECT TO_CHAR(TRUNC(hiredate), 'HH24:MI') FROM emp WHERE empno = 7521", "00:00"},
    {"SELECT MOD(11, 4) FROM dual", "3"},
    {"SELECT MOD(-11, 4) FROM dual", "-3"},
    {"SELECT MOD(5, 0) FROM dual", "5"},
    {"SELECT USER FROM dual", "SCOTT"},
    {"SELECT COUNT(*) FROM (SELECT ename FROM emp WHERE ROWNUM < 3)", "2"},
    {"SELECT COUNT(*) FROM (SELECT ename FROM emp WHERE deptno = 30 AND ROWNUM <= 1)", "1"},
    {"SELECT COUNT(*) FROM (SELECT ename FROM emp WHERE ROWNUM = 2)", "0"},
    {"SELECT COUNT(*) FROM (SELECT ename FROM emp WHERE ROWNUM <= 2 AND deptno = 30)", "2"},
    {"SELECT ename FROM (SELECT ename FROM emp ORDER BY ename) WHERE ROWNUM = 1", "ALLEN"},
    {"SELECT MAX(r) FROM (SELECT ROWNUM r FROM emp)", "3"},
    {"SELECT COUNT(*) FROM emp WHERE ename <> 'KING' AND comm IS NULL", "1"},
    {"SELECT COUNT(*) FROM emp WHERE ename != 'SMITH'", "2"},
    {"SELECT ename FROM emp WHERE empno = 7369 MINUS SELECT 'X' FROM dual", "SMITH"},
    {"SELECT COUNT(*) FROM emp WHERE ename = ''", "0"},
    {"SELECT GREATEST(3, 7, 5) FROM dual", "7"},
    {"SELECT INITCAP('hello wORLD') FROM dual", "Hello World"},
    {"SELECT TO_CHAR(ADD_MONTHS(DATE '2020-01-31', 1), 'YYYY-MM-DD') FROM dual", "2020-02-29"},
    {"SELECT TO_CHAR(LAST_DAY(DATE '2021-02-10'), 'DD') FROM dual", "28"},
    {"SELECT CASE WHEN sal > 1000 THEN 'high' ELSE 'low' END FROM emp WHERE empno = 7369", "low"},
    {"SELECT q'[it's]' FROM dual", "it's"},
    {"SELECT 1 + 2 * 3 - 4 / 2 FROM dual", "5"},
    {"SELECT -2 + 3 FROM dual", "1"},
    {"SELECT (1 + 2) * 3 FROM dual", "9"},
    {"SELECT sal + 100 FROM emp WHERE empno = 7499", "1700.5"},
    {"SELECT sal - comm FROM emp WHERE empno = 7499", "1300.5"},
    {"SELECT TO_CHAR(hiredate + 1, 'DD.MM.YYYY') FROM emp WHERE empno = 7369", "18.12.1980"},
    {"SELECT TO_CHAR(hiredate - 17, 'DD.MM.YYYY') FROM emp WHERE empno = 7369", "30.11.1980"},
    {"SELECT hiredate - TO_DATE('10.12.1980', 'DD.MM.YYYY') FROM emp WHERE empno = 7369", "7"},
    {"SELECT TO_CHAR(DATE '2020-02-28' + 1, 'YYYY-MM-DD') FROM dual", "2020-02-29"},
    {"SELECT COUNT(*) FROM dual WHERE SYSDATE - 1 < SYSDATE", "1"},
    {"SELECT 10 / 4 FROM dual", "2.5"},
    {"SELECT -7 / 2 FROM dual", "-3.5"},
    {"SELECT 1 + 9 / 2 FROM dual", "5.5"},
    {"SELECT 2 * 3 / 4 FROM dual", "1.5"},
    {"SELECT 7 / 2 * 2 FROM dual", "7"},
    {"SELECT 100 / 10 / 4 FROM dual", "2.5"},
    {"SELECT (empno - 1) / 2 FROM emp WHERE empno = 7369", "3684"},
    {"SELECT empno / 2 FROM emp WHERE empno = 7369", "3684.5"},
    {"SELECT COUNT(*) / 2 FROM emp", "1.5"},
    {"SELECT 1 / 4 FROM dual", ".25"},
};

TEST_F(TranslationTest, NumberArithmeticKeepsDecimalDigits)
{
    const Case cases[] = {
        {"SELECT COUNT(*) FROM dual WHERE 0.1 * 3 = 0.3", "1"},
        {"SELECT COUNT(*) FROM dual WHERE 0.1 + 0.2 = 0.3", "1"},
        {"SELECT COUNT(*) FROM dual WHERE 1.1 - 0.9 = 0.2", "1"},
        {"SELECT 0.1 * 3 FROM dual", ".3"},
        {"SELECT 3 * 4 - 2 * 5 FROM dual", "2"},
        {"SELECT 2 * 3 * 4 FROM dual", "24"},
        {"SELECT 1.5 * 2 FROM dual", "3"},
        {"SELECT COUNT(*) * 2 FROM emp", "6"},
        {"SELECT sal * 2 FROM emp WHERE empno = 7499", "3201"},
        {"SELECT 10 / 4 * 2 FROM dual", "5"},
        {"SELECT 1 / 3 * 3 FROM dual", "1"},
        {"SELECT '2' * 3 FROM dual", "6"},
        // past 64-bit integers a NUMBER keeps 15 significant digits here
        {"SELECT 4611686018427387904 * 4 FROM dual", "18446744073709600000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(value(c.sql), c.expected);
    }
    EXPECT_EQ(error("SELECT 'abc' * 2 FROM dual").code(), 1722);
    EXPECT_EQ(error("SELECT hiredate * 2 FROM emp").code(), 932);
}

TEST_F(TranslationTest, DisplaysOracleResults)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.sql);
        try {
            EXPECT_EQ(value(c.sql), c.expected);
        } catch (const OracleError& e) {
            ADD_FAILURE() << e.message();
        }
    }
}

TEST_F(TranslationTest, DateFormatFollowsTheSession)
{
    run("ALTER SESSION SET NLS_DATE_FORMAT = 'YYYY-MM-DD'");
    EXPECT_EQ(value("SELECT hiredate FROM emp WHERE empno = 7369"), "1980-12-17");
    EXPECT_EQ(value("SELECT TO_DATE('1999-05-04') FROM dual"), "1999-05-04");
}

TEST_F(TranslationTest, SysdateIsToday)
{
    std::string today = value("SELECT TO_CHAR(SYSDATE, 'YYYY') FROM dual");
    EXPECT_EQ(today.size(), 4u);
    EXPECT_EQ(value("SELECT COUNT(*) FROM dual WHERE SYSTIMESTAMP IS NOT NULL"), "1");
}

TEST_F(TranslationTest, LabelsLikeOracle)
{
    struct Label {
        const char* sql;
        std::vector<std::string> names;
    };
    const Label labels[] = {
        {"select ename, sal * 2, nvl(comm, 0) from emp", {"ENAME", "SAL*2", "NVL(COMM,0)"}},
        {"select ename \"Имя\", sal total, count(*) over () c from emp", {"Имя", "TOTAL", "C"}},
        {"select e.ename, sysdate from emp e", {"ENAME", "SYSDATE"}},
        {"select 'Total System Global Area' \"Название\", 1 \"Значение\" from dual", {"Название", "Значение"}},
        {"select null nothing, case when sal > 0 then 'a' end flag, 10 / 4 from emp", {"NOTHING", "FLAG", "10/4"}},
        // a sequence's value is headed NEXTVAL; an expression of sequences by its text
        {"select lab_seq.nextval, lab_seq.nextval - lab_seq.currval from dual", {"NEXTVAL", "LAB_SEQ.NEXTVAL-LAB_SEQ.CURRVAL"}},
    };
    run("CREATE SEQUENCE lab_seq");
    for (const Label& l : labels) {
        SCOPED_TRACE(l.sql);
        Outcome o = run(l.sql);
        ASSERT_EQ(o.result.columns.size(), l.names.size());
        for (size_t i = 0; i < l.names.size(); ++i) EXPECT_EQ(o.result.columns[i].name, l.names[i]);
    }
}

TEST_F(TranslationTest, ColumnDescriptions)
{
    Outcome o = run("SELECT ename, sal, hiredate, empno FROM emp");
    ASSERT_EQ(o.result.columns.size(), 4u);
    EXPECT_EQ(o.result.columns[0].kind, DataKind::String);
    EXPECT_EQ(o.result.columns[0].displayWidth, 10);
    EXPECT_EQ(o.result.columns[1].kind, DataKind::Number);
    EXPECT_EQ(o.result.columns[1].displayWidth, 7);
    EXPECT_EQ(o.result.columns[2].kind, DataKind::Date);
    EXPECT_EQ(o.result.columns[2].displayWidth, 9);
    EXPECT_EQ(o.result.columns[3].oracleType, 2);
}

TEST_F(TranslationTest, Sequences)
{
    run("CREATE SEQUENCE emp_seq START WITH 10 INCREMENT BY 5");
    EXPECT_EQ(value("SELECT emp_seq.NEXTVAL FROM dual"), "10");
    EXPECT_EQ(value("SELECT emp_seq.nextval FROM dual"), "15");
    EXPECT_EQ(value("SELECT scott.emp_seq.CURRVAL FROM dual"), "15");
    Outcome labelled = run("SELECT emp_seq.CURRVAL, scott.emp_seq.currval FROM dual");
    ASSERT_EQ(labelled.result.columns.size(), 2u);
    EXPECT_EQ(labelled.result.columns[0].name, "CURRVAL");
    EXPECT_EQ(labelled.result.columns[1].name, "CURRVAL");
    run("INSERT INTO emp (empno, ename) VALUES (emp_seq.NEXTVAL, 'SEQ')");
    EXPECT_EQ(value("SELECT empno FROM emp WHERE ename = 'SEQ'"), "20");
    run("ROLLBACK");
    EXPECT_EQ(value("SELECT emp_seq.NEXTVAL FROM dual"), "25");  // sequences do not roll back
    EXPECT_EQ(error("SELECT nope_seq.NEXTVAL FROM dual").code(), 2289);
    run("DROP SEQUENCE emp_seq");
    EXPECT_EQ(error("SELECT emp_seq.NEXTVAL FROM dual").code(), 2289);
}

TEST_F(TranslationTest, DivisionIsNeverIntegerDivision)
{
    run("INSERT INTO emp (empno, sal) VALUES (1, 9 / 2)");
    EXPECT_EQ(value("SELECT sal FROM emp WHERE empno = 1"), "4.5");
    EXPECT_EQ(error("SELECT 1 / 0 FROM dual").code(), 1476);
    EXPECT_EQ(error("SELECT sal / (empno - 7369) FROM emp WHERE empno = 7369").code(), 1476);
    EXPECT_EQ(value("SELECT NVL(TO_CHAR(comm / 2), 'null') FROM emp WHERE empno = 7369"), "null");
}

TEST_F(TranslationTest, SqliteKeywordsAreOrdinaryNames)
{
    run("CREATE TABLE quota (limit NUMBER, match VARCHAR2(5))");
    run("INSERT INTO quota (limit, match) VALUES (3, 'yes')");
    run("INSERT INTO quota VALUES (4, 'no')");
    EXPECT_EQ(value("SELECT q.limit nothing FROM quota q WHERE match = 'yes'"), "3");
    Outcome o = run("SELECT limit, match indexed FROM quota WHERE ROWNUM < 2");
    ASSERT_EQ(o.result.columns.size(), 2u);
    EXPECT_EQ(o.result.columns[0].name, "LIMIT");
    EXPECT_EQ(o.result.columns[1].name, "INDEXED");
}

TEST_F(TranslationTest, CurrvalBeforeNextvalFails)
{
    run("CREATE SEQUENCE s1");
    EXPECT_EQ(error("SELECT s1.CURRVAL FROM dual").code(), 8002);
}

TEST_F(TranslationTest, SequenceLimitsBeyondSixtyFourBits)
{
    run("CREATE SEQUENCE big_seq MINVALUE 1 MAXVALUE 999999999999999999999999999 START WITH 5");
    EXPECT_EQ(value("SELECT big_seq.NEXTVAL FROM dual"), "5");
    EXPECT_EQ(value("SELECT count(*) FROM user_sequences WHERE max_value > 1e26 AND sequence_name = 'BIG_SEQ'"), "1");
    run("CREATE SEQUENCE down_seq INCREMENT BY -1 MINVALUE -999999999999999999999999999 MAXVALUE 3");
    EXPECT_EQ(value("SELECT down_seq.NEXTVAL FROM dual"), "3");
    run("CREATE SEQUENCE small_seq MAXVALUE 6 START WITH 5");
    EXPECT_EQ(value("SELECT small_seq.NEXTVAL FROM dual"), "5");
    EXPECT_EQ(value("SELECT small_seq.NEXTVAL FROM dual"), "6");
    EXPECT_EQ(error("SELECT small_seq.NEXTVAL FROM dual").code(), 8004);
    EXPECT_EQ(error("CREATE SEQUENCE huge_seq MAXVALUE 99999999999999999999999999999").code(), 1426);
}

TEST_F(TranslationTest, UserenvAndSessionIds)
{
    std::string sid = value("SELECT USERENV('SID') FROM dual");
    EXPECT_FALSE(sid.empty());
    EXPECT_EQ(value("SELECT TO_CHAR(USERENV('SESSIONID')) FROM dual"), connection->auditSessionId());
    EXPECT_EQ(value("SELECT sid FROM sys.v_$mystat WHERE rownum < 2"), sid);
}

TEST_F(TranslationTest, CommentTruncateViewsAndGrants)
{
    EXPECT_EQ(run("COMMENT ON TABLE emp IS 'Employees'").result.functionCode, 38);
    run("COMMENT ON COLUMN emp.ename IS 'Name'");
    EXPECT_EQ(value("SELECT comments FROM user_col_comments WHERE table_name = 'EMP' AND column_name = 'ENAME'"), "Name");
    EXPECT_EQ(value("SELECT comments FROM all_tab_comments WHERE table_name = 'EMP'"), "Employees");
    EXPECT_EQ(run("CREATE OR REPLACE VIEW v_emp AS SELECT ename FROM emp").result.functionCode, 10);
    EXPECT_EQ(run("CREATE OR REPLACE VIEW v_emp AS SELECT ename, sal FROM emp WHERE sal > 1000").result.functionCode, 10);
    EXPECT_EQ(value("SELECT COUNT(*) FROM v_emp"), "2");
    run("CREATE USER hr IDENTIFIED BY hr");
    EXPECT_EQ(run("GRANT SELECT ON emp TO hr").result.functionCode, 28);
    EXPECT_EQ(value("SELECT privilege FROM dba_tab_privs WHERE grantee = 'HR'"), "SELECT");
    EXPECT_EQ(run("REVOKE SELECT ON emp FROM hr").result.functionCode, 29);
    EXPECT_EQ(value("SELECT COUNT(*) FROM dba_tab_privs WHERE grantee = 'HR'"), "0");
    Outcome t = run("TRUNCATE TABLE emp");
    EXPECT_EQ(t.result.functionCode, 85);
    EXPECT_EQ(value("SELECT COUNT(*) FROM emp"), "0");
}

TEST_F(TranslationTest, UnsupportedFormsFailClearly)
{
    const char* statements[] = {
        "SELECT ename FROM emp START WITH empno = 1",
        "MERGE INTO emp e USING emp@far d ON (1 = 1) WHEN MATCHED THEN UPDATE SET sal = 1",
        "SELECT * FROM emp UNPIVOT (v FOR n IN (sal, nosuch))",
        "SELECT ename FROM emp WHERE ROWNUM > :n",
        "SELECT ename FROM emp WHERE ROWNUM < 3 ORDER BY ename",
        "SELECT COUNT(*) FROM emp WHERE ROWNUM < 3",
        "SELECT LEVEL FROM dual",
        "SELECT 'abc' + 1 FROM dual",
    };
    for (const char* sql : statements) {
        SCOPED_TRACE(sql);
        OracleError e = error(sql);
        EXPECT_NE(e.code(), 0);
        EXPECT_TRUE(e.message().rfind("ORA-", 0) == 0) << e.message();
    }
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test
