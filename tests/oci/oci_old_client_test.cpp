// The driver through a client of release 11.2, which lacks the functions added in 12.1
// (OCIBindByName2, OCIDefineByPos2, OCI_ATTR_UB8_ROW_COUNT) and 18.1 (OCIServerRelease2): it
// binds and defines with the older functions and their 16-bit lengths.
#include "oci_fixture.h"

namespace tvx::oracle::oci::test {
namespace {

TEST_F(OciOldClientTest, TheClientReallyLacksTheNewerFunctions)
{
    void* h = dlopen(TVX_OCI_STANDIN_OLD, RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(h);
    for (const char* name : {"OCIBindByName2", "OCIDefineByPos2", "OCIServerRelease2"})
        EXPECT_EQ(dlsym(h, name), nullptr) << name;
    for (const char* name : {"OCIBindByName", "OCIDefineByPos", "OCIServerRelease"})
        EXPECT_NE(dlsym(h, name), nullptr) << name;
    dlclose(h);
}

TEST_F(OciOldClientTest, StatementsBindsLongsAndOutputWork)
{
    const std::string longText(200000, 'L');
    server->on("SELECT s, n, l FROM t")
        .returns({{"S", DataKind::String, 0, 1}, {"N", DataKind::Number}, {"L", DataKind::String, 0, 8}},
                 {{std::string("text"), std::string("-1.5"), longText}, fake::FakeRow(3)});
    server->on("BEGIN p(:S, :I); END;").completes(34).out("S", Value::text(std::string(4000, 's'))).out(
        "I", Value::integer(42));
    server->on("UPDATE t SET a = 1").completes(5, 7);
    std::vector<std::string> lines(200, "line");
    server->on("BEGIN chatty; END;").completes(34).dbmsOutput(lines);
    logOn();

    auto q = run("SELECT s, n, l FROM t");
    EXPECT_EQ(q->fieldText(0), "text");
    EXPECT_EQ(q->fieldText(1), "-1.5");
    EXPECT_TRUE(q->fieldText(2) == longText);
    q->next();
    EXPECT_TRUE(q->fieldIsNull(0) && q->fieldIsNull(2));

    Query p(&session);
    p.setSQL("BEGIN p(:S, :I); END;");
    p.declareVariable("S", otString);
    p.declareVariable("I", otInteger);
    p.setVariable("S", Value::text("in"));
    p.execute();
    EXPECT_EQ(p.getVariable("S"), Value::text(std::string(4000, 's')));
    EXPECT_EQ(p.getVariable("I"), Value::integer(42));

    EXPECT_EQ(run("UPDATE t SET a = 1")->rowsProcessed(), 7);

    session.enableDbmsOutput(100000);
    run("BEGIN chatty; END;");
    std::vector<std::string> got;
    std::string line;
    while (session.getDbmsOutputLine(line)) got.push_back(line);
    EXPECT_EQ(got, lines);
}

}  // namespace
}  // namespace tvx::oracle::oci::test
