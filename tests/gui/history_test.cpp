// The command history: previous and next, the dialog, saving switched off.
#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "gui_fixture.h"
#include "shell/history_form.h"
#include "shell/script_editor.h"

namespace tvx::testing {
namespace {

class HistoryTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        ASSERT_TRUE(start({QString::fromStdString("scott/tiger@" + newSandbox("scott", "tiger"))}));
    }
};

TEST_F(HistoryTest, PreviousAndNextWalkTheRuns)
{
    run("prompt one");
    run("prompt two");
    run("prompt three");
    EXPECT_EQ(form->StatusPanel(1)->text(), "Команда: 3");
    EXPECT_TRUE(action("actPrevCommand")->isEnabled());
    EXPECT_FALSE(action("actNextCommand")->isEnabled());
    action("actPrevCommand")->trigger();
    action("actPrevCommand")->trigger();
    form->UpdateActions();
    EXPECT_EQ(form->Editor()->text(), "prompt one\n");
    EXPECT_EQ(form->StatusPanel(1)->text(), "Команда: 1");
    EXPECT_FALSE(action("actPrevCommand")->isEnabled());
    EXPECT_TRUE(action("actNextCommand")->isEnabled());
    action("actNextCommand")->trigger();
    action("actNextCommand")->trigger();
    form->UpdateActions();
    EXPECT_EQ(form->Editor()->text(), "prompt three\n");
    EXPECT_FALSE(action("actNextCommand")->isEnabled());
}

TEST_F(HistoryTest, DialogListsRunsOnOneLineAndPicksOne)
{
    run("prompt a\nprompt b");
    run("prompt c");
    modal.expect("tvx::THistoryForm", [](QWidget* w) {
        auto* dialog = qobject_cast<THistoryForm*>(w);
        EXPECT_EQ(dialog->windowTitle(), "История команд");
        ASSERT_EQ(dialog->ListBox->count(), 2);
        EXPECT_EQ(dialog->ListBox->item(0)->text(), "1. prompt a prompt b ");
        EXPECT_EQ(dialog->ListBox->currentRow(), 0);
        EXPECT_EQ(dialog->seSQL->text(), "prompt a\r\nprompt b\r\n");
        dialog->ListBox->setCurrentRow(1);
        EXPECT_EQ(dialog->seSQL->text(), "prompt c\r\n");
        dialog->btnSelect->click();
    });
    action("actHistoryCommand")->trigger();
    EXPECT_EQ(form->Editor()->text(), "prompt c\n");
    EXPECT_EQ(form->StatusPanel(1)->text(), "Команда: 2");
}

TEST_F(HistoryTest, SavingOffAddsNothingAndDisablesNavigation)
{
    run("prompt one");
    run("prompt two");
    action("actHistorySave")->trigger();
    run("prompt three");
    EXPECT_EQ(dm->Script().HistoryCount(), 2);
    EXPECT_FALSE(action("actPrevCommand")->isEnabled());
    EXPECT_FALSE(action("actHistoryCommand")->isEnabled());
    run("set history on");
    EXPECT_TRUE(action("actHistorySave")->isChecked());
}

}  // namespace
}  // namespace tvx::testing
