// Column types of recent releases and object types: every column gets a define the client
// accepts, so a query never fails because of a column the program cannot show.
#include "oci_fixture.h"

namespace tvx::oracle::oci::test {
namespace {

using fake::FakeColumn;

constexpr const char* kTypes =
    "X=108:SYS.XMLTYPE,G=108:MDSYS.SDO_GEOMETRY,C=116,J=119,V=127,B=252,D=184";

TEST_F(OciTest, ColumnsOfEveryNewerTypeAreShown)
{
    const std::vector<FakeColumn> columns = {{"X", DataKind::String}, {"G", DataKind::String},
                                             {"C", DataKind::String}, {"J", DataKind::String},
                                             {"V", DataKind::String}, {"B", DataKind::String},
                                             {"D", DataKind::String}};
    const fake::FakeRow values = {"<a>привет 😀</a>", "geometry", "cursor", "{\"a\":[1,2]}",
                                  "[1.5,-2]",         "1",        "17-DEC-80"};
    const char* shown[] = {"<a>привет 😀</a>", "(MDSYS.SDO_GEOMETRY)", "(CURSOR)", "{\"a\":[1,2]}", "[1.5,-2]",
                           "TRUE", "17-DEC-80"};
    const fake::FakeRow falseRow = {"<b/>", "g", "c", "[]", "[0]", "0", "01-JAN-00"};
    standin().columnTypes(kTypes);
    server->on("SELECT * FROM newer").returns(columns, {values, falseRow, fake::FakeRow(columns.size())});
    logOn();
    auto q = run("SELECT * FROM newer");
    ASSERT_EQ(q->recordCount(), 3u);
    for (int i = 0; i < q->fieldCount(); ++i)
        EXPECT_EQ(q->fieldText(i), shown[i]) << q->field(i).name;
    EXPECT_EQ(q->field(6).kind, DataKind::Date);
    q->next();
    EXPECT_EQ(q->fieldText(5), "FALSE");
    q->next();
    for (int i = 0; i < q->fieldCount(); ++i)
        EXPECT_TRUE(q->fieldIsNull(i)) << q->field(i).name;
}

// A query of one such column only: left undefined, the client refuses the fetch (ORA-24374).
TEST_F(OciTest, AQueryOfOneNewerColumnFetches)
{
    const char* names[] = {"X", "G", "C", "J", "V", "B", "D"};
    standin().columnTypes(kTypes);
    logOn();
    for (const char* name : names) {
        const std::string sql = std::string("SELECT ") + name + " FROM one";
        server->on(sql).returns({{name, DataKind::String}}, {{"1"}});
        auto q = run(sql);
        EXPECT_EQ(q->recordCount(), 1u) << name;
    }
}

// Rows of object columns across round trips: the instances the client made are reused and freed.
TEST_F(OciTest, ObjectAndCursorColumnsCrossRoundTrips)
{
    standin().columnTypes(kTypes);
    server->on("SELECT g, c FROM many").generate({{"G", DataKind::String}, {"C", DataKind::String}}, 2500,
                                                 [](size_t r, RowStore& out) {
                                                     if (r % 3 == 0) {
                                                         out.addNull();
                                                         out.addNull();
                                                     } else {
                                                         out.addText("g");
                                                         out.addText("c");
                                                     }
                                                 });
    logOn();
    auto q = run("SELECT g, c FROM many");
    ASSERT_EQ(q->recordCount(), 2500u);
    for (size_t r = 0; r < 2500; ++r, q->next()) {
        ASSERT_EQ(q->fieldIsNull(0), r % 3 == 0) << r;
        ASSERT_EQ(q->fieldIsNull(1), r % 3 == 0) << r;
    }
}

}  // namespace
}  // namespace tvx::oracle::oci::test
