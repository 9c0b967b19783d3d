// DBMS_LOB's writes reach the row a CLOB was selected from (FOR UPDATE) and its read functions
// work on columns in SQL.
#include "plsql_fixture.h"

namespace tvx::oracle::sandbox::test {
namespace {

class PlsqlLobTest : public PlsqlTest {
protected:
    void SetUp() override
    {
        PlsqlTest::SetUp();
        run("CREATE TABLE notes (id NUMBER PRIMARY KEY, body CLOB)");
        run("INSERT INTO notes VALUES (1, 'first line')");
        run("INSERT INTO notes VALUES (2, 'draft:')");
    }
};

TEST_F(PlsqlLobTest, WritesGoThroughTheLocatorOfALockedRow)
{
    expectPrinted({
        {"DECLARE l CLOB; BEGIN SELECT body INTO l FROM notes WHERE id = 1 FOR UPDATE;\n"
         "  DBMS_LOB.WRITEAPPEND(l, 12, ' second line'); DBMS_LOB.WRITE(l, 5, 1, 'FIRST');\n"
         "  SELECT body INTO l FROM notes WHERE id = 2 FOR UPDATE; DBMS_LOB.APPEND(l, 'now'); END;",
         ""},
        {"DECLARE l CLOB; n NUMBER := 3; BEGIN SELECT body INTO l FROM notes WHERE id = 2 FOR UPDATE;\n"
         "  DBMS_LOB.ERASE(l, n, 1); DBMS_LOB.TRIM(l, 8); DBMS_OUTPUT.PUT_LINE(n || '[' || l || ']'); END;",
         "3[   ft:no]\n"},
        {"DECLARE l CLOB; BEGIN SELECT body INTO l FROM notes WHERE id = 1; DBMS_LOB.WRITEAPPEND(l, 1, '!'); END;",
         "ORA-22920: row containing the LOB value is not locked"},
        {"DECLARE t CLOB; BEGIN DBMS_LOB.CREATETEMPORARY(t, TRUE, DBMS_LOB.CALL); DBMS_LOB.WRITEAPPEND(t, 5, 'hello');\n"
         "  DBMS_LOB.COPY(t, 'HE', 2, 1, 1); DBMS_OUTPUT.PUT_LINE(t); DBMS_LOB.FREETEMPORARY(t); END;",
         "HEllo\n"},
    });
    EXPECT_EQ(rows("SELECT id, body FROM notes ORDER BY id"), (Rows{{"1", "FIRST line second line"}, {"2", "   ft:no"}}));
}

TEST_F(PlsqlLobTest, ReadFunctionsWorkOnColumnsInSql)
{
    EXPECT_EQ(rows("SELECT DBMS_LOB.GETLENGTH(body), DBMS_LOB.SUBSTR(body, 4, 3), DBMS_LOB.INSTR(body, 'i', 1, 2),\n"
                   "DBMS_LOB.COMPARE(body, 'first line') FROM notes ORDER BY id"),
              (Rows{{"10", "rst ", "8", "0"}, {"6", "aft:", "0", "-1"}}));
}

TEST_F(PlsqlLobTest, AnEmptyLobIsNotNullAndCanBeWrittenTo)
{
    run("INSERT INTO notes VALUES (3, EMPTY_CLOB())");
    run("INSERT INTO notes VALUES (4, NULL)");
    EXPECT_EQ(rows("SELECT id, DBMS_LOB.GETLENGTH(body), NVL2(body, 'set', 'null') FROM notes WHERE id > 2 ORDER BY id"),
              (Rows{{"3", "0", "set"}, {"4", "", "null"}}));
    expectPrinted({{"DECLARE l CLOB; BEGIN SELECT body INTO l FROM notes WHERE id = 3 FOR UPDATE;\n"
                    "  DBMS_LOB.WRITEAPPEND(l, 3, 'new'); END;",
                    ""}});
    EXPECT_EQ(rows("SELECT body, DBMS_LOB.GETLENGTH(EMPTY_BLOB()) FROM notes WHERE id = 3"), (Rows{{"new", "0"}}));
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test
