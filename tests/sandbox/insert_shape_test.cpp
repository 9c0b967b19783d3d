// INSERT ... VALUES texts that differ only in their literals share one compiled statement with the
// literals bound as parameters; they must behave exactly as the texts run as written.
#include "oracle/drivers/sandbox/sandbox_connection.h"
#include "sandbox_fixture.h"

namespace tvx::oracle::sandbox::test {
namespace {

TEST(InsertShape, LiftsOnlyWholeLiteralItems)
{
    struct Case {
        const char* sql;
        int lifted;  // -1: no shape
    };
    const Case cases[] = {
        {"INSERT INTO k VALUES (1, 'a')", 2},
        {"insert into k (id, s) values (007, 'it''s')", 2},
        {"INSERT INTO k VALUES (-1, 'a', 1.5, NULL, '')", 1},
        {"INSERT INTO k VALUES (CAST(1 AS NUMBER(5)), upper('a'), (2))", -1},
        {"INSERT INTO k VALUES (123456789012345678, 1234567890123456789)", 1},
        {"INSERT INTO k VALUES (:x, 1)", -1},
        {"INSERT INTO k SELECT 1 FROM dual", -1},
        {"INSERT INTO k VALUES (1) RETURNING id INTO :id", -1},
        {"INSERT INTO k VALUES (1), (2)", -1},
        {"UPDATE k SET a = 1", -1},
        {"INSERT INTO k VALUES (N'a', q'[b]')", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        std::string text = c.sql;
        TokenList tl = tokenize(text);
        std::vector<unsigned> lifted;
        std::string key;
        bool ok = liftInsertLiterals(text, tl.tokens, lifted, key);
        EXPECT_EQ(ok ? static_cast<int>(lifted.size()) : -1, c.lifted);
    }

    // texts of one shape share the key; anything else that differs tells them apart
    auto keyOf = [](const std::string& text) {
        TokenList tl = tokenize(text);
        std::vector<unsigned> lifted;
        std::string key;
        return liftInsertLiterals(text, tl.tokens, lifted, key) ? key : std::string("<none>");
    };
    EXPECT_EQ(keyOf("INSERT INTO k VALUES (1, 'a')"), keyOf("INSERT INTO k VALUES ('x y', 99) -- note"));
    EXPECT_NE(keyOf("INSERT INTO k VALUES (1, 'a')"), keyOf("INSERT INTO k VALUES (1, 'a', 2)"));
    EXPECT_NE(keyOf("INSERT INTO k VALUES (1, 'a')"), keyOf("INSERT INTO k VALUES (1, NULL)"));
    EXPECT_NE(keyOf("INSERT INTO k VALUES (1, 1.5)"), keyOf("INSERT INTO k VALUES (1, 2.5)"));
    EXPECT_EQ(keyOf("INSERT INTO k VALUES (1, 'a\x01')"), "<none>");  // the key's marker cannot be told apart
}

class InsertShapeTest : public SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        run("CREATE TABLE k (id NUMBER PRIMARY KEY, n NUMBER(5), s VARCHAR2(6 CHAR) NOT NULL)");
    }

    struct Result {
        int code = 0;
        std::string message;
        int functionCode = 0;
        long long rows = -1;
    };

    Result attempt(const std::string& sql)
    {
        Result r;
        try {
            Outcome o = run(sql);
            r.functionCode = o.result.functionCode;
            r.rows = o.result.rowsProcessed;
        } catch (const OracleError& e) {
            r.code = e.code();
            r.message = e.message();
        }
        return r;
    }
};

// Every item is wrapped in parentheses for the reference: the same values, never lifted.
TEST_F(InsertShapeTest, SameResultsAndErrorsAsTheTextAsWritten)
{
    const std::vector<std::vector<std::string>> cases = {
        {"1", "42", "'abc'"},  // the first of the shape compiles it, the next ones reuse it
        {"2", "'17'", "'Привет'"},
        {"3", "007", "'it''s'"},
        {"4", "5", "12345"},
        {"1", "1", "'dup'"},
        {"5", "'x1'", "'a'"},
        {"6", "1", "'Сидоров!'"},
        {"7", "1", "NULL"},
        {"8", "123456", "'a'"},
        {"9", "1.5", "'dec'"},
        {"10", "'1.5'", "'q'"},
        {"123456789012345678", "1", "'big'"},
        {"1234567890123456789", "1", "'big2'"},
        {"11", "1", "''"},
        {"12", "00", "'z'"},
        {"13", "1", "'a'", "'extra'"},
        {"14", "'   7 '", "'  '"},
    };
    auto text = [](const std::vector<std::string>& items, bool wrap) {
        std::string sql = "INSERT INTO k (id, n, s) VALUES (";
        for (size_t i = 0; i < items.size(); ++i) sql += (i ? ", " : "") + (wrap ? "(" + items[i] + ")" : items[i]);
        return sql + ")";
    };
    auto contents = [&] { return rows("SELECT id, n, s, n * 2, length(s) FROM k ORDER BY id"); };

    std::vector<Result> lifted, reference;
    for (const auto& c : cases) lifted.push_back(attempt(text(c, false)));
    Rows liftedRows = contents();
    run("ROLLBACK");
    for (const auto& c : cases) reference.push_back(attempt(text(c, true)));
    Rows referenceRows = contents();

    ASSERT_EQ(lifted.size(), reference.size());
    int failures = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(text(cases[i], false));
        EXPECT_EQ(lifted[i].code, reference[i].code);
        EXPECT_EQ(lifted[i].message, reference[i].message);
        EXPECT_EQ(lifted[i].functionCode, reference[i].functionCode);
        EXPECT_EQ(lifted[i].rows, reference[i].rows);
        failures += lifted[i].code != 0;
    }
    EXPECT_GE(failures, 5);  // the table really exercises the error paths
    EXPECT_EQ(liftedRows, referenceRows);  // failed statements undid only themselves
    EXPECT_GE(liftedRows.size(), 8u);
}

TEST_F(InsertShapeTest, CompileErrorsPointIntoTheTextAsWritten)
{
    run("INSERT INTO k (id, n, s) VALUES (1, 2, 'a')");
    const char* cases[] = {
        "INSERT INTO k (id, n, s) VALUES (5, 'abc', zzz)",
        "INSERT INTO k (id, bogus, s) VALUES (5, 'abc', 'd')",
        "INSERT INTO nosuch (id, n, s) VALUES (5, 'abc', 'd')",
    };
    for (const char* sql : cases) {
        SCOPED_TRACE(sql);
        std::string text = sql;
        OracleError e = error(text);
        EXPECT_TRUE(e.code() == 904 || e.code() == 942) << e.message();
        size_t at = text.find(e.code() == 942 ? "nosuch" : text.find("zzz") != std::string::npos ? "zzz" : "bogus");
        EXPECT_EQ(e.offset(), static_cast<int>(at));
    }
    EXPECT_EQ(value("SELECT COUNT(*) FROM k"), "1");
}

TEST_F(InsertShapeTest, ShapeFollowsTheTableWhenItChanges)
{
    run("INSERT INTO k (id, n, s) VALUES (1, 2, 'a')");
    run("DROP TABLE k");
    EXPECT_EQ(error("INSERT INTO k (id, n, s) VALUES (2, 3, 'b')").code(), 942);
    run("CREATE TABLE k (s VARCHAR2(2), n NUMBER, id NUMBER)");
    run("INSERT INTO k (id, n, s) VALUES (3, 4, 'c')");
    EXPECT_EQ(error("INSERT INTO k (id, n, s) VALUES (5, 6, 'long')").code(), 12899);
    EXPECT_EQ(rows("SELECT s, n, id FROM k"), (Rows{{"c", "4", "3"}}));
}

TEST_F(InsertShapeTest, RevokedGrantStopsTheNextRow)
{
    run("CREATE USER hr IDENTIFIED BY hr");
    run("GRANT SELECT, INSERT ON k TO hr");
    auto hr = driver->logOn(request("hr", "hr")).connection;
    run("INSERT INTO scott.k (id, n, s) VALUES (1, 2, 'a')", {}, hr.get());
    run("INSERT INTO scott.k (id, n, s) VALUES (2, 3, 'b')", {}, hr.get());
    run("COMMIT", {}, hr.get());
    run("REVOKE INSERT ON k FROM hr");
    EXPECT_EQ(error("INSERT INTO scott.k (id, n, s) VALUES (3, 4, 'c')", {}, hr.get()).code(), 1031);
    EXPECT_EQ(value("SELECT COUNT(*) FROM k"), "2");
}

TEST_F(InsertShapeTest, ExplainPlanOfAShape)
{
    run("INSERT INTO k (id, n, s) VALUES (1, 2, 'a')");
    const char* statements[] = {"INSERT INTO k (id, n, s) VALUES (2, 3, 'b')", "INSERT INTO k (id, n, s) VALUES (2, 3, NULL)"};
    std::vector<std::string> counts;
    for (const char* sql : statements) {
        run("DELETE FROM plan_table");
        EXPECT_EQ(run(std::string("EXPLAIN PLAN FOR ") + sql).result.functionCode, 27);
        counts.push_back(value("SELECT COUNT(*) FROM plan_table"));
    }
    EXPECT_EQ(counts[0], counts[1]);
    EXPECT_NE(counts[0], "0");
    EXPECT_EQ(value("SELECT COUNT(*) FROM k"), "1");
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test
