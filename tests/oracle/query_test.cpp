// The access layer's own rules: bind names in a text, error positions, connect strings, OUT
// values, statements across reconnects.
#include <gtest/gtest.h>

#include "oracle/connect_string.h"
#include "oracle/drivers/fake/fake_server.h"
#include "oracle/query.h"
#include "oracle/session.h"

namespace tvx::oracle {
namespace {

TEST(FindVariables, NamesOutsideQuotesAndCommentsUpperCasedOnce)
{
    struct Case {
        const char* sql;
        std::vector<std::string> names;
    } cases[] = {
        {"select * from t where a = :a and b = :B and c = :a", {"A", "B"}},
        {"begin :x := 1; end;", {"X"}},
        {"select ':no' from t where x = :yes", {"YES"}},
        {"select \"A:B\" from t -- :comment\nwhere y = :y /* :block */", {"Y"}},
        {"select * from t where a = :1 and b = :2", {"1", "2"}},
        {"select to_char(sysdate, 'HH24:MI') from dual", {}},
        {"begin x := :v_$1#; end;", {"V_$1#"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Query::findVariables(c.sql), c.names) << c.sql;
}

TEST(LocateOffset, LinesAndColumnsInCharacters)
{
    struct Case {
        const char* text;
        int offset;
        int line;
        int position;
    } cases[] = {
        {"select x from y", 0, 1, 1},
        {"select x from y", 7, 1, 8},
        {"select a,\r\n       bad", 18, 2, 8},
        {"a\nb\nc", 4, 3, 1},
        {"select 'Ж' , zz from dual", 13, 1, 14},  // Ж is one character of two bytes
        {"short", 500, 1, 6},                     // clamped to the text
    };
    for (const Case& c : cases) {
        int line = 0, position = 0;
        locateOffset(c.text, c.offset, line, position);
        EXPECT_EQ(line, c.line) << c.text << " @" << c.offset;
        EXPECT_EQ(position, c.position) << c.text << " @" << c.offset;
    }
}

TEST(ConnectString, SplitsLikeTheClientLibrary)
{
    struct Case {
        const char* text;
        const char* user;
        const char* password;
        const char* database;
        ConnectMode mode;
    } cases[] = {
        {"scott/tiger@orcl", "scott", "tiger", "orcl", ConnectMode::Normal},
        {"SYS/pw@db as sysdba", "SYS", "pw", "db", ConnectMode::SysDba},
        {"sys/pw@db\tAS\tSYSOPER", "sys", "pw", "db", ConnectMode::SysOper},
        {"scott", "scott", "", "", ConnectMode::Normal},
        {"scott@db", "scott", "", "db", ConnectMode::Normal},
        {"\"we/ird\"/\"p@ss\"@db", "\"we/ird\"", "\"p@ss\"", "db", ConnectMode::Normal},
        {"u/p/q@d@e", "u", "p/q", "d@e", ConnectMode::Normal},
        {"u/p@d as nonsense", "u", "p", "d", ConnectMode::Normal},
        {"u/p@alias", "u", "p", "alias", ConnectMode::Normal},  // "as" needs a blank on both sides
    };
    for (const Case& c : cases) {
        ConnectString cs = splitConnectString(c.text);
        EXPECT_EQ(cs.username, c.user) << c.text;
        EXPECT_EQ(cs.password, c.password) << c.text;
        EXPECT_EQ(cs.database, c.database) << c.text;
        EXPECT_EQ(cs.mode, c.mode) << c.text;
    }
}

TEST(ConnectString, KnowsWhereThePasswordStands)
{
    struct Case {
        const char* text;
        const char* password;  // the text at [passwordBegin, passwordEnd), or null for none
    } cases[] = {
        {"scott/tiger@orcl", "tiger"},
        {"  sys/\"p w\"@db as sysdba", "\"p w\""},
        {"scott@orcl", nullptr},
        {"u/@db", nullptr},
    };
    for (const Case& c : cases) {
        ConnectString cs = splitConnectString(c.text);
        if (!c.password) {
            EXPECT_EQ(cs.passwordBegin, std::string::npos) << c.text;
            continue;
        }
        std::string text = c.text;
        EXPECT_EQ(text.substr(cs.passwordBegin, cs.passwordEnd - cs.passwordBegin), c.password) << c.text;
    }
}

class AccessLayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = std::make_shared<fake::FakeServer>("FAKE");
        session.setDriver(server);
    }
    std::shared_ptr<fake::FakeServer> server;
    Session session;
};

TEST_F(AccessLayer, AUserNameHoldingAConnectStringIsSplitBeforeLogon)
{
    session.LogonUsername = "scott/tiger@FAKE as sysdba";
    session.logOn();
    EXPECT_EQ(session.LogonUsername, "scott");
    EXPECT_EQ(session.LogonPassword, "tiger");
    EXPECT_EQ(session.LogonDatabase, "FAKE");
    EXPECT_EQ(session.ConnectAs, ConnectMode::SysDba);
    auto logon = server->calls("logon").at(0);
    EXPECT_EQ(logon.user, "scott");
    EXPECT_EQ(logon.mode, ConnectMode::SysDba);
}

TEST_F(AccessLayer, OutValuesTakeTheDeclaredType)
{
    session.LogonUsername = "u/p@FAKE";
    session.logOn();
    server->on("begin :n := 2.5; :s := 7; :t := 'x'; end;")
        .completes(34)
        .action([](const std::string&, std::vector<BindVariable>& binds) {
            binds[0].value = Value::text("11325.5");
            binds[1].value = Value::integer(7);
            binds[2].value = Value::text("x");
        });
    Query q(&session);
    q.setSQL("begin :n := 2.5; :s := 7; :t := 'x'; end;");
    q.declareVariable("n", otInteger);
    q.declareVariable(":S", otString);
    q.declareVariable("t", otInteger);
    q.execute();
    EXPECT_EQ(q.getVariable("N"), Value::integer(11326));
    EXPECT_EQ(q.getVariable("s"), Value::text("7"));
    EXPECT_EQ(q.getVariable("T"), Value::text("x"));  // not a number: left for the server to judge
    EXPECT_EQ(q.variableName(1), ":S");
}

TEST_F(AccessLayer, AStatementObjectSurvivesAReconnect)
{
    session.LogonUsername = "u/p@FAKE";
    session.logOn();
    server->on("select 1 from dual").returns({{"1", DataKind::Number}}, {{"1"}});
    Query q(&session);
    q.setSQL("select 1 from dual");
    q.execute();
    session.logOff();
    session.logOn();
    q.execute();  // a new statement on the new connection
    EXPECT_EQ(q.fieldText(0), "1");
    auto executes = server->calls("execute");
    ASSERT_EQ(executes.size(), 2u);
    EXPECT_NE(executes[0].session, executes[1].session);
    session.logOff();
    q.close();  // closing after the connection is gone is harmless
}

TEST_F(AccessLayer, ErrorsLocateThemselvesInTheText)
{
    session.LogonUsername = "u/p@FAKE";
    session.logOn();
    server->on("select a,\nbad from t").fails(904, "invalid identifier", 10);
    Query q(&session);
    q.setSQL("select a,\nbad from t");
    EXPECT_THROW(q.execute(), OracleError);
    EXPECT_EQ(q.errorLine(), 2);
    EXPECT_EQ(q.errorPosition(), 1);
    server->on("commit").completes(54);
    q.setSQL("commit");
    q.execute();
    EXPECT_EQ(q.errorLine(), 0);
}

TEST_F(AccessLayer, NoDriverServesTheDatabase)
{
    Session plain;
    plain.LogonUsername = "u/p@NOWHERE";
    try {
        plain.logOn();
        FAIL();
    } catch (const OracleError& e) {
        EXPECT_EQ(e.code(), 12154);
        EXPECT_NE(e.message().find("no driver serves database \"NOWHERE\""), std::string::npos);
    }
    EXPECT_FALSE(plain.connected());
}

}  // namespace
}  // namespace tvx::oracle
