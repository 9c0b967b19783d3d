// CREATE / DROP [PUBLIC] SYNONYM and names resolved through synonyms, Oracle's way: the user's own
// object or private synonym first, then a public synonym; a synonym grants nothing by itself.
#include "sandbox_fixture.h"

namespace tvx::oracle::sandbox::test {
namespace {

class SynonymTest : public SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        run("CREATE TABLE emp (id NUMBER PRIMARY KEY, name VARCHAR2(10))");
        run("INSERT INTO emp VALUES (1, 'Ann')");
        run("CREATE SEQUENCE emp_seq START WITH 10");
        run("CREATE USER bob IDENTIFIED BY b");
        run("COMMIT");
        bob = driver->logOn(request("bob", "b")).connection;
    }

    std::string names(const std::string& sql, DriverConnection* c = nullptr)
    {
        std::string s;
        for (auto& row : run(sql, {}, c).rows) s += (s.empty() ? "" : ";") + row[0];
        return s;
    }

    int code(const std::string& sql, DriverConnection* c = nullptr) { return error(sql, {}, c).code(); }

    std::unique_ptr<DriverConnection> bob;
};

TEST_F(SynonymTest, PrivateSynonymServesQueriesDmlAndSequences)
{
    EXPECT_EQ(run("CREATE SYNONYM e FOR emp").result.functionCode, 30);
    run("CREATE SYNONYM s FOR scott.emp_seq");
    run("INSERT INTO e VALUES (s.NEXTVAL, 'Bob')");
    run("INSERT INTO e (id, name) VALUES (3, 'Cid')");
    EXPECT_EQ(run("UPDATE e SET name = 'Ann2' WHERE e.id = 1").result.rowsProcessed, 1);
    run("MERGE INTO e t USING (SELECT 3 id FROM dual) x ON (t.id = x.id) WHEN MATCHED THEN UPDATE SET name = 'Cid2'");
    EXPECT_EQ(names("SELECT e.name FROM e WHERE e.id < 5 ORDER BY e.id"), "Ann2;Cid2");
    EXPECT_EQ(names("SELECT x.name FROM dual, e x WHERE x.id = 10"), "Bob");
    EXPECT_EQ(run("DELETE FROM e WHERE id = 3").result.rowsProcessed, 1);
    EXPECT_EQ(names("SELECT count(*) FROM emp"), "2");
    EXPECT_EQ(names("SELECT synonym_name || '=' || table_owner || '.' || table_name FROM user_synonyms ORDER BY 1"),
              "E=SCOTT.EMP;S=SCOTT.EMP_SEQ");
    EXPECT_EQ(names("SELECT object_type FROM user_objects WHERE object_name = 'E'"), "SYNONYM");
    EXPECT_EQ(run("DROP SYNONYM e").result.functionCode, 31);
    EXPECT_EQ(code("SELECT * FROM e"), 942);
}

TEST_F(SynonymTest, PublicSynonymsGrantNothingAndComeLast)
{
    run("CREATE PUBLIC SYNONYM pemp FOR emp");
    EXPECT_EQ(code("SELECT * FROM pemp", bob.get()), 942);
    run("GRANT SELECT ON emp TO bob");
    EXPECT_EQ(names("SELECT name FROM pemp", bob.get()), "Ann");
    EXPECT_EQ(code("DELETE FROM pemp", bob.get()), 1031);
    EXPECT_EQ(names("SELECT owner || '.' || synonym_name FROM all_synonyms WHERE synonym_name = 'PEMP'", bob.get()), "PUBLIC.PEMP");
    // bob's own table of that name comes first, then his private synonym would
    run("CREATE TABLE pemp (name VARCHAR2(10))", {}, bob.get());
    run("INSERT INTO pemp VALUES ('mine')", {}, bob.get());
    EXPECT_EQ(names("SELECT name FROM pemp", bob.get()), "mine");
    EXPECT_EQ(code("CREATE PUBLIC SYNONYM bobs FOR pemp", bob.get()), 1031);
    run("DROP PUBLIC SYNONYM pemp");
    run("CREATE SYNONYM bobs FOR pemp", {}, bob.get());
    bob.reset();
    run("DROP USER bob CASCADE");
    EXPECT_EQ(names("SELECT count(*) FROM dba_synonyms WHERE owner = 'BOB'"), "0");
    EXPECT_EQ(names("SELECT owner FROM all_synonyms WHERE synonym_name = 'PEMP'"), "");
}

TEST_F(SynonymTest, OracleErrors)
{
    run("CREATE SYNONYM a FOR b");
    run("CREATE SYNONYM b FOR a");
    const struct {
        const char* sql;
        const char* message;
    } cases[] = {
        {"CREATE SYNONYM emp FOR dual", "ORA-00955: name is already used by an existing object"},
        {"CREATE SYNONYM a FOR emp", "ORA-00955: name is already used by an existing object"},
        {"CREATE SYNONYM z FOR z", "ORA-01471: cannot create a synonym with same name as object"},
        {"CREATE SYNONYM r FOR emp@far", "ORA-02019: connection description for remote database not found"},
        {"DROP SYNONYM nosuch", "ORA-01434: private synonym to be dropped does not exist"},
        {"DROP PUBLIC SYNONYM nosuch", "ORA-01432: public synonym to be dropped does not exist"},
        {"SELECT * FROM a", "ORA-01775: looping chain of synonyms"},
        {"CREATE SYNONYM x emp", "ORA-00905: missing keyword"},
    };
    for (const auto& c : cases) EXPECT_EQ(error(c.sql).message(), c.message) << c.sql;
    run("CREATE OR REPLACE SYNONYM a FOR emp");
    EXPECT_EQ(names("SELECT name FROM a"), "Ann");
    EXPECT_EQ(names("SELECT name FROM b"), "Ann");  // b -> a -> emp
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test
