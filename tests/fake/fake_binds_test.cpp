// Bind variables: what the log records, OUT values, actions and the strict bind check.
#include "fake_fixture.h"

namespace tvx::oracle::fake::fake_test {
namespace {

TEST_F(FakeServerTest, LogRecordsBindsAsBoundBeforeOutValues)
{
    server->on("BEGIN p(:a, :b, :c); END;").completes(34, 1).out("A", Value::text("changed"));
    std::vector<BindVariable> binds{variable("A", otString, Value::text("x")), variable("B", otInteger, Value::integer(5)),
                                    variable("C", otString, Value::null())};
    run(*connection, "BEGIN p(:a, :b, :c); END;", binds);

    // binds is written back in place, so A now holds the OUT value, while the log below keeps the
    // value it was bound with.
    EXPECT_EQ(binds[0].value, Value::text("changed"));
    std::vector<Call> executes = server->calls("execute");
    ASSERT_EQ(executes.size(), 1u);
    const Call& call = executes[0];
    EXPECT_EQ(call.sql, "BEGIN p(:a, :b, :c); END;");
    // The user is as connect() gave it, and the session number is 1 because the fixture's
    // connection is the first on this server.
    EXPECT_EQ(call.user, "SCOTT");
    EXPECT_EQ(call.session, 1);
    ASSERT_EQ(call.binds.size(), 3u);
    EXPECT_EQ(call.binds[0].name, "A");
    EXPECT_EQ(call.binds[0].value, Value::text("x"));
    EXPECT_EQ(call.binds[1].type, otInteger);
    EXPECT_EQ(call.binds[1].value, Value::integer(5));
    EXPECT_TRUE(call.binds[2].value.isNull());
}

TEST_F(FakeServerTest, OutValuesTakeTheDeclaredTypeOfTheVariable)
{
    struct Case {
        int type;
        Value out;
        Value expected;
    };
    const Case cases[] = {
        {otString, Value::integer(3), Value::text("3")},
        {otInteger, Value::text("42"), Value::integer(42)},
        {otInteger, Value::integer(3), Value::integer(3)},
        {otFloat, Value::text("2.5"), Value::floating(2.5)},
        {otDate, Value::date("2024-01-02 03:04:05"), Value::date("2024-01-02 03:04:05")},
        {otString, Value::null(), Value::null()},
        {otInteger, Value(), Value::null()},
    };
    // Each pass scripts the rule again with its OUT value. The bind starts as the text old under
    // the declared type, and the OUT value is converted to that type: integer 3 into text "3",
    // text "42" into integer 42, an empty Value into null.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out.asText() + " as type " + std::to_string(c.type));
        // The OUT name is given as :n, yet it reaches the bind named N.
        server->on("BEGIN :n := f; END;").completes(34, 1).out(":n", c.out);
        std::vector<BindVariable> binds{variable("N", c.type, Value::text("old"))};
        run(*connection, "BEGIN :n := f; END;", binds);
        EXPECT_EQ(binds[0].value, c.expected);
    }
}

TEST_F(FakeServerTest, OutValueForAVariableNotBoundFailsAsTheServerDoes)
{
    server->on("BEGIN :n := 3; END;").completes(34, 1).out("N", Value::integer(3));
    // Only M is bound, so the OUT value for N has no variable and the call fails instead of adding
    // one.
    std::vector<BindVariable> binds{variable("M", otInteger)};
    OracleError e = oracleErrorOf([&] { run(*connection, "BEGIN :n := 3; END;", binds); });
    EXPECT_EQ(e.message(), "ORA-01008: not all variables bound");
}

TEST_F(FakeServerTest, ActionSeesAndChangesBindsOrFailsTheStatement)
{
    std::string seenSql;
    // The action gets the statement text and the binds in bind order, so at(0) is R and at(1) is
    // A. A value it writes is what the caller reads back, and an error it throws ends the
    // statement.
    server->on("BEGIN :r := :a * 2; END;").completes(34, 1).action([&](const std::string& sql, std::vector<BindVariable>& b) {
        seenSql = sql;
        if (b.at(1).value.isNull())
            throw OracleError::ora(6502, "PL/SQL: numeric or value error");
        b.at(0).value = Value::integer(b.at(1).value.asInteger() * 2);
    });
    std::vector<BindVariable> binds{variable("R", otInteger), variable("A", otInteger, Value::integer(21))};
    run(*connection, "BEGIN :r := :a * 2; END;", binds);
    EXPECT_EQ(seenSql, "BEGIN :r := :a * 2; END;");
    EXPECT_EQ(binds[0].value, Value::integer(42));

    // With A null the action throws, and the caller sees 6502 as the statement's error.
    binds[1].value = Value::null();
    EXPECT_EQ(oracleErrorOf([&] { run(*connection, "BEGIN :r := :a * 2; END;", binds); }).code(), 6502);
}

TEST_F(FakeServerTest, StrictBindsCheckNamesTheTextUses)
{
    struct Case {
        const char* sql;
        std::vector<std::string> bound;
        int code;  // 0: runs
    };
    // Bind names are taken only outside quoted literals, quoted identifiers, q-quotes and
    // comments. A name used twice, as :1, needs one bind, and :new in a trigger body is no bind,
    // in either case and after leading comments. A missing bind fails with 1008, and a bound name
    // the text lacks fails with 1036.
    const Case cases[] = {
        {"SELECT * FROM t WHERE a = :a AND b = :B", {"A", "B"}, 0},
        {"SELECT * FROM t WHERE a = :a AND b = :B", {"A"}, 1008},
        {"SELECT * FROM t", {"A"}, 1036},
        {"SELECT ':x', \":y\" FROM t -- :z\n/* :w */", {}, 0},
        {"SELECT q'[it's :x]' FROM dual", {}, 0},
        {"SELECT 'it''s :x', :v FROM dual", {"V"}, 0},
        {"BEGIN :n := 1; END;", {"N"}, 0},
        {"SELECT :1, :1 FROM dual WHERE :2 IS NULL", {"1", "2"}, 0},
        {"CREATE TRIGGER tr BEFORE INSERT ON t FOR EACH ROW BEGIN :new.x := 1; END;", {}, 0},
        {"  -- note\n  create or replace trigger tr before update on t for each row begin :new.x := 1; end;", {}, 0},
    };
    server->setStrictBinds(true);
    // onAny lets any text in the table run, so only the bind check can fail a case.
    server->onAny().completes(0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        std::vector<BindVariable> binds;
        for (const std::string& name : c.bound)
            binds.push_back(variable(name, otString));
        if (c.code == 0)
            EXPECT_NO_THROW(run(*connection, c.sql, binds));
        else
            EXPECT_EQ(oracleErrorOf([&] { run(*connection, c.sql, binds); }).code(), c.code);
    }
}

TEST_F(FakeServerTest, BindsAreNotCheckedUnlessStrict)
{
    // This rule is scripted before strict mode is turned on and is run only after it is turned
    // off.
    server->on("SELECT :a FROM dual").returns({{":A"}}, {{"x"}});
    server->setStrictBinds(true);
    server->on("BEGIN x(:p); END;").fails(6550, "ORA-06550: line 1, column 7: PLS-00306", 6);
    EXPECT_EQ(oracleErrorOf([&] { run(*connection, "BEGIN x(:p); END;"); }).code(), 6550)
        << "a failing statement reports its own error before any bind check";
    server->setStrictBinds(false);
    // With strict mode off, :a runs though nothing is bound to it.
    EXPECT_NO_THROW(run(*connection, "SELECT :a FROM dual"));
}

}  // namespace
}  // namespace tvx::oracle::fake::fake_test
