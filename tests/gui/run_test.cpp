// Running scripts from the window: output, selection, Stop, the options mirrored to and from the
// engine, the Commands page.
#include <QAction>
#include <QLabel>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include "gui_fixture.h"
#include "shell/script_editor.h"
#include "data/vx_reg_utils.h"

namespace tvx::testing {
namespace {

class RunTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        ASSERT_TRUE(start({QString::fromStdString("scott/tiger@" + newSandbox("scott", "tiger"))}));
        action("actTiming")->trigger();  // elapsed times differ from run to run
    }
};

TEST_F(RunTest, RunShowsTheOutputAndSelectsTheScript)
{
    EXPECT_FALSE(action("actRun")->isEnabled()) << "nothing typed yet";
    run("select 'Привет' as greeting from dual;\nprompt done");
    EXPECT_TRUE(output().contains("SQL> select 'Привет' as greeting from dual;\n")) << output().toStdString();
    EXPECT_TRUE(output().contains("GREETING\n--------\nПривет  \n")) << output().toStdString();
    EXPECT_TRUE(output().contains("done\n"));
    EXPECT_EQ(form->StatusPanel(1)->text(), "Команда: 1");
    EXPECT_EQ(form->StatusPanel(0)->text(), "");
    EXPECT_EQ(form->Editor()->selectedText(), form->Editor()->text());
    EXPECT_TRUE(action("actRun")->isEnabled());
}

TEST_F(RunTest, RunWithASelectionRunsOnlyTheSelection)
{
    form->Editor()->setText("prompt one\nprompt two\nprompt three\n");
    form->Editor()->setSelection(1, 0, 1, 10);
    form->UpdateActions();
    action("actRun")->trigger();
    waitIdle();
    EXPECT_FALSE(output().contains("one")) << output().toStdString();
    EXPECT_TRUE(output().contains("two\n"));
    EXPECT_FALSE(output().contains("three"));
    EXPECT_EQ(form->Editor()->selectedText(), "prompt two");
}

TEST_F(RunTest, StopEndsALongQueryAndTheCommandsAfterIt)
{
    form->Editor()->setText(
        "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c) SELECT COUNT(*) FROM c;\nprompt after");
    form->UpdateActions();
    action("actRun")->trigger();
    EXPECT_TRUE(form->Running());
    EXPECT_TRUE(action("actStop")->isEnabled());
    EXPECT_FALSE(action("actRun")->isEnabled());
    EXPECT_FALSE(action("actCommit")->isEnabled());
    QTest::qWait(300);
    EXPECT_TRUE(form->Running()) << "the window stays live while the server works";
    action("actStop")->trigger();
    waitIdle();
    EXPECT_EQ(form->StatusPanel(0)->text(), "Команда прервана");
    EXPECT_TRUE(output().contains("ORA-01013")) << output().toStdString();
    EXPECT_FALSE(output().contains("after\n"));
    EXPECT_FALSE(action("actStop")->isEnabled());
}

TEST_F(RunTest, WhileARunGoesOnTheStatusNamesTheCommandAndTheOutputSoFarShows)
{
    form->Editor()->setText("prompt first\n"
                            "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c) SELECT COUNT(*) FROM c;\n"
                            "prompt after");
    form->UpdateActions();
    action("actRun")->trigger();
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return form->StatusPanel(0)->text() == "Выполнение... команда 2 из 3"; }, 20000))
        << form->StatusPanel(0)->text().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([this] { return output().contains("first\n"); }, 20000)) << output().toStdString();
    EXPECT_TRUE(form->Running());
    action("actStop")->trigger();
    waitIdle();
    EXPECT_FALSE(output().contains("after\n"));
}

TEST_F(RunTest, ClosingDuringARunStopsItFirstAndSavesTheSettings)
{
    form->Editor()->setText("WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c) SELECT COUNT(*) FROM c;");
    form->UpdateActions();
    action("actRun")->trigger();
    ASSERT_TRUE(form->Running());
    closeWindow();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([this] { return !form->Running(); }, 30000));
    EXPECT_EQ(OpenSettingsStore()->value("Script/Timing").toString(), "0");
    form.reset();
}

TEST_F(RunTest, OptionChecksFollowSetExceptWrapAndAreStored)
{
    run("set echo off\nset wrap on\nset serveroutput on\nset autotrace on explain");
    EXPECT_FALSE(action("actEcho")->isChecked());
    EXPECT_FALSE(action("actWrap")->isChecked()) << "wrap changes only from the menu";
    EXPECT_TRUE(action("actServerOutput")->isChecked());
    EXPECT_TRUE(action("actAutoTraceExplain")->isChecked());
    EXPECT_TRUE(action("actAutoTraceSuppress")->isEnabled());
    EXPECT_FALSE(action("actAutoTraceAllCommand")->isEnabled());

    action("actHeading")->trigger();
    EXPECT_FALSE(dm->Options().Heading);
    closeWindow();
    auto store = OpenSettingsStore();
    EXPECT_EQ(store->value("Script/Echo").toString(), "0");
    EXPECT_EQ(store->value("Script/Heading").toString(), "0");
    EXPECT_EQ(store->value("Script/Wrap").toString(), "0");
    EXPECT_EQ(store->value("Script/Timing").toString(), "0");
    EXPECT_EQ(store->value("Script/HistorySave").toString(), "1");
    form.reset();
}

TEST_F(RunTest, AutotraceSubOptionsAreGreyedUntilTheirParentIsOn)
{
    form->UpdateActions();
    EXPECT_FALSE(action("actAutoTraceSuppress")->isEnabled());
    EXPECT_FALSE(action("actAutoTraceAllCommand")->isEnabled());
    action("actAutoTraceStatistics")->trigger();
    form->UpdateActions();
    EXPECT_TRUE(dm->Options().AutoTrace & atStatistics);
    EXPECT_TRUE(action("actAutoTraceSuppress")->isEnabled());
    EXPECT_TRUE(action("actAutoTraceAllCommand")->isEnabled());
}

TEST_F(RunTest, CommitRollbackAndClearWriteToTheOutput)
{
    action("actCommit")->trigger();
    action("actRollback")->trigger();
    EXPECT_TRUE(output().endsWith("Фиксация транзакции\n\nОткат транзакции\n\n")) << output().toStdString();
    action("actClearOutput")->trigger();
    EXPECT_EQ(output(), "");
}

TEST_F(RunTest, LogoffNamesTheConnection)
{
    action("actLogoff")->trigger();
    EXPECT_FALSE(dm->Session.connected());
    EXPECT_TRUE(output().contains("Отключение: SCOTT@SANDBOX:GUI")) << output().toStdString();
    form->UpdateActions();
    EXPECT_FALSE(action("actCommit")->isEnabled());
}

TEST_F(RunTest, CommandsPageListsTheCommandsWithTheirLines)
{
    form->Editor()->setText("\n\nselect * from dual;\ncreate table t (x number);\n");
    form->Pages()->setCurrentIndex(3);
    QTreeWidget* list = form->CommandList();
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(0), "1");
    EXPECT_EQ(list->topLevelItem(0)->text(1), "3");
    EXPECT_EQ(list->topLevelItem(0)->text(2), "SELECT * FROM DUAL;");
    EXPECT_EQ(list->topLevelItem(1)->text(3), "T");
}

}  // namespace
}  // namespace tvx::testing
