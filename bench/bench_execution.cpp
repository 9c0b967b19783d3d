// A query of a million rows of six columns from the scripted server, through statement
// execution, row printing and the RTF document.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench_support.h"
#include "engine/oracle_script.h"
#include "engine/script_host.h"
#include "oracle/drivers/fake/fake_server.h"

namespace {

using tvx::oracle::DataKind;

// A session on a scripted server whose "select * from big" returns `rows` rows of six columns.
struct BigQuery {
    explicit BigQuery(size_t rows)
    {
        server = std::make_shared<tvx::oracle::fake::FakeServer>("FAKE");
        server->setCallLogging(false);
        server->on("select * from big")
            .generate({{"ID", DataKind::Number},
                       {"NAME", DataKind::String},
                       {"CITY", DataKind::String},
                       {"AMOUNT", DataKind::Number},
                       {"CREATED", DataKind::Date},
                       {"NOTE", DataKind::String}},
                      rows, [](size_t row, tvx::oracle::RowStore& out) {
                          static const char* cities[] = {"Москва", "Berlin", "Lisboa", "Осло"};
                          out.addText(std::to_string(row + 1));
                          out.addText("name_" + std::to_string(row % 9973));
                          out.addText(cities[row % 4]);
                          out.addText(std::to_string((row * 37) % 100000) + ".5");
                          out.addText("12.12.26");
                          if (row % 5 == 0) out.addNull(); else out.addText("note");
                      });
        session.setDriver(server);
        session.LogonUsername = "U";
        session.LogonPassword = "P";
        session.LogonDatabase = "FAKE";
        session.logOn();
    }
    std::shared_ptr<tvx::oracle::fake::FakeServer> server;
    tvx::oracle::Session session;
};

void BM_SelectMillionRowsToRtf(benchmark::State& state)
{
    const size_t rows = static_cast<size_t>(state.range(0));
    BigQuery big(rows);
    tvx::oracle::Session& session = big.session;
    size_t rtfBytes = 0, textBytes = 0;
    for (auto _ : state) {
        tvx::TVxOracleScript script;
        script.SetSession(&session);
        script.MaxRowCount = static_cast<int>(rows);
        script.Timing = false;
        script.Lines.setText("select * from big;");
        script.Run();
        auto rtf = script.OutputAsRtf();
        static char block[65536];
        rtfBytes = 0;
        while (rtf->read(block, sizeof block) || rtf->gcount() > 0)
            rtfBytes += static_cast<size_t>(rtf->gcount());
        textBytes = 0;
        for (size_t i = 0; i < script.Output.size(); ++i)
            textBytes += script.Output.fragment(i).text.size() + (script.Output.fragment(i).newParagraph ? 1 : 0);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * rows));
    state.counters["text_MB"] = static_cast<double>(textBytes) / (1024.0 * 1024.0);
    state.counters["rtf_MB"] = static_cast<double>(rtfBytes) / (1024.0 * 1024.0);
    state.counters["peak_MB"] = tvx::bench::PeakResidentMb();
}

BENCHMARK(BM_SelectMillionRowsToRtf)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same query through the host interface, as tarvex-cli runs it: every piece of output is
// handed to the host on the run thread.
void BM_SelectMillionRowsThroughHost(benchmark::State& state)
{
    const size_t rows = static_cast<size_t>(state.range(0));
    BigQuery big(rows);
    struct Counting : tvx::ScriptEvents {
        size_t bytes = 0;
        void OnOutput(tvx::OutputPiece piece) override { bytes += piece.text.size() + (piece.newParagraph ? 1 : 0); }
    } events;
    tvx::ScriptHost host(big.session, events);
    tvx::ScriptOptions options = host.Options();
    options.MaxRowCount = static_cast<int>(rows);
    options.Timing = false;
    host.SetOptions(options);
    for (auto _ : state) {
        events.bytes = 0;
        host.Run("select * from big;");
        host.Wait();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * rows));
    state.counters["text_MB"] = static_cast<double>(events.bytes) / (1024.0 * 1024.0);
    state.counters["peak_MB"] = tvx::bench::PeakResidentMb();
}

BENCHMARK(BM_SelectMillionRowsThroughHost)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
