// DBMS_METADATA.GET_DDL('TABLE', ...) in SQL: the table's CREATE TABLE as Oracle writes it,
// for the tables the user may see.
#include "sandbox_fixture.h"

namespace tvx::oracle::sandbox::test {
namespace {

class MetadataDdlTest : public SandboxTest {};

TEST_F(MetadataDdlTest, TablesAsOracleWritesThem)
{
    run("CREATE TABLE dept (id NUMBER(4) CONSTRAINT dept_pk PRIMARY KEY, name VARCHAR2(20) CONSTRAINT dept_name_nn NOT NULL)");
    run("CREATE TABLE emp (id NUMBER, code CHAR(2) NOT NULL, hired TIMESTAMP, span INTERVAL DAY(3) TO SECOND(2), "
        "sal NUMBER(8,2) DEFAULT 0, dept_id NUMBER(4), CONSTRAINT emp_sal_ck CHECK (sal >= 0), UNIQUE (code), "
        "CONSTRAINT emp_dept_fk FOREIGN KEY (dept_id) REFERENCES dept (id) ON DELETE CASCADE)");
    EXPECT_EQ(value("SELECT dbms_metadata.get_ddl('TABLE', 'DEPT') FROM dual"),
              "\n  CREATE TABLE \"SCOTT\".\"DEPT\" \n"
              "   (\t\"ID\" NUMBER(4,0), \n"
              "\t\"NAME\" VARCHAR2(20) CONSTRAINT \"DEPT_NAME_NN\" NOT NULL ENABLE, \n"
              "\t CONSTRAINT \"DEPT_PK\" PRIMARY KEY (\"ID\")\n"
              "  USING INDEX  ENABLE\n"
              "   ) ");
    EXPECT_EQ(value("SELECT dbms_metadata.get_ddl('TABLE', 'EMP', 'SCOTT') FROM dual"),
              "\n  CREATE TABLE \"SCOTT\".\"EMP\" \n"
              "   (\t\"ID\" NUMBER, \n"
              "\t\"CODE\" CHAR(2) NOT NULL ENABLE, \n"
              "\t\"HIRED\" TIMESTAMP (6), \n"
              "\t\"SPAN\" INTERVAL DAY (3) TO SECOND (2), \n"
              "\t\"SAL\" NUMBER(8,2) DEFAULT 0, \n"
              "\t\"DEPT_ID\" NUMBER(4,0), \n"
              "\t CONSTRAINT \"EMP_SAL_CK\" CHECK (sal >= 0) ENABLE, \n"
              "\t UNIQUE (\"CODE\")\n"
              "  USING INDEX  ENABLE, \n"
              "\t CONSTRAINT \"EMP_DEPT_FK\" FOREIGN KEY (\"DEPT_ID\")\n"
              "\t  REFERENCES \"SCOTT\".\"DEPT\" (\"ID\") ON DELETE CASCADE ENABLE\n"
              "   ) ");
    EXPECT_EQ(error("SELECT dbms_metadata.get_ddl('TABLE', 'NOSUCH') FROM dual").code(), 31603);
    EXPECT_EQ(error("SELECT dbms_metadata.get_ddl('VIEW', 'EMP') FROM dual").code(), 3001);
    // another user's table is none without a privilege on it
    run("CREATE USER eve IDENTIFIED BY e");
    auto eve = driver->logOn(request("eve", "e")).connection;
    EXPECT_EQ(error("SELECT dbms_metadata.get_ddl('TABLE', 'DEPT', 'SCOTT') FROM dual", {}, eve.get()).code(), 31603);
    run("GRANT SELECT ON dept TO eve");
    EXPECT_NE(run("SELECT dbms_metadata.get_ddl('TABLE', 'DEPT', 'SCOTT') FROM dual", {}, eve.get()).rows.at(0).at(0).find("DEPT_PK"),
              std::string::npos);
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test
