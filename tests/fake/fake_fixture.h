// Helpers for the tests of the scripted test server, which talk to it through the driver
// interface directly.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "oracle/drivers/fake/fake_server.h"

namespace tvx::oracle::fake::fake_test {

struct Executed {
    StatementResult result;
    RowStore rows;
    std::vector<size_t> batches;  // rows per fetch round trip, the final 0 included
};

// Executes `sql` and, for a query, fetches until the end in batches of `batch` rows.
inline Executed run(DriverStatement& statement, const std::string& sql, std::vector<BindVariable>& binds,
                    size_t batch = 1000)
{
    Executed out;
    out.result = statement.execute(sql, binds);
    if (!out.result.isQuery)
        return out;
    out.rows.reset(out.result.columns.size());
    size_t got;
    do {
        got = statement.fetch(out.rows, batch);
        out.batches.push_back(got);
    } while (got > 0);
    return out;
}

inline Executed run(DriverConnection& connection, const std::string& sql, std::vector<BindVariable>& binds,
                    size_t batch = 1000)
{
    auto statement = connection.newStatement();
    return run(*statement, sql, binds, batch);
}

inline Executed run(DriverConnection& connection, const std::string& sql)
{
    std::vector<BindVariable> none;
    return run(connection, sql, none);
}

inline BindVariable variable(std::string name, int type, Value value = {})
{
    BindVariable b;
    b.name = std::move(name);
    b.type = type;
    b.value = std::move(value);
    return b;
}

// The OracleError `f` throws; a test failure when it throws none.
template <class F>
OracleError oracleErrorOf(F&& f)
{
    try {
        f();
    } catch (const OracleError& e) {
        return e;
    }
    ADD_FAILURE() << "no OracleError was thrown";
    return OracleError(0, "(none)");
}

class FakeServerTest : public ::testing::Test {
protected:
    std::unique_ptr<DriverConnection> connect(const std::string& user = "SCOTT", const std::string& password = "TIGER")
    {
        return server->logOn(LogonRequest{user, password, "FAKE"}).connection;
    }

    std::shared_ptr<FakeServer> server = std::make_shared<FakeServer>("FAKE");
    std::unique_ptr<DriverConnection> connection = connect();
};

}  // namespace tvx::oracle::fake::fake_test
