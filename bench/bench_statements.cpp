// Many short statements through the engine on the scripted server: what the engine itself
// costs per statement (parsing, preparing, the hand-over to the worker, feedback).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/oracle_script.h"
#include "oracle/drivers/fake/fake_server.h"

namespace {

void BM_HundredThousandInserts(benchmark::State& state)
{
    auto server = std::make_shared<tvx::oracle::fake::FakeServer>("FAKE");
    server->setCallLogging(false);
    server->onAny().completes(3, 1);
    tvx::oracle::Session session;
    session.setDriver(server);
    session.LogonUsername = "u/p@FAKE";
    session.logOn();

    std::string text = "set echo off\nset feedback off\nset timing off\n";
    for (int i = 1; i <= 100000; ++i)
        text += "insert into t values (" + std::to_string(i) + ", 'name " + std::to_string(i) + "');\n";
    for (auto _ : state) {
        tvx::TVxOracleScript script;
        script.SetSession(&session);
        script.KeepOutput = false;
        script.Lines.setText(text);
        script.Run();
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}

BENCHMARK(BM_HundredThousandInserts)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
