// The Oracle client driver's own cost per fetched row: 1,000,000 rows x 6 columns through the
// stand-in client library, with the time the stand-in spends answering subtracted, and the
// round trips the stand-in counts. Times are the thread's CPU time.
#include <benchmark/benchmark.h>

#include "oracle/drivers/fake/fake_server.h"
#include "oracle/drivers/oci/oci_driver.h"
#include "oci_bench_standin.h"

namespace {

using namespace tvx::oracle;
using tvx::bench::standin;
using tvx::bench::threadCpuNanos;

constexpr size_t kRows = 1'000'000;

void BM_OciFetchSixColumns(benchmark::State& state)
{
    auto server = std::make_shared<fake::FakeServer>("ORCL");
    server->setCallLogging(false);
    server->on("SELECT * FROM million")
        .generate({{"ID", DataKind::Number}, {"NAME", DataKind::String}, {"CITY", DataKind::String},
                   {"SALARY", DataKind::Number}, {"HIRED", DataKind::Date}, {"NOTE", DataKind::String}},
                  kRows, [](size_t r, RowStore& out) {
                      static const std::string ids[] = {"7369", "7499", "7521", "7566"};
                      out.addText(ids[r & 3]);
                      out.addText("SMITH");
                      out.addText("DALLAS");
                      out.addText("1250.5");
                      out.addText("17-DEC-80");
                      out.addText("a note of some thirty characters");
                  });
    std::shared_ptr<Driver> asDriver = server;
    standin().use(&asDriver);
    auto driver = oci::makeOciDriver({TVX_OCI_STANDIN});
    auto logon = driver->logOn({"SCOTT", "TIGER", "ORCL", ConnectMode::Normal});
    double driverNs = 0, standinNs = 0;
    uint64_t trips = 0;
    for (auto _ : state) {
        auto statement = logon.connection->newStatement();
        std::vector<BindVariable> none;
        standin().reset();
        double start = threadCpuNanos();
        statement->execute("SELECT * FROM million", none);
        RowStore rows;
        rows.reset(6);
        while (statement->fetch(rows, 1000) > 0) {
        }
        double total = threadCpuNanos() - start;
        uint64_t nanos = 0;
        standin().counters(&trips, &nanos);
        if (rows.rowCount() != kRows) state.SkipWithError("wrong row count");
        driverNs += (total - static_cast<double>(nanos)) / kRows;
        standinNs += static_cast<double>(nanos) / kRows;
    }
    state.counters["driver_ns_per_row"] = driverNs / static_cast<double>(state.iterations());
    state.counters["standin_ns_per_row"] = standinNs / static_cast<double>(state.iterations());
    state.counters["round_trips"] = static_cast<double>(trips);
    logon.connection->logOff();
    standin().use(nullptr);
}
BENCHMARK(BM_OciFetchSixColumns)->Unit(benchmark::kMillisecond)->Iterations(3);

// DBMS_OUTPUT: 100,000 lines read after one block, in batches of GET_LINES.
void BM_OciDbmsOutput(benchmark::State& state)
{
    constexpr size_t kLines = 100000;
    auto server = std::make_shared<fake::FakeServer>("ORCL");
    server->setCallLogging(false);
    std::vector<std::string> lines(kLines, "a line of DBMS_OUTPUT of some forty chars");
    server->on("BEGIN chatty; END;").completes(34).dbmsOutput(lines);
    std::shared_ptr<Driver> asDriver = server;
    standin().use(&asDriver);
    auto driver = oci::makeOciDriver({TVX_OCI_STANDIN});
    auto logon = driver->logOn({"SCOTT", "TIGER", "ORCL", ConnectMode::Normal});
    logon.connection->enableDbmsOutput(0);
    double driverNs = 0;
    uint64_t trips = 0;
    for (auto _ : state) {
        std::vector<BindVariable> none;
        logon.connection->newStatement()->execute("BEGIN chatty; END;", none);
        standin().reset();
        double start = threadCpuNanos();
        size_t got = 0;
        std::string line;
        while (logon.connection->getDbmsOutputLine(line)) ++got;
        double total = threadCpuNanos() - start;
        uint64_t nanos = 0;
        standin().counters(&trips, &nanos);
        if (got != kLines) state.SkipWithError("wrong line count");
        driverNs += (total - static_cast<double>(nanos)) / kLines;
    }
    state.counters["driver_ns_per_line"] = driverNs / static_cast<double>(state.iterations());
    state.counters["round_trips"] = static_cast<double>(trips);
    logon.connection->logOff();
    standin().use(nullptr);
}
BENCHMARK(BM_OciDbmsOutput)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
