// A script of 10,000 small statements (four texts with bind variables, over and over) through
// the engine, the Oracle client driver and the stand-in client library: the parses the "server"
// makes (one per distinct text with the session's statement cache, one per statement without),
// the round trips per statement (a small query's rows come with its execute), and the driver's
// and engine's own time per statement (the stand-in's time subtracted; the thread's CPU time).
#include <benchmark/benchmark.h>

#include <string>

#include "engine/oracle_script.h"
#include "oracle/drivers/fake/fake_server.h"
#include "oracle/drivers/oci/oci_driver.h"
#include "oci_bench_standin.h"

namespace {

using namespace tvx::oracle;
using tvx::bench::standin;
using tvx::bench::threadCpuNanos;

constexpr int kRounds = 2500;  // of four statements each

std::string scriptText()
{
    std::string text = "set echo off\nset feedback off\nset timing off\nvariable k number\n";
    for (int i = 0; i < kRounds; ++i)
        text += "begin :k := nvl(:k, 0) + 1; end;\n/\ninsert into t values (:k);\n"
                "select n from t where k = :k;\nupdate t set n = n + 1 where k = :k;\n";
    return text;
}

void BM_OciTenThousandSmallStatements(benchmark::State& state)
{
    auto server = std::make_shared<fake::FakeServer>("ORCL");
    server->setCallLogging(false);
    server->addUser("SCOTT", "TIGER");
    server->onPattern("begin .*").completes(34);
    server->onPattern("insert .*").completes(3, 1);
    server->onPattern("update .*").completes(5, 1);
    server->onPattern("select .*").returns({{"N", DataKind::Number}}, {{"1"}});
    std::shared_ptr<Driver> asDriver = server;
    standin().use(&asDriver);
    Session session;
    session.setDriver(oci::makeOciDriver({TVX_OCI_STANDIN}));
    session.LogonUsername = "SCOTT";
    session.LogonPassword = "TIGER";
    session.LogonDatabase = "ORCL";
    const std::string text = scriptText();
    double ownNs = 0;
    uint64_t trips = 0, nanos = 0, parses = 0, largest = 0;
    for (auto _ : state) {
        session.logOn();  // a fresh session: its statement cache starts empty
        tvx::TVxOracleScript script;
        script.SetSession(&session);
        script.KeepOutput = false;
        script.Lines.setText(text);
        standin().reset();
        double start = threadCpuNanos();
        script.Run();
        double total = threadCpuNanos() - start;
        standin().counters(&trips, &nanos);
        standin().more(&parses, &largest);
        ownNs += (total - static_cast<double>(nanos)) / (4.0 * kRounds);
        session.logOff();
    }
    state.counters["statements"] = 4.0 * kRounds;
    state.counters["parses"] = static_cast<double>(parses);
    state.counters["round_trips_per_statement"] = static_cast<double>(trips) / (4.0 * kRounds);
    state.counters["own_us_per_statement"] = ownNs / 1000.0 / static_cast<double>(state.iterations());
    standin().use(nullptr);
}
BENCHMARK(BM_OciTenThousandSmallStatements)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
