// The output document under a long run: a million fragments written, then the whole RTF built.
#include <benchmark/benchmark.h>

#include <string>

#include "text/output_document.h"

namespace {

// A mix like a query that prints many rows: prompt, echo, rows with Cyrillic text, spacers.
void WriteMillion(tvx::OutputDocument& doc) {
    const std::string row = "  7369 SMITH      Клерк          800 {1980-12-17}";
    for (int i = 0; i < 1'000'000; ++i) {
        switch (i % 8) {
        case 0: doc.write("SQL> ", tvx::clMaroon, false, 10, tvx::fsBold); break;
        case 1: doc.write("select * from emp", tvx::clBlack, true, 10, tvx::fsBold); break;
        case 7: doc.write("\r\n", tvx::clBlack, false, 4, 0); break;
        default: doc.write(row, tvx::clBlack, true, 10, 0); break;
        }
    }
}

void BM_WriteMillionAndRtf(benchmark::State& state) {
    size_t bytes = 0;
    for (auto _ : state) {
        tvx::OutputDocument doc;
        WriteMillion(doc);
        std::string rtf = doc.asRtf();
        bytes = rtf.size();
        benchmark::DoNotOptimize(rtf.data());
    }
    state.counters["rtf_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WriteMillionAndRtf)->Unit(benchmark::kMillisecond);

void BM_WriteMillion(benchmark::State& state) {
    for (auto _ : state) {
        tvx::OutputDocument doc;
        WriteMillion(doc);
        benchmark::DoNotOptimize(doc.size());
    }
}
BENCHMARK(BM_WriteMillion)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
