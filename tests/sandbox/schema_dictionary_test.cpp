// Dictionary views of indexes, triggers, tablespaces and the session's NLS settings.
#include "sandbox_fixture.h"

namespace tvx::oracle::sandbox::test {
namespace {

class SchemaDictionaryTest : public SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        run("CREATE TABLE d (id NUMBER CONSTRAINT d_pk PRIMARY KEY, code VARCHAR2(5), name VARCHAR2(20), "
            "CONSTRAINT d_code_uk UNIQUE (code))");
        run("CREATE INDEX d_name_ix ON d (name DESC, code)");
    }
};

TEST_F(SchemaDictionaryTest, IndexesAreNamedForTheirConstraints)
{
    EXPECT_EQ(rows("SELECT index_name, uniqueness, tablespace_name FROM user_indexes ORDER BY 1"),
              (Rows{{"D_CODE_UK", "UNIQUE", "SANDBOX"}, {"D_NAME_IX", "NONUNIQUE", "SANDBOX"}, {"D_PK", "UNIQUE", "SANDBOX"}}));
    EXPECT_EQ(rows("SELECT column_name, column_position, descend FROM all_ind_columns WHERE index_name = 'D_NAME_IX' "
                   "ORDER BY 2"),
              (Rows{{"NAME", "1", "DESC"}, {"CODE", "2", "ASC"}}));
    EXPECT_EQ(value("SELECT count(*) FROM sys.all_indexes WHERE table_owner = 'SCOTT'"), "3");
}

TEST_F(SchemaDictionaryTest, TriggersAndSettings)
{
    run("CREATE OR REPLACE TRIGGER d_bi BEFORE INSERT OR UPDATE ON d FOR EACH ROW BEGIN :new.name := upper(:new.name); END;");
    EXPECT_EQ(rows("SELECT trigger_name, trigger_type, table_name, status FROM user_triggers"),
              (Rows{{"D_BI", "BEFORE EACH ROW", "D", "ENABLED"}}));
    run("ALTER SESSION SET NLS_DATE_FORMAT = 'YYYY-MM-DD'");
    EXPECT_EQ(value("SELECT value FROM nls_session_parameters WHERE parameter = 'NLS_DATE_FORMAT'"), "YYYY-MM-DD");
    EXPECT_EQ(value("SELECT property_value FROM database_properties WHERE property_name = 'DEFAULT_TEMP_TABLESPACE'"), "TEMP");
    EXPECT_EQ(value("SELECT contents FROM user_tablespaces WHERE tablespace_name = 'TEMP'"), "TEMPORARY");
    EXPECT_EQ(value("SELECT count(*) FROM all_synonyms"), "0");
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test
