// Cutting big scripts into commands. Run each benchmark in a process of its own
// (--benchmark_filter) so the peak memory it reports is its own.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_support.h"
#include "engine/oracle_script.h"

namespace {

std::string millionStatements()
{
    std::string text;
    text.reserve(52'000'000);
    for (int i = 0; i < 1'000'000; ++i) {
        text += "select name, value from settings where id = ";
        text += std::to_string(100000 + i);
        text += ";\n";
    }
    return text;
}

std::string longStatement(int lines)
{
    std::string text = "select\n";
    for (int i = 0; i < lines; ++i)
        text += "  column_" + std::to_string(i) + " + some_value * 3 as alias_" + std::to_string(i) + ",\n";
    return text;
}

// INSERTs of q-quoted text holding what must not end or comment them: ";", "--", "/*", an
// apostrophe, and every fourth row a line of "/" inside its literal.
std::string quotedInserts(size_t megabytes)
{
    std::string text;
    const size_t bytes = megabytes * 1024 * 1024;
    text.reserve(bytes + 256);
    for (int i = 0; text.size() < bytes; ++i) {
        text += "insert into notes (id, body) values (";
        text += std::to_string(i);
        text += i % 4 == 0 ? ", q'[it's -- a note; /* not a comment\n/\nsecond line]');\n"
                           : ", q'{plain; text with -- dashes and 'quotes'}');\n";
    }
    return text;
}

void runParse(benchmark::State& state, std::string text)
{
    tvx::TVxOracleScript script;
    script.Lines.setText(text);
    const size_t bytes = text.size();
    std::string().swap(text);  // the engine's lines are what the program holds
    for (auto _ : state) {
        script.Parse();
        benchmark::DoNotOptimize(script.Commands.Count());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["commands"] = script.Commands.Count();
    state.counters["script_MB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
    state.counters["peak_MB"] = tvx::bench::PeakResidentMb();
}

void BM_ParseMillionShortStatements(benchmark::State& state)
{
    runParse(state, millionStatements());
}

void BM_ParseLongUnterminatedStatement(benchmark::State& state)
{
    runParse(state, longStatement(200'000));
}

void BM_ParseQuotedInserts(benchmark::State& state)
{
    runParse(state, quotedInserts(static_cast<size_t>(state.range(0))));
}

BENCHMARK(BM_ParseMillionShortStatements)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ParseLongUnterminatedStatement)->Unit(benchmark::kMillisecond)->Iterations(3);
// Linear time: twice the script, at most about twice the time.
BENCHMARK(BM_ParseQuotedInserts)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
