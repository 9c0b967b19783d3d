// Constraints added, disabled, enabled, renamed and dropped on existing tables, their names in
// errors and in the dictionary.
#include "sandbox_fixture.h"

namespace tvx::oracle::sandbox::test {
namespace {

class ConstraintsTest : public SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        run("CREATE TABLE dept (deptno NUMBER(2), dname VARCHAR2(14) CONSTRAINT dname_nn NOT NULL)");
        run("CREATE UNIQUE INDEX dept_pk ON dept (deptno)");
        run("ALTER TABLE dept ADD (CONSTRAINT dept_pk PRIMARY KEY (deptno))");
        run("CREATE TABLE emp (empno NUMBER(4) CONSTRAINT emp_pk PRIMARY KEY, ename VARCHAR2(10), mgr NUMBER(4), "
            "deptno NUMBER(2), sal NUMBER(7,2))");
        run("ALTER TABLE emp ADD (CONSTRAINT emp_dept_fk FOREIGN KEY (deptno) REFERENCES dept, "
            "CONSTRAINT emp_mgr_fk FOREIGN KEY (mgr) REFERENCES emp (empno), CONSTRAINT emp_sal_ck CHECK (sal > 0))");
        run("INSERT INTO dept VALUES (10, 'ACCOUNTING')");
        run("INSERT INTO emp VALUES (1, 'KING', NULL, 10, 5000)");
        run("COMMIT");
    }
};

TEST_F(ConstraintsTest, ViolationsNameTheConstraint)
{
    struct Case {
        const char* sql;
        int code;
        const char* text;
    };
    const Case cases[] = {
        {"INSERT INTO dept VALUES (10, 'AGAIN')", 1, "ORA-00001: unique constraint (SCOTT.DEPT_PK) violated"},
        {"INSERT INTO emp VALUES (1, 'TWIN', NULL, 10, 1)", 1, "ORA-00001: unique constraint (SCOTT.EMP_PK) violated"},
        {"INSERT INTO dept VALUES (NULL, 'NONE')", 1400, "ORA-01400: cannot insert NULL into (\"SCOTT\".\"DEPT\".\"DEPTNO\")"},
        {"INSERT INTO emp (empno) VALUES (NULL)", 1400, "ORA-01400: cannot insert NULL into (\"SCOTT\".\"EMP\".\"EMPNO\")"},
        {"UPDATE dept SET deptno = NULL", 1407, "ORA-01407: cannot update (\"SCOTT\".\"DEPT\".\"DEPTNO\") to NULL"},
        {"INSERT INTO emp VALUES (2, 'X', NULL, 99, 1)", 2291,
         "ORA-02291: integrity constraint (SCOTT.EMP_DEPT_FK) violated - parent key not found"},
        {"INSERT INTO emp VALUES (2, 'X', 77, 10, 1)", 2291,
         "ORA-02291: integrity constraint (SCOTT.EMP_MGR_FK) violated - parent key not found"},
        {"DELETE FROM dept", 2292, "ORA-02292: integrity constraint (SCOTT.EMP_DEPT_FK) violated - child record found"},
        {"INSERT INTO emp VALUES (2, 'X', NULL, 10, -1)", 2290, "ORA-02290: check constraint (SCOTT.EMP_SAL_CK) violated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        OracleError e = error(c.sql);
        EXPECT_EQ(e.code(), c.code);
        EXPECT_EQ(e.message(), c.text);
    }
    EXPECT_EQ(value("SELECT count(*) FROM emp"), "1");
}

TEST_F(ConstraintsTest, AddingChecksTheRowsThere)
{
    run("INSERT INTO emp VALUES (2, 'ADAMS', 1, 10, 1100)");
    struct Case {
        const char* sql;
        int code;
    };
    const Case cases[] = {
        {"ALTER TABLE emp ADD CONSTRAINT emp_sal_big CHECK (sal > 2000)", 2293},
        {"ALTER TABLE emp ADD CONSTRAINT emp_dept_uk UNIQUE (deptno)", 2299},
        {"ALTER TABLE emp ADD CONSTRAINT emp_pk2 PRIMARY KEY (ename)", 2260},
        {"ALTER TABLE emp ADD CONSTRAINT emp_pk FOREIGN KEY (mgr) REFERENCES emp", 2264},
        {"ALTER TABLE emp ADD CONSTRAINT emp_x_fk FOREIGN KEY (ename, sal) REFERENCES dept", 2256},
        {"ALTER TABLE emp ADD CONSTRAINT emp_y_fk FOREIGN KEY (ename) REFERENCES dept (dname)", 2270},
        {"ALTER TABLE emp ADD CONSTRAINT emp_z_fk FOREIGN KEY (deptno) REFERENCES nosuch", 942},
        {"ALTER TABLE emp ADD CONSTRAINT emp_w_ck CHECK (nosuch > 0)", 904},
        {"ALTER TABLE emp DROP CONSTRAINT nosuch", 2443},
        {"ALTER TABLE dept DROP PRIMARY KEY", 2273},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(error(c.sql).code(), c.code);
    }
    EXPECT_EQ(value("SELECT count(*) FROM user_constraints WHERE table_name = 'EMP'"), "4");
}

TEST_F(ConstraintsTest, RowsThatBreakAnAddedConstraintNameIt)
{
    run("INSERT INTO emp VALUES (2, 'KING', 1, 10, 1100)");
    run("ALTER TABLE emp DISABLE CONSTRAINT emp_dept_fk");
    run("INSERT INTO emp VALUES (3, 'LOST', 1, 99, 900)");
    run("CREATE TABLE bonus (ename VARCHAR2(10), amount NUMBER)");
    run("INSERT INTO bonus VALUES ('KING', 1)");
    run("INSERT INTO bonus VALUES ('KING', 2)");
    struct Case {
        const char* sql;
        const char* text;
    };
    const Case cases[] = {
        {"ALTER TABLE emp ADD CONSTRAINT emp_sal_big CHECK (sal > 1000)",
         "ORA-02293: cannot validate (SCOTT.EMP_SAL_BIG) - check constraint violated"},
        {"ALTER TABLE emp ADD CONSTRAINT emp_name_uk UNIQUE (ename)",
         "ORA-02299: cannot validate (SCOTT.EMP_NAME_UK) - duplicate keys found"},
        {"ALTER TABLE bonus ADD CONSTRAINT bonus_pk PRIMARY KEY (ename)",
         "ORA-02437: cannot validate (SCOTT.BONUS_PK) - primary key violated"},
        {"ALTER TABLE emp ENABLE CONSTRAINT emp_dept_fk",
         "ORA-02298: cannot validate (SCOTT.EMP_DEPT_FK) - parent keys not found"},
        {"ALTER TABLE emp ADD CONSTRAINT emp_dept2_fk FOREIGN KEY (deptno) REFERENCES dept",
         "ORA-02298: cannot validate (SCOTT.EMP_DEPT2_FK) - parent keys not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(error(c.sql).message(), c.text);
    }
    EXPECT_EQ(value("SELECT status FROM user_constraints WHERE constraint_name = 'EMP_DEPT_FK'"), "DISABLED");
    EXPECT_EQ(value("SELECT count(*) FROM user_constraints WHERE table_name IN ('EMP', 'BONUS')"), "4");
}

TEST_F(ConstraintsTest, DeferrableConstraintsInTheDictionary)
{
    run("CREATE TABLE chi (id NUMBER CONSTRAINT chi_u UNIQUE DEFERRABLE, "
        "pid NUMBER(2) CONSTRAINT chi_fk REFERENCES dept DEFERRABLE INITIALLY DEFERRED, "
        "CONSTRAINT chi_ck CHECK (id > 0) NOT DEFERRABLE)");
    run("ALTER TABLE chi ADD CONSTRAINT chi_ck2 CHECK (id < 100) INITIALLY DEFERRED");
    EXPECT_EQ(rows("SELECT constraint_name, deferrable, deferred FROM user_constraints WHERE table_name = 'CHI' ORDER BY 1"),
              (Rows{{"CHI_CK", "NOT DEFERRABLE", "IMMEDIATE"},
                    {"CHI_CK2", "DEFERRABLE", "DEFERRED"},
                    {"CHI_FK", "DEFERRABLE", "DEFERRED"},
                    {"CHI_U", "DEFERRABLE", "IMMEDIATE"}}));
    EXPECT_EQ(error("ALTER TABLE chi ADD CONSTRAINT chi_x CHECK (id > 1) INITIALLY DEFERRED NOT DEFERRABLE").code(), 2447);
    run("INSERT INTO chi VALUES (1, 10)");
    EXPECT_EQ(value("SELECT count(*) FROM chi"), "1");
}

// A key in the text of a table made a moment ago is the one its next statement checks.
TEST_F(ConstraintsTest, ColumnForeignKeyToAKeyAddedLater)
{
    run("CREATE TABLE chi (id NUMBER, pid NUMBER(2) CONSTRAINT chi_fk REFERENCES dept)");
    EXPECT_EQ(error("INSERT INTO chi VALUES (1, 20)").message(),
              "ORA-02291: integrity constraint (SCOTT.CHI_FK) violated - parent key not found");
    run("INSERT INTO chi VALUES (1, 10)");
}

// A foreign key INITIALLY DEFERRED is checked at COMMIT, and a broken one rolls the whole
// transaction back, however the key was declared.
TEST_F(ConstraintsTest, DeferredForeignKeysAreCheckedAtCommit)
{
    const std::vector<std::vector<const char*>> declarations = {
        {"CREATE TABLE chi (id NUMBER, pid NUMBER(2) CONSTRAINT chi_fk REFERENCES dept DEFERRABLE INITIALLY DEFERRED)"},
        {"CREATE TABLE chi (id NUMBER, pid NUMBER(2), "
         "CONSTRAINT chi_fk FOREIGN KEY (pid) REFERENCES dept (deptno) INITIALLY DEFERRED DEFERRABLE)"},
        {"CREATE TABLE chi (id NUMBER, pid NUMBER(2))",
         "ALTER TABLE chi ADD CONSTRAINT chi_fk FOREIGN KEY (pid) REFERENCES dept DEFERRABLE INITIALLY DEFERRED"},
    };
    for (const auto& ddl : declarations) {
        SCOPED_TRACE(ddl.back());
        for (const char* sql : ddl) run(sql);
        run("INSERT INTO chi VALUES (1, 20)");  // its parent comes later in the transaction
        run("INSERT INTO dept VALUES (20, 'RESEARCH')");
        run("COMMIT");
        run("INSERT INTO chi VALUES (2, 30)");
        run("UPDATE emp SET ename = 'KONG'");
        OracleError e = error("COMMIT");
        EXPECT_EQ(e.code(), 2091);
        EXPECT_EQ(e.message(), "ORA-02091: transaction rolled back\n"
                               "ORA-02291: integrity constraint (SCOTT.CHI_FK) violated - parent key not found");
        EXPECT_EQ(rows("SELECT (SELECT count(*) FROM chi), ename FROM emp"), (Rows{{"1", "KING"}}));
        run("INSERT INTO chi VALUES (3, 10)");
        run("DROP TABLE chi");
        run("DELETE FROM dept WHERE deptno = 20");
        run("COMMIT");
    }
}

TEST_F(ConstraintsTest, DroppedUserTakesItsConstraints)
{
    run("CREATE USER bob IDENTIFIED BY b");
    run("GRANT CREATE SESSION, CREATE TABLE TO bob");
    {
        auto bob = driver->logOn(request("bob", "b")).connection;
        run("CREATE TABLE t (id NUMBER CONSTRAINT t_pk PRIMARY KEY, n NUMBER GENERATED ALWAYS AS IDENTITY, "
            "CONSTRAINT t_ck CHECK (id > 0))",
            {}, bob.get());
    }
    EXPECT_EQ(value("SELECT count(*) FROM dba_constraints WHERE owner = 'BOB'"), "2");
    run("DROP USER bob CASCADE");
    EXPECT_EQ(value("SELECT count(*) FROM dba_constraints WHERE owner = 'BOB'"), "0");
    EXPECT_EQ(value("SELECT count(*) FROM dba_cons_columns WHERE owner = 'BOB'"), "0");
}

TEST_F(ConstraintsTest, DisableEnableRenameDrop)
{
    run("ALTER TABLE emp DISABLE CONSTRAINT emp_dept_fk");
    run("INSERT INTO emp VALUES (2, 'X', NULL, 99, 1)");
    EXPECT_EQ(value("SELECT status FROM user_constraints WHERE constraint_name = 'EMP_DEPT_FK'"), "DISABLED");
    EXPECT_EQ(error("ALTER TABLE emp ENABLE CONSTRAINT emp_dept_fk").message(),
              "ORA-02298: cannot validate (SCOTT.EMP_DEPT_FK) - parent keys not found");
    run("DELETE FROM emp WHERE empno = 2");
    run("ALTER TABLE emp MODIFY CONSTRAINT emp_dept_fk ENABLE");
    run("ALTER TABLE emp RENAME CONSTRAINT emp_sal_ck TO emp_sal_positive");
    EXPECT_EQ(error("UPDATE emp SET sal = 0").message(), "ORA-02290: check constraint (SCOTT.EMP_SAL_POSITIVE) violated");
    run("ALTER TABLE dept DROP PRIMARY KEY CASCADE");
    EXPECT_EQ(value("SELECT count(*) FROM user_constraints WHERE constraint_type = 'R' AND r_constraint_name = 'DEPT_PK'"), "0");
    run("ALTER TABLE emp DROP CONSTRAINT emp_sal_positive");
    run("UPDATE emp SET sal = 0");
    run("ALTER TABLE dept ADD (loc VARCHAR2(13), budget NUMBER)");
    EXPECT_EQ(value("SELECT count(*) FROM user_tab_columns WHERE table_name = 'DEPT'"), "4");
}

TEST_F(ConstraintsTest, Dictionary)
{
    Rows r = rows("SELECT constraint_name, constraint_type, r_constraint_name, delete_rule, status FROM user_constraints "
                  "WHERE table_name = 'EMP' ORDER BY constraint_name");
    Rows want = {{"EMP_DEPT_FK", "R", "DEPT_PK", "NO ACTION", "ENABLED"},
                 {"EMP_MGR_FK", "R", "EMP_PK", "NO ACTION", "ENABLED"},
                 {"EMP_PK", "P", "", "", "ENABLED"},
                 {"EMP_SAL_CK", "C", "", "", "ENABLED"}};
    EXPECT_EQ(r, want);
    EXPECT_EQ(value("SELECT search_condition FROM all_constraints WHERE constraint_name = 'DNAME_NN'"), "\"DNAME\" IS NOT NULL");
    EXPECT_EQ(value("SELECT column_name FROM sys.dba_cons_columns WHERE constraint_name = 'EMP_DEPT_FK'"), "DEPTNO");
    run("CREATE TABLE t (a NUMBER UNIQUE)");
    EXPECT_EQ(value("SELECT substr(constraint_name, 1, 5) || generated FROM user_constraints WHERE table_name = 'T'"),
              "SYS_CGENERATED NAME");
    run("DROP TABLE t");
    EXPECT_EQ(value("SELECT count(*) FROM user_constraints WHERE table_name = 'T'"), "0");
}

// Every index USER_INDEXES lists is an object of USER_OBJECTS, whichever way its key was declared.
TEST_F(ConstraintsTest, IndexesAreObjects)
{
    const char* const ddl[] = {
        "CREATE TABLE k1 (a NUMBER PRIMARY KEY, b VARCHAR2(5) UNIQUE)",
        "CREATE TABLE k2 (a NUMBER CONSTRAINT k2_pk PRIMARY KEY, b NUMBER, c NUMBER, CONSTRAINT k2_bc_u UNIQUE (b, c))",
        "CREATE TABLE k3 (a NUMBER, b NUMBER)",
        "ALTER TABLE k3 ADD CONSTRAINT k3_pk PRIMARY KEY (a)",
        "CREATE INDEX k3_b_i ON k3 (b)",
    };
    for (const char* sql : ddl) run(sql);
    Rows indexes = rows("SELECT index_name FROM user_indexes WHERE table_name LIKE 'K_' ORDER BY 1");
    EXPECT_EQ(rows("SELECT object_name FROM user_objects WHERE object_type = 'INDEX' AND object_name IN "
                   "(SELECT index_name FROM user_indexes WHERE table_name LIKE 'K_') ORDER BY 1"),
              indexes);
    EXPECT_EQ(value("SELECT count(*) FROM user_indexes WHERE table_name LIKE 'K_'"), "6");
    EXPECT_EQ(value("SELECT count(*) FROM all_objects WHERE object_name IN ('K2_PK', 'K2_BC_U', 'K3_PK', 'K3_B_I')"), "4");
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test
