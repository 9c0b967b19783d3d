// Whole-program timings of tarvex on the sandbox: from the start of main to a usable window
// (logon string given), and a run printing N lines (default 200,000): how long the run takes,
// how long after its end the pane shows all of it, the longest time the event loop did not turn
// during the run, and the peak memory against the size of the output text.
//
//     QT_QPA_PLATFORM=offscreen build/release/bench/bench_desktop [LINES]
#include <sys/resource.h>
#include <time.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "data/main_dm.h"
#include "shell/main_form.h"
#include "shell/output_pane.h"
#include "data/profile.h"
#include "shell/program_setup.h"
#include "shell/script_editor.h"

namespace {

long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double msSince(const QElapsedTimer& t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// CPU time of the calling thread: without the time other threads and programs took the CPU.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Times every event the window's thread handles, to name the longest one.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        if (depth_++ > 0) {
            const bool handled = QApplication::notify(receiver, event);
            --depth_;
            return handled;
        }
        QElapsedTimer t;
        t.start();
        const double cpu = threadCpuMs();
        const int type = event->type();
        const char* what = receiver->metaObject()->className();  // the receiver may not outlive the event
        const bool handled = QApplication::notify(receiver, event);
        const double ms = msSince(t);
        if (measuring)
            mostCpu = std::max(mostCpu, threadCpuMs() - cpu);
        if (measuring && ms > longest) {
            longest = ms;
            longestWhat = std::string(what) + " event " + std::to_string(type);
        }
        --depth_;
        return handled;
    }
    bool measuring = false;
    double longest = 0;
    double mostCpu = 0;
    std::string longestWhat;

private:
    int depth_ = 0;
};

}  // namespace

int main(int argc, char* argv[])
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    tvx::PrepareProcess();
    const int lines = argc > 1 ? std::atoi(argv[1]) : 200000;
    const std::string dir = (std::filesystem::temp_directory_path() / "tarvex-bench-desktop").string();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir + "/config");
    setenv("TARVEX_SANDBOX_DIR", dir.c_str(), 1);
    setenv("TARVEX_SANDBOX_KDF", "fast", 1);
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    {
        // The sandbox exists before the measured start, as it does for a returning user.
        tvx::TMainDM dm;
        dm.Session.LogonUsername = "scott/tiger@SANDBOX";
        dm.Session.logOn();
        dm.Session.logOff();
    }

    TimedApplication app(argc, argv);
    tvx::SetUpApplication();
    tvx::TMainDM dm;
    tvx::TMainForm form(dm);
    if (!form.Start({"scott/tiger@SANDBOX"}))
        return 1;
    form.show();
    QApplication::processEvents();
    std::printf("start to usable window: %.1f ms\n", msSince(sinceStart));

    tvx::Profile.SetMaxRowCount(lines + 1);
    form.Action("actTiming")->trigger();
    form.Editor()->setText(QString("SELECT n, 'Строка вывода номер ' || n AS text FROM (WITH RECURSIVE c(n) AS "
                                   "(SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < %1) SELECT n FROM c);")
                               .arg(lines - 5));
    form.UpdateActions();
    const long before = peakKilobytes();

    QElapsedTimer gap;
    double longestGap = 0;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, msSince(gap));
        gap.restart();
    });
    QElapsedTimer run;
    double runEnded = 0, shown = 0;
    QObject::connect(&dm, &tvx::TMainDM::runFinished, [&] { runEnded = msSince(run); });
    // Shown when the pane holds the last line of the run (its timing line is switched off, so
    // the row count is last).
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (runEnded > 0 && dm.Output().empty()) {
            shown = msSince(run);
            app.quit();
        }
    });
    poll.start();
    run.start();
    gap.start();
    app.measuring = true;
    ticker.start();
    form.Action("actRun")->trigger();
    app.exec();

    app.measuring = false;
    const long peak = peakKilobytes();
    const double textBytes = static_cast<double>(form.Output()->textBytes());
    std::printf("lines in the pane: %lld\n", static_cast<long long>(form.Output()->lineCount()));
    std::printf("run: %.0f ms; all of it shown %.0f ms after the run ended\n", runEnded, shown - runEnded);
    std::printf("longest time the event loop did not turn during the run: %.0f ms\n", longestGap);
    std::printf("longest single event: %.0f ms (%s); most CPU time of one event: %.0f ms\n", app.longest,
                app.longestWhat.c_str(), app.mostCpu);
    std::printf("output text: %.1f MB; peak memory %.1f MB (%.1f MB before the run): %.2f x the text\n",
                textBytes / 1e6, peak / 1024.0, before / 1024.0, (peak - before) * 1024.0 / textBytes);
    std::filesystem::remove_all(dir);
    return 0;
}
