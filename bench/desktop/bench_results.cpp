// The table view on a big result, as a user meets it: a SELECT of ROWS rows x 6 columns
// (default 1,000,000) in table mode with the row limit at ROWS. Reports how long after the
// query's end the grid is shown, how long a page down takes, the longest time the window's event
// loop did not turn during the run, the memory the result takes against its text, and the export
// of all rows to CSV (side by side with the sqlite3 shell's `.mode csv` / `.once` on the very same
// table file) and to .xlsx.
//
//     QT_QPA_PLATFORM=offscreen build/release/bench/bench_results [ROWS [graph|bar|pie]]
//
// With "graph" the graph mode is on as well and the query takes the two number columns, so
// the line chart of the result is built too ("bar", "pie": that type of chart).
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "data/grid_export.h"
#include "data/main_dm.h"
#include "oracle/query.h"
#include "shell/main_form.h"
#include "data/profile.h"
#include "shell/program_setup.h"
#include "shell/result_grid.h"
#include "shell/result_views.h"
#include "shell/script_editor.h"
#include "shell/script_files.h"

namespace {

double msSince(const QElapsedTimer& t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

long rssKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void fill(const std::string& logon, long rows)
{
    tvx::oracle::Session session;
    session.LogonUsername = logon;
    session.logOn();
    tvx::oracle::Query query(&session);
    query.setSQL("create table big (id number, name varchar2(30), city varchar2(20), amount number(10,2), "
                 "created date, note varchar2(10))");
    query.execute();
    query.setSQL("insert into big with recursive n(i) as (select 1 from dual union all select i + 1 from n where i < " +
                 std::to_string(rows) +
                 ") select i, 'Имя_' || i, decode(mod(i, 3), 0, 'Москва', 1, 'Berlin', 'Lisbon'), i * 1.25, sysdate, "
                 "decode(mod(i, 5), 0, null, 'note') from n");
    query.execute();
    session.commit();
    session.logOff();
}

double cpuMilliseconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

double threadCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The wall time of the work; its processor time (a fairer figure on a busy machine) in `cpu`.
double timed(const std::function<void()>& work, double* cpu = nullptr)
{
    QElapsedTimer t;
    const double cpuBefore = cpuMilliseconds();
    t.start();
    work();
    if (cpu)
        *cpu = cpuMilliseconds() - cpuBefore;
    return msSince(t);
}

}  // namespace

int main(int argc, char* argv[])
{
    tvx::PrepareProcess();
    const long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
    const std::string chartType = argc > 2 ? argv[2] : "";
    const bool graph = chartType == "graph" || chartType == "bar" || chartType == "pie";
    const std::string dir = (std::filesystem::temp_directory_path() / "tarvex-bench-results").string();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir + "/config");
    setenv("TARVEX_SANDBOX_DIR", dir.c_str(), 1);
    setenv("TARVEX_SANDBOX_KDF", "fast", 1);
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    QApplication app(argc, argv);
    tvx::SetUpApplication();
    tvx::TMainDM dm;
    std::printf("filling %ld rows ...\n", rows);
    fill("bench/bench@SANDBOX:BENCH", rows);

    tvx::TMainForm form(dm);
    if (!form.Start({"bench/bench@SANDBOX:BENCH"}))
        return 1;
    // The query typed into the editor is not worth a question on the way out.
    form.Files()->AskSave = [](const QString&) { return tvx::TScriptFiles::Discard; };
    form.resize(1024, 768);
    form.show();
    QApplication::processEvents();
    tvx::Profile.SetMaxRowCount(static_cast<int>(rows));
    form.Action("actTiming")->trigger();
    form.Action("actTableMode")->trigger();
    if (graph)
        form.Action("actGraphMode")->trigger();
    if (chartType == "bar" || chartType == "pie")
        form.Action(chartType == "bar" ? "actBarSeries" : "actPieSeries")->setChecked(true);
    // A chart takes numbers: the graph mode's query leaves the text columns out.
    form.Editor()->setText(graph ? "select id, amount from big;" : "select * from big;");
    form.UpdateActions();
    const long rssBefore = rssKilobytes();

    QElapsedTimer gap, run;
    double longestGap = 0, longestStep = 0, gapCpu = 0, queryDone = 0, shown = 0, pageDown = 0;
    QTimer ticker;
    ticker.setInterval(5);
    // The gap in wall time counts the turns the machine gave to other programs too; the
    // processor time the window's thread spent in it is the step itself.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, msSince(gap));
        longestStep = std::max(longestStep, threadCpuMilliseconds() - gapCpu);
        gap.restart();
        gapCpu = threadCpuMilliseconds();
    });
    // The result reaches the window; the grid is shown once it has painted its first page.
    QObject::connect(&dm, &tvx::TMainDM::tableQueryDone, [&] {
        queryDone = msSince(run);
        QTimer::singleShot(0, [&] {
            tvx::TResultGrid* grid = form.Results()->Grid();
            grid->repaint();
            shown = msSince(run);
            QElapsedTimer key;
            key.start();
            QKeyEvent down(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
            QApplication::sendEvent(grid, &down);
            grid->repaint();
            pageDown = msSince(key);
        });
    });
    QObject::connect(&dm, &tvx::TMainDM::runFinished, [&] { QTimer::singleShot(50, &app, &QApplication::quit); });
    run.start();
    gap.start();
    gapCpu = threadCpuMilliseconds();
    ticker.start();
    form.Action("actRun")->trigger();
    app.exec();
    ticker.stop();

    const tvx::TTableResult* result = dm.odsTable.get();
    if (!result)
        return 1;
    double textBytes = 0;
    for (size_t r = 0; r < result->rowCount(); ++r)
        for (int c = 0; c < result->columnCount(); ++c)
            textBytes += static_cast<double>(result->text(r, c).size());
    const long rssAfter = rssKilobytes();
    std::printf("rows in the grid: %zu\n", result->rowCount());
    std::printf("query %.0f ms; grid shown %.0f ms after the query ended; page down %.1f ms\n", queryDone,
                shown - queryDone, pageDown);
    std::printf("longest time the event loop did not turn during the run: %.0f ms (%.0f ms of processor)\n",
                longestGap, longestStep);
    std::printf("result text %.1f MB; memory held after the run %.1f MB (%.2f x the text); peak %.1f MB\n",
                textBytes / 1e6, (rssAfter - rssBefore) / 1024.0, (rssAfter - rssBefore) * 1024.0 / textBytes,
                peakKilobytes() / 1024.0);

    const std::string db = dir + "/BENCH.BENCH.db";
    const double csv = timed([&] { tvx::ExportResult(*result, dir + "/export.csv", tvx::ExportFormat::Csv); });
    const double shell = timed([&] {
        const std::string command = "sqlite3 '" + db + "' '.mode csv' '.headers on' '.once " + dir +
                                    "/shell.csv' 'select * from big'";
        if (std::system(command.c_str()) != 0)
            std::printf("sqlite3 shell failed\n");
    });
    std::printf("CSV export %.0f ms; sqlite3 shell .mode csv .once %.0f ms: %.2f x\n", csv, shell, csv / shell);
    double xlsxCpu = 0;
    const double xlsx =
        timed([&] { tvx::ExportResult(*result, dir + "/export.xlsx", tvx::ExportFormat::Excel); }, &xlsxCpu);
    std::printf("xlsx export %.0f ms, processor %.0f ms (%.1f MB)\n", xlsx, xlsxCpu,
                std::filesystem::file_size(dir + "/export.xlsx") / 1e6);
    dm.odsTable.reset();
    std::filesystem::remove_all(dir);
    return 0;
}
