// A shared sandbox in a folder of its own, as a hostile user of it finds it: scott created it (so
// scott is its administrator) and the users bob and eve; bob owns the table SECRET with one row
// and the procedure HIDDEN. Attacks run as eve; the catalog is then read back as scott.
#pragma once

#include <unistd.h>

#include <filesystem>

#include "sandbox_fixture.h"

namespace tvx::oracle::sandbox::test {

// One attack or step: who runs it, the statement and the Oracle error it must end with (0: none).
struct Attack {
    const char* by;
    const char* sql;
    int code;
};

class IsolationTest : public SandboxTest {
protected:
    void SetUp() override
    {
        usePasswordHashMinimumCost();
        root = std::filesystem::temp_directory_path() / ("tarvex-isolation-" + std::to_string(::getpid()) + "-" +
                                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        folder = root / "sandbox";
        setenv("TARVEX_SANDBOX_DIR", folder.c_str(), 1);
        driver = makeSandboxDriver();
        connection = driver->logOn(request("scott", "tiger", kDatabase)).connection;
        run("CREATE USER bob IDENTIFIED BY b");
        run("CREATE USER eve IDENTIFIED BY e");
        bob = driver->logOn(request("bob", "b", kDatabase)).connection;
        eve = driver->logOn(request("eve", "e", kDatabase)).connection;
        run("CREATE TABLE secret (x NUMBER)", {}, bob.get());
        run("INSERT INTO secret VALUES (42)", {}, bob.get());
        run("COMMIT", {}, bob.get());
        run("CREATE OR REPLACE PROCEDURE hidden IS BEGIN NULL; END;", {}, bob.get());
    }

    void TearDown() override
    {
        eve.reset();
        bob.reset();
        connection.reset();
        driver.reset();
        unsetenv("TARVEX_SANDBOX_DIR");
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    // Everything an attack could change, read back through the administrator's dictionary.
    Rows catalog()
    {
        Rows all;
        const char* const queries[] = {
            "SELECT 'user', username, account_status FROM dba_users ORDER BY 2",
            "SELECT 'grant', grantee, owner || '.' || table_name, grantor, privilege, grantable FROM dba_tab_privs "
            "ORDER BY 2, 3, 4, 5",
            "SELECT 'system', grantee, privilege, admin_option FROM dba_sys_privs ORDER BY 2, 3",
            "SELECT 'role', grantee, granted_role, admin_option FROM dba_role_privs ORDER BY 2, 3",
            "SELECT 'object', owner, object_name, object_type FROM dba_objects ORDER BY 2, 3, 4",
            "SELECT 'column', owner, table_name, column_name FROM dba_tab_columns ORDER BY 2, 3, 4",
            "SELECT 'comment', owner, table_name, comments FROM dba_tab_comments ORDER BY 2, 3",
            "SELECT 'sequence', sequence_owner, sequence_name FROM dba_sequences ORDER BY 2, 3",
            "SELECT 'source', owner, name, count(*) FROM dba_source GROUP BY owner, name ORDER BY 2, 3",
            "SELECT 'secret', x FROM bob.secret",
        };
        for (const char* q : queries)
            for (auto& row : rows(q)) all.push_back(row);
        return all;
    }

    // The files of the sandbox folder and of the folder above it.
    std::vector<std::string> files()
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::recursive_directory_iterator(root)) names.push_back(e.path().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Steps that run (code 0) or end with the given error.
    void runSteps(const std::vector<Attack>& steps);

    DriverConnection* who(const std::string& name)
    {
        return name == "eve" ? eve.get() : name == "bob" ? bob.get() : connection.get();
    }

    static constexpr const char* kDatabase = "SANDBOX:ISOLATION";
    std::filesystem::path root, folder;
    std::unique_ptr<DriverConnection> bob, eve;
};

inline void IsolationTest::runSteps(const std::vector<Attack>& steps)
{
    for (const Attack& s : steps) {
        SCOPED_TRACE(std::string(s.by) + ": " + s.sql);
        if (s.code) EXPECT_EQ(error(s.sql, {}, who(s.by)).code(), s.code);
        else run(s.sql, {}, who(s.by));
    }
}

}  // namespace tvx::oracle::sandbox::test
