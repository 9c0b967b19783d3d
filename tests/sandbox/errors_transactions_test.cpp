// Oracle error codes with offsets in characters, function codes, transactions and breaks.
#include <thread>

#include "sandbox_fixture.h"

namespace tvx::oracle::sandbox::test {
namespace {

class ErrorsTest : public SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        run("CREATE TABLE emp (empno NUMBER PRIMARY KEY, ename VARCHAR2(10) NOT NULL)");
        run("INSERT INTO emp VALUES (1, 'A')");
        run("COMMIT");
    }
};

TEST_F(ErrorsTest, CodesAndOffsets)
{
    struct Case {
        const char* sql;
        int code;
        int offset;
    };
    const Case cases[] = {
        {"SELECT * FROM nosuch", 942, 14},
        {"SELECT 'Привет', x FROM nosuch", 942, 24},
        {"SELECT nvl(bogus, 1) FROM emp", 904, 11},
        {"SELECT ename FROM emp WHERE\n  zzz = 1", 904, 30},
        {"INSERT INTO emp VALUES (1, 'B')", 1, 0},
        {"insert into nosuch values (1)", 942, 12},
        {"INSERT INTO emp (empno, bogus) VALUES (5, 1)", 904, 24},
        {"INSERT INTO emp (empno) VALUES (2)", 1400, 0},
        {"CREATE TABLE emp (x NUMBER)", 955, 13},
        {"SELECT TO_NUMBER('abc') FROM dual", 1722, 0},
        {"SELECT * FROM emp WHERE empno = :missing", 1008, 32},
        {"FROBNICATE the table", 900, 0},
        {"SELECT * FROM emp;", 911, 17},
        {"SELECT 'unterminated FROM dual", 1756, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        OracleError e = error(c.sql);
        EXPECT_EQ(e.code(), c.code) << e.message();
        EXPECT_EQ(e.offset(), c.offset) << e.message();
    }
}

TEST_F(ErrorsTest, ColumnTypesRefuseWrongValues)
{
    run("CREATE TABLE typed (n NUMBER(5), name VARCHAR2(6 CHAR), code CHAR(2), \"Note\" VARCHAR2(3), "
        "CONSTRAINT typed_pk PRIMARY KEY (n))");
    run("INSERT INTO typed VALUES ('42', 'Иванов', 'ab', 'xyz')");
    EXPECT_EQ(value("SELECT n + 1 FROM typed"), "43");
    struct Case {
        const char* sql;
        int code;
        const char* message;
    };
    const Case cases[] = {
        {"INSERT INTO typed (n) VALUES ('x1')", 1722, "ORA-01722: invalid number"},
        {"UPDATE typed SET n = 'abc'", 1722, "ORA-01722: invalid number"},
        {"INSERT INTO typed (n, name) VALUES (2, 'Сидоров')", 12899,
         "ORA-12899: value too large for column \"SCOTT\".\"TYPED\".\"NAME\" (actual: 7, maximum: 6)"},
        {"INSERT INTO typed (n, code) VALUES (3, 'abc')", 12899,
         "ORA-12899: value too large for column \"SCOTT\".\"TYPED\".\"CODE\" (actual: 3, maximum: 2)"},
        {"UPDATE typed SET \"Note\" = 'long'", 12899,
         "ORA-12899: value too large for column \"SCOTT\".\"TYPED\".\"Note\" (actual: 4, maximum: 3)"},
        {"INSERT INTO typed (n, \"Note\") SELECT 7, 'ab' || 'cdef' FROM dual", 12899,
         "ORA-12899: value too large for column \"SCOTT\".\"TYPED\".\"Note\" (actual: 6, maximum: 3)"},
        {"INSERT INTO typed (n, code) SELECT n + 1, 'x' FROM typed UNION ALL SELECT 9, 'long' FROM dual", 12899,
         "ORA-12899: value too large for column \"SCOTT\".\"TYPED\".\"CODE\" (actual: 4, maximum: 2)"},
        {"UPDATE typed SET name = name || name", 12899,
         "ORA-12899: value too large for column \"SCOTT\".\"TYPED\".\"NAME\" (actual: 12, maximum: 6)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        OracleError e = error(c.sql);
        EXPECT_EQ(e.code(), c.code);
        EXPECT_EQ(e.message(), c.message);
    }
    EXPECT_EQ(value("SELECT COUNT(*) FROM typed"), "1");
}

TEST_F(ErrorsTest, FunctionCodesAndRowCounts)
{
    struct Case {
        const char* sql;
        int code;
        long long rows;
    };
    const Case cases[] = {
        {"CREATE TABLE t (x NUMBER)", 1, 0},
        {"INSERT INTO t SELECT empno FROM emp", 3, 1},
        {"INSERT INTO t VALUES (5)", 3, 1},
        {"UPDATE t SET x = x + 1", 5, 2},
        {"UPDATE t SET x = 0 WHERE x > 100", 5, 0},
        {"DELETE FROM t WHERE x = 2", 9, 1},
        {"DELETE t", 9, 1},
        {"CREATE INDEX t_x ON t (x)", 20, 0},
        {"ALTER TABLE t ADD y VARCHAR2(5)", 26, 0},
        {"ALTER TABLE t ADD (z NUMBER(3))", 26, 0},
        {"CREATE TABLE s (id NUMBER CONSTRAINT s_pk PRIMARY KEY USING INDEX TABLESPACE users, v VARCHAR2(10 CHAR)) "
         "TABLESPACE users PCTFREE 10 STORAGE (INITIAL 64K NEXT 1M) NOLOGGING",
         1, 0},
        {"DROP TABLE s", 8, 0},
        {"CREATE VIEW v AS SELECT x FROM t", 10, 0},
        {"DROP VIEW v", 7, 0},
        {"DROP INDEX t_x", 21, 0},
        {"SAVEPOINT a", 56, 0},
        {"ROLLBACK TO SAVEPOINT a", 55, 0},
        {"COMMIT", 54, 0},
        {"ROLLBACK", 55, 0},
        {"ALTER SESSION SET NLS_LANGUAGE = 'AMERICAN'", 52, 0},
        {"SET TRANSACTION READ WRITE", 33, 0},
        {"DROP TABLE t", 8, 0},
        {"BEGIN NULL; END;", 34, 1},
        {"CREATE SEQUENCE sq", 13, 0},
        {"DROP SEQUENCE sq", 16, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        Outcome o = run(c.sql);
        EXPECT_EQ(o.result.functionCode, c.code);
        EXPECT_EQ(o.result.rowsProcessed, c.rows);
    }
}

TEST_F(ErrorsTest, TransactionsAsOracle)
{
    auto other = driver->logOn(request("scott", "tiger")).connection;
    run("INSERT INTO emp VALUES (2, 'B')");
    EXPECT_EQ(value("SELECT COUNT(*) FROM emp"), "2");
    EXPECT_EQ(run("SELECT COUNT(*) FROM emp", {}, other.get()).rows[0][0], "1");  // not committed yet
    run("ROLLBACK");
    EXPECT_EQ(value("SELECT COUNT(*) FROM emp"), "1");

    run("INSERT INTO emp VALUES (2, 'B')");
    EXPECT_EQ(error("INSERT INTO emp VALUES (3, NULL)").code(), 1400);  // undoes only itself
    EXPECT_EQ(value("SELECT COUNT(*) FROM emp"), "2");
    run("SAVEPOINT before_c");
    run("INSERT INTO emp VALUES (3, 'C')");
    run("ROLLBACK TO before_c");
    EXPECT_EQ(value("SELECT COUNT(*) FROM emp"), "2");
    EXPECT_EQ(error("ROLLBACK TO nowhere").code(), 1086);

    run("CREATE TABLE other_t (x NUMBER)");  // DDL commits
    run("ROLLBACK");
    EXPECT_EQ(value("SELECT COUNT(*) FROM emp"), "2");
}

TEST_F(ErrorsTest, BreakStopsAQueryAndKeepsTheTransaction)
{
    run("INSERT INTO emp VALUES (2, 'B')");
    std::thread breaker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        connection->breakExecution();
    });
    OracleError e = error("WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c) SELECT COUNT(*) FROM c");
    breaker.join();
    EXPECT_EQ(e.code(), kOraCancelled);
    EXPECT_EQ(value("SELECT COUNT(*) FROM emp"), "2");
    run("ROLLBACK");
    EXPECT_EQ(value("SELECT COUNT(*) FROM emp"), "1");
}

TEST_F(ErrorsTest, BreakJustBeforeTheCallCancelsIt)
{
    connection->breakExecution();
    EXPECT_EQ(error("SELECT COUNT(*) FROM emp").code(), kOraCancelled);
    EXPECT_EQ(value("SELECT COUNT(*) FROM emp"), "1");  // used up: the next statement runs
}

TEST_F(ErrorsTest, BreakStopsADmlAndKeepsTheTransaction)
{
    run("INSERT INTO emp VALUES (2, 'B')");
    run("CREATE TABLE big (x NUMBER)");  // commits the first row
    run("INSERT INTO emp VALUES (3, 'C')");
    std::thread breaker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        connection->breakExecution();
    });
    OracleError e = error("INSERT INTO big WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c) SELECT n FROM c");
    breaker.join();
    EXPECT_EQ(e.code(), kOraCancelled);
    EXPECT_EQ(value("SELECT COUNT(*) FROM big"), "0");
    EXPECT_EQ(value("SELECT COUNT(*) FROM emp"), "3");
}

TEST_F(ErrorsTest, LargeStatementsAndValues)
{
    std::string big(1000000, 'x');
    EXPECT_EQ(value("SELECT LENGTH('" + big + "') FROM dual"), "1000000");
    run("CREATE TABLE blobs (v CLOB)");
    std::string large(20 * 1000 * 1000, 'y');
    run("INSERT INTO blobs VALUES (:v)", {bind("V", Value::text(large))});
    EXPECT_EQ(value("SELECT LENGTH(v) FROM blobs"), "20000000");
    std::string manyUnions = "SELECT 0 FROM dual";
    for (int i = 1; i < 400; ++i) manyUnions += " UNION ALL SELECT " + std::to_string(i) + " FROM dual";
    EXPECT_EQ(rows(manyUnions).size(), 400u);
}

TEST_F(ErrorsTest, ClobColumnsAndTemporaryLobs)
{
    run("CREATE TABLE docs (id NUMBER, body CLOB)");
    run("INSERT INTO docs VALUES (1, 'hello world')");
    auto st = connection->newStatement();
    std::vector<BindVariable> none;
    StatementResult r = st->execute("SELECT body FROM docs", none);
    ASSERT_EQ(r.columns.size(), 1u);
    EXPECT_TRUE(r.columns[0].isLob());
    RowStore rs;
    rs.reset(1);
    st->fetch(rs, 10);
    ASSERT_EQ(rs.rowCount(), 1u);
    EXPECT_EQ(rs.text(0, 0), "hello world");
    auto lob = rs.lob(0, 0);
    ASSERT_TRUE(lob);
    EXPECT_EQ(lob->length(), 11u);
    st->close();

    // writing a selected LOB changes its row, inside the transaction
    run("COMMIT");
    st->execute("SELECT body FROM docs WHERE id = 1", none);
    rs.reset(1);
    st->fetch(rs, 10);
    auto cell = rs.lob(0, 0);
    ASSERT_TRUE(cell);
    cell->seek(0);
    cell->write("HEY");
    EXPECT_EQ(value("SELECT body FROM docs WHERE id = 1"), "HEYlo world");
    cell->seek(5);
    cell->truncate();
    EXPECT_EQ(value("SELECT body FROM docs WHERE id = 1"), "HEYlo");
    run("ROLLBACK");
    EXPECT_EQ(value("SELECT body FROM docs WHERE id = 1"), "hello world");

    auto temp = connection->createLob(LobKind::Clob);
    EXPECT_FALSE(temp->isInitialized());
    BindVariable c;
    c.name = "C";
    c.type = otCLOB;
    c.lob = temp;
    std::vector<BindVariable> binds = {c};
    st->execute("BEGIN SELECT body INTO :c FROM docs WHERE id = 1; END;", binds);
    EXPECT_TRUE(temp->isInitialized());
    EXPECT_EQ(temp->read(), "hello world");
    temp->seek(0);
    temp->write("HELLO");
    EXPECT_EQ(temp->read(), "HELLO world");
    st->execute("INSERT INTO docs VALUES (2, :c)", binds);
    EXPECT_EQ(value("SELECT body FROM docs WHERE id = 2"), "HELLO world");
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test
