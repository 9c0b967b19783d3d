// A logged-on sandbox for tests: an in-memory database of a fresh driver, cheap password hashes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "oracle/driver.h"
#include "oracle/drivers/sandbox/access/password_hash.h"
#include "oracle/drivers/sandbox/sandbox_driver.h"

namespace tvx::oracle::sandbox::test {

using Rows = std::vector<std::vector<std::string>>;

struct Outcome {
    StatementResult result;
    Rows rows;
};

inline LogonRequest request(const std::string& user, const std::string& password,
                            const std::string& database = "SANDBOX:MEMORY", ConnectMode mode = ConnectMode::Normal)
{
    return LogonRequest{user, password, database, mode};
}

class SandboxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        usePasswordHashMinimumCost();
        driver = makeSandboxDriver();
        connection = driver->logOn(request("scott", "tiger")).connection;
    }

    // Runs a statement on `c` (the main connection by default) and fetches all rows ("" for null).
    Outcome run(const std::string& sql, std::vector<BindVariable> binds = {}, DriverConnection* c = nullptr)
    {
        DriverConnection& conn = c ? *c : *connection;
        auto st = conn.newStatement();
        Outcome o;
        o.result = st->execute(sql, binds);
        if (o.result.isQuery) {
            RowStore store;
            store.reset(o.result.columns.size());
            while (st->fetch(store, 1000) > 0) {
            }
            for (size_t r = 0; r < store.rowCount(); ++r) {
                std::vector<std::string> row;
                for (size_t col = 0; col < store.columnCount(); ++col) row.emplace_back(store.text(r, col));
                o.rows.push_back(std::move(row));
            }
        }
        lastBinds = binds;
        return o;
    }

    Rows rows(const std::string& sql, std::vector<BindVariable> binds = {}) { return run(sql, std::move(binds)).rows; }

    std::string value(const std::string& sql)
    {
        Rows r = rows(sql);
        return r.empty() || r[0].empty() ? std::string("<no rows>") : r[0][0];
    }

    // The error a statement raises; fails the test when there is none.
    OracleError error(const std::string& sql, std::vector<BindVariable> binds = {}, DriverConnection* c = nullptr)
    {
        try {
            run(sql, std::move(binds), c);
        } catch (const OracleError& e) {
            return e;
        }
        ADD_FAILURE() << "no error from: " << sql;
        return OracleError(0, "", -1);
    }

    static BindVariable bind(const std::string& name, Value v, int type = otString)
    {
        BindVariable b;
        b.name = name;
        b.type = type;
        b.value = std::move(v);
        return b;
    }

    std::shared_ptr<Driver> driver;
    std::unique_ptr<DriverConnection> connection;
    std::vector<BindVariable> lastBinds;
};

}  // namespace tvx::oracle::sandbox::test
