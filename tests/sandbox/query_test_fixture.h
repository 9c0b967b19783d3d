// A small staff hierarchy for the query rewrites' tests, and rows joined into one text.
#pragma once

#include "sandbox_fixture.h"

namespace tvx::oracle::sandbox::test {

class StaffTest : public SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        run("CREATE TABLE staff (id NUMBER PRIMARY KEY, name VARCHAR2(10), boss NUMBER, dept NUMBER, pay NUMBER)");
        run("CREATE TABLE depts (dept NUMBER PRIMARY KEY, title VARCHAR2(10))");
        for (const char* v : {"(1, 'Ann', NULL, 10, 500)", "(2, 'Bob', 1, 20, 300)", "(3, 'Cid', 1, 10, 200)",
                              "(4, 'Dan', 2, 20, 100)", "(5, 'Eve', 2, NULL, 150)", "(6, 'Fay', 3, 10, 250)"})
            run(std::string("INSERT INTO staff VALUES ") + v);
        run("INSERT INTO depts VALUES (10, 'Sales')");
        run("INSERT INTO depts VALUES (20, 'Lab')");
        run("INSERT INTO depts VALUES (30, 'Empty')");
    }

    // Rows as "a b;c d" ("-" for null).
    std::string table(const std::string& sql)
    {
        std::string s;
        for (auto& row : rows(sql)) {
            if (!s.empty()) s += ";";
            for (size_t c = 0; c < row.size(); ++c) s += (c ? " " : "") + (row[c].empty() ? std::string("-") : row[c]);
        }
        return s;
    }

    std::vector<std::string> headings(const std::string& sql)
    {
        std::vector<std::string> h;
        for (auto& c : run(sql).result.columns) h.push_back(c.name);
        return h;
    }
};

struct QueryCase {
    const char* sql;
    const char* want;
};

}  // namespace tvx::oracle::sandbox::test
