// DML with RETURNING ... INTO bind variables, run as a plain statement.
#include "sandbox_fixture.h"

namespace tvx::oracle::sandbox::test {
namespace {

class ReturningIntoTest : public SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        run("CREATE TABLE items (id NUMBER PRIMARY KEY, name VARCHAR2(20), made DATE)");
        run("INSERT INTO items VALUES (1, 'bolt', DATE '2020-01-31')");
        run("INSERT INTO items VALUES (2, 'nut', DATE '2021-06-01')");
        run("COMMIT");
    }

    std::vector<BindVariable> targets(std::initializer_list<const char*> names)
    {
        std::vector<BindVariable> b;
        for (const char* n : names) b.push_back(bind(n, Value::text("old")));
        return b;
    }
};

TEST_F(ReturningIntoTest, TheChangedRowsValuesReachTheBindVariables)
{
    struct Case {
        const char* sql;
        long long rows;
        std::vector<std::string> values;  // of A, B in that order
    };
    const Case cases[] = {
        {"UPDATE items SET name = name || '!' WHERE id = 1 RETURNING id, name INTO :a, :b", 1, {"1", "bolt!"}},
        {"insert into items values (3, 'washer', null) returning name, id into :A, :B;", 1, {"washer", "3"}},
        {"DELETE FROM items WHERE id = 2 RETURN made, UPPER(name) INTO :a, :b", 1, {"01-JUN-21", "NUT"}},
        {"UPDATE items SET name = 'x' WHERE id = 99 RETURNING id, name INTO :a, :b", 0, {"", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        Outcome o = run(c.sql, targets({"A", "B"}));
        EXPECT_EQ(o.result.rowsProcessed, c.rows);
        ASSERT_EQ(lastBinds.size(), 2u);
        EXPECT_EQ(lastBinds[0].value.asText(), c.values[0]);
        EXPECT_EQ(lastBinds[1].value.asText(), c.values[1]);
    }
    EXPECT_EQ(rows("SELECT id, name FROM items ORDER BY id"), (Rows{{"1", "bolt!"}, {"3", "washer"}}));
}

TEST_F(ReturningIntoTest, MoreThanOneRowFailsAndUndoesTheStatementOnly)
{
    run("INSERT INTO items VALUES (5, 'gear', NULL)");
    EXPECT_EQ(error("UPDATE items SET name = 'same' RETURNING id INTO :a", targets({"A"})).code(), 1422);
    EXPECT_EQ(error("UPDATE items SET name = 'same' WHERE id = 1 RETURNING id, name INTO :a", targets({"A"})).code(), 913);
    EXPECT_EQ(error("UPDATE items SET name = 'same' WHERE id = 1 RETURNING id INTO :a, :b", targets({"A", "B"})).code(), 947);
    EXPECT_EQ(error("UPDATE items SET name = 'same' WHERE id = 1 RETURNING id INTO :nosuch", targets({"A"})).code(), 1008);
    // the earlier insert of the transaction stays; the failed updates left nothing behind
    EXPECT_EQ(rows("SELECT name FROM items ORDER BY id"), (Rows{{"bolt"}, {"nut"}, {"gear"}}));
    run("ROLLBACK");
    EXPECT_EQ(value("SELECT COUNT(*) FROM items"), "2");
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test
