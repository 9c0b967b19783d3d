// The host interface: the thread every event arrives on, Stop while fetching and printing,
// result snapshots, options as one value, and the outcome of CONNECT.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "engine_fixture.h"

namespace tvx::testing {
namespace {

using oracle::DataKind;

class ScriptHostTest : public EngineTest {
protected:
    void numbers(size_t rows)
    {
        server->on("select n from big").generate({{"N", DataKind::Number}}, rows, [](size_t row, oracle::RowStore& out) {
            out.addText(std::to_string(row + 1));
        });
    }

    std::set<std::thread::id> threadsOf(const std::string& event)
    {
        std::set<std::thread::id> ids;
        for (const auto& a : events.arrivals)
            if (a.event == event)
                ids.insert(a.thread);
        return ids;
    }
};

TEST_F(ScriptHostTest, EveryEventOfARunArrivesOnTheRunThread)
{
    numbers(3);
    server->on("select * from missing").fails(942, "table or view does not exist", 14);
    events.onLogon = [](LogonRequest&) { return HostAnswer::Cancelled; };
    script.GridRowLimit = 10;
    const std::string out = run("select n from big;\nselect * from missing;\nset feedback off\nprompt done\nconnect");

    ASSERT_NE(out.find("ORA-00942"), std::string::npos) << out;
    std::set<std::thread::id> all;
    for (const auto& a : events.arrivals)
        all.insert(a.thread);
    EXPECT_EQ(all.size(), 1u);
    EXPECT_EQ(all.count(std::this_thread::get_id()), 0u);
    for (const char* kind : {"output", "started", "finished", "result", "options", "logon", "run finished"})
        EXPECT_EQ(threadsOf(kind), all) << kind;
    EXPECT_EQ(events.arrivals.back().event, "run finished");
}

TEST_F(ScriptHostTest, AFailedStatementsErrorReportComesFromTheRunThreadBeforeItsFinish)
{
    server->on("delete from t").fails(942, "table or view does not exist");
    script.Echo = false;
    run("delete from t;");
    ASSERT_EQ(events.outcomes, std::vector<CommandOutcome>{CommandOutcome::Failed});
    size_t error = 0, finished = 0;
    for (size_t i = 0; i < events.arrivals.size(); ++i)
        if (events.arrivals[i].event == "finished") finished = i;
    for (size_t i = 0; i < events.pieces.size(); ++i)
        if (events.pieces[i].text.find("ORA-00942") != std::string::npos) error = i + 1;
    EXPECT_GT(error, 0u);
    EXPECT_EQ(events.arrivals[finished - 1].event, "output");  // the closing spacer of the report
    EXPECT_EQ(threadsOf("output"), threadsOf("finished"));
}

TEST_F(ScriptHostTest, StopWhilePrintingEndsTheStatementWithCancel)
{
    numbers(100000);
    script.Echo = false;
    size_t seen = 0;
    struct StoppingEvents : RecordingEvents {
        ScriptHost* host = nullptr;
        size_t* seen = nullptr;
        void OnOutput(OutputPiece piece) override
        {
            if (++*seen == 1000) host->Stop();
            RecordingEvents::OnOutput(std::move(piece));
        }
    } stopping;
    stopping.seen = &seen;
    ScriptHost stoppable(session, stopping);
    stopping.host = &stoppable;
    stoppable.Engine().MaxRowCount = 200000;
    ASSERT_TRUE(stoppable.Run("select n from big;\nprompt after"));
    stoppable.Wait();
    std::string text;
    for (const auto& p : stopping.pieces)
        text += p.text + (p.newParagraph ? "\n" : "");
    EXPECT_NE(text.find("ORA-01013: user requested cancel of current operation"), std::string::npos);
    EXPECT_EQ(text.find("Выбрано"), std::string::npos);
    EXPECT_EQ(text.find("AFTER"), std::string::npos);
    EXPECT_LT(stopping.pieces.size(), 1100u);
    ASSERT_EQ(stopping.summaries.size(), 1u);
    EXPECT_TRUE(stopping.summaries[0].stopped);
    EXPECT_EQ(stopping.summaries[0].errorCount, 1);
}

TEST_F(ScriptHostTest, StopFlagEndsFetchingBetweenRows)
{
    server->on("select n from big").generate({{"N", DataKind::Number}}, 1000000, [this](size_t row, oracle::RowStore& out) {
        if (row == 5000) script.Stopped = true;  // as Stop does, without breaking the call
        out.addText(std::to_string(row));
    });
    script.Echo = false;
    const std::string out = run("select n from big;");
    EXPECT_NE(out.find("ORA-01013"), std::string::npos) << out.substr(0, 500);
    EXPECT_EQ(out.find("Выбрано"), std::string::npos);
    EXPECT_LT(script.ResultSet().rowsProcessed(), 10000);
}

TEST_F(ScriptHostTest, RowsPastTheCapAreCountedNotKept)
{
    numbers(25);
    script.MaxRowCount = 10;
    script.Echo = false;
    const std::string out = run("select n from big;");
    EXPECT_NE(out.find("Выбрано: 25 строк\nВыведено: 10 строк"), std::string::npos) << out;
    EXPECT_NE(out.find("10\n\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("11\n"), std::string::npos) << out;
    EXPECT_EQ(script.ResultSet().recordCount(), 11u);  // one past the cap, where printing stopped
    EXPECT_EQ(script.ResultSet().rowsProcessed(), 25);
}

size_t occurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST_F(ScriptHostTest, AListingIsPrintedWhileFetchedOnceItsWidthsAreKnown)
{
    const struct {
        size_t wide;               // the row of "abcdefgh", wider than the column may be; the others are "ab"
        const char* printedAtRow;  // rows printed when each row is fetched
        size_t heldAfter;
    } cases[] = {
        {0, "0 0 2 2 4 ", 0},  // its width is known at once
        {5, "0 0 0 0 0 ", 5},  // a wider row could still come: held to the end
        {2, "0 0 0 0 4 ", 0},  // rows that widen nothing do not settle it, the wide one does
    };
    for (const auto& c : cases) {
        std::string printed;
        server->on("select s from t").generate({{"S", DataKind::String}}, 5, [&](size_t row, oracle::RowStore& out) {
            printed += std::to_string(occurrences(script.Output.asPlainText(), "ab")) + " ";
            out.addText(row == c.wide ? "abcdefgh" : "ab");
        });
        script.Echo = false;
        script.CharWidth = 4;
        script.ArraySize = 2;
        const std::string out = run("select s from t;");
        EXPECT_EQ(printed, c.printedAtRow) << out;
        EXPECT_EQ(script.ResultSet().recordCount(), c.heldAfter);
        EXPECT_EQ(occurrences(out, "ab"), 5u) << out;
        EXPECT_NE(out.find("Выбрано: 5 строк"), std::string::npos) << out;
    }
}

// Widths count characters: a letter of two bytes past the eighth byte, or first, widens nothing.
TEST_F(ScriptHostTest, CellsAreMeasuredAndPaddedByCharacters)
{
    const char* values[][2] = {{"abcdefghijkl", "x"}, {"abcdefgh\u00e9", "y"}, {"\u00e9abcdefghijk", "z"}};
    server->on("select s, t from u").generate({{"S", DataKind::String}, {"T", DataKind::String}}, 3,
                                             [&](size_t row, oracle::RowStore& out) {
                                                 out.addText(values[row][0]);
                                                 out.addText(values[row][1]);
                                             });
    script.Echo = false;
    const std::string out = run("select s, t from u;");
    for (const char* line : {"S            T\n", "------------ -\n", "abcdefghijkl x\n", "abcdefgh\u00e9    y\n",
                             "\u00e9abcdefghijk z\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
}

TEST_F(ScriptHostTest, TheGridSnapshotHasItsOwnLimitAndOutlivesTheNextQuery)
{
    numbers(25);
    server->on("select 1 from dual").returns({{"1", DataKind::Number}}, {{"1"}});
    script.MaxRowCount = 5;
    script.GridRowLimit = 20;
    run("select n from big;");
    ASSERT_EQ(events.results.size(), 1u);
    auto snapshot = events.results[0];
    run("select 1 from dual;");
    ASSERT_EQ(snapshot->columns().size(), 1u);
    EXPECT_EQ(snapshot->columns()[0].name, "N");
    EXPECT_EQ(snapshot->rowCount(), 20u);
    EXPECT_EQ(snapshot->totalRows(), 25);
    EXPECT_EQ(snapshot->text(19, 0), "20");
    EXPECT_EQ(snapshot->commandIndex(), 0);
}

TEST_F(ScriptHostTest, SetReachesTheHostAsOneOptionsValue)
{
    run("set timing on\nset heading off");
    ASSERT_FALSE(events.optionChanges.empty());
    EXPECT_TRUE(events.optionChanges.back().Timing);
    EXPECT_FALSE(events.optionChanges.back().Heading);
    EXPECT_EQ(host.Options(), events.optionChanges.back());

    ScriptOptions o = host.Options();
    o.Heading = true;
    o.Invitation = "DB>";
    host.SetOptions(o);
    EXPECT_EQ(host.Options(), o);
    run("prompt x");
    EXPECT_TRUE(script.Heading);
    EXPECT_EQ(script.Invitation(), "DB>");
}

// A host that shows no captions is spared their making; SQL after a SET does not hide the change.
TEST_F(ScriptHostTest, CaptionsOnlyForHostsThatWantThem)
{
    server->on("delete from t").completes(7, 2);
    const std::string longer = "delete from t where x in (select x from some_rather_long_table_name where y = 1)";
    server->on(longer).completes(7);
    run("set timing on\ndelete from t;\n" + longer + ";");
    EXPECT_EQ(events.captions, (std::vector<std::string>{"SET TIMING ON", "DELETE FROM T;",
                                                          "DELETE FROM T WHERE X IN (SELECT X FROM SOME_RATHER_LONG_T..."}));
    ASSERT_FALSE(events.optionChanges.empty());
    EXPECT_TRUE(events.optionChanges.back().Timing);
    events.clear();
    events.wantsCaptions = false;
    run("set timing off\ndelete from t;");
    EXPECT_EQ(events.captions, (std::vector<std::string>{"", ""}));
    ASSERT_FALSE(events.optionChanges.empty());
    EXPECT_FALSE(events.optionChanges.back().Timing);
}

TEST_F(ScriptHostTest, ConnectFailsWhenTheHostCancelsOrTheLogonFails)
{
    events.onLogon = [](LogonRequest&) { return HostAnswer::Cancelled; };
    run("connect scott");
    EXPECT_EQ(events.outcomes, std::vector<CommandOutcome>{CommandOutcome::Failed});
    server->failNext("logon", oracle::OracleError::ora(1017, "invalid username/password; logon denied"));
    run("connect scott/x@fake");
    EXPECT_EQ(events.outcomes, std::vector<CommandOutcome>{CommandOutcome::Failed});
    ASSERT_EQ(events.summaries.size(), 1u);
    EXPECT_EQ(events.summaries[0].errorCount, 1);
}

TEST_F(ScriptHostTest, RunRefusesWhileARunIsGoingOn)
{
    server->on("begin\r\n  long_call;\r\nend;").completes(34).delay(std::chrono::seconds(60));
    ASSERT_TRUE(host.Run("begin\n  long_call;\nend;\n/"));
    ASSERT_TRUE(server->waitUntilDelaying());
    EXPECT_TRUE(host.Running());
    EXPECT_FALSE(host.Run("prompt no"));
    host.Stop();
    host.Wait();
    EXPECT_FALSE(host.Running());
}

}  // namespace
}  // namespace tvx::testing
