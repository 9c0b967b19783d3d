// The preferences dialog and the window's settings: defaults, write-through, a restart, a
// damaged store.
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <fstream>

#include "gui_fixture.h"
#include "shell/preferences_form.h"
#include "data/profile.h"
#include "data/vx_reg_utils.h"

namespace tvx::testing {
namespace {

class SettingsTest : public GuiTest {
protected:
    QString logonString()
    {
        if (database_.empty())
            database_ = newSandbox("scott", "tiger");
        return QString::fromStdString("scott/tiger@" + database_);
    }
    void restart()
    {
        closeWindow();
        form.reset();
        dm.reset();
        Profile = TProfile();
        ASSERT_TRUE(start({logonString()}));
    }
    std::string database_;
};

TEST_F(SettingsTest, FirstStartUsesTheDefaults)
{
    ASSERT_TRUE(start({logonString()}));
    EXPECT_EQ(form->geometry().size(), QSize(800, 600));
    EXPECT_TRUE(dm->Options().Echo && dm->Options().Timing && dm->Options().Heading && dm->Options().FeedBack);
    EXPECT_TRUE(dm->Script().HistorySave);
    EXPECT_FALSE(dm->Options().Wrap);
    EXPECT_EQ(dm->Options().MaxRowCount, 50000);
    EXPECT_EQ(dm->Options().CharWidth, 1000);
    EXPECT_EQ(dm->Options().Invitation, "SQL>");
    EXPECT_FALSE(form->Pages()->isTabVisible(4));
    EXPECT_TRUE(form->Pages()->isTabVisible(1));
}

TEST_F(SettingsTest, SettingsSurviveARestart)
{
    ASSERT_TRUE(start({logonString()}));
    form->resize(700, 500);
    action("actWrap")->trigger();
    action("actPlan")->trigger();
    Profile.InvitationIndex = 2;
    restart();
    EXPECT_EQ(form->size(), QSize(700, 500));
    EXPECT_TRUE(dm->Options().Wrap);
    EXPECT_TRUE(action("actPlan")->isChecked());
    EXPECT_TRUE(form->Pages()->isTabVisible(4));
    EXPECT_EQ(dm->Options().Invitation, "SCOTT@" + database_ + ">");
    auto store = OpenSettingsStore();
    EXPECT_EQ(store->value("Logon/UserName").toString(), "SCOTT");
    EXPECT_EQ(store->value("View/SeriesType").toString(), "Line");
    EXPECT_EQ(store->value("MainForm/WindowState").toString(), "wsNormal");
}

TEST_F(SettingsTest, TheChartTypeSurvivesARestart)
{
    struct Case {
        const char* action;
        const char* stored;
    };
    const Case cases[] = {{"actBarSeries", "Bar"}, {"actPieSeries", "Pie"}, {"actLineSeries", "Line"}};
    ASSERT_TRUE(start({logonString()}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        action(c.action)->trigger();
        restart();
        EXPECT_TRUE(action(c.action)->isChecked());
        EXPECT_EQ(OpenSettingsStore()->value("View/SeriesType").toString(), c.stored);
    }
    // A text the program never writes is taken for the pie, as before the bar was remembered.
    OpenSettingsStore()->setValue("View/SeriesType", "Столбцы");
    form.reset();  // not saved on the way out: the text stays as written
    dm.reset();
    ASSERT_TRUE(start({logonString()}));
    EXPECT_TRUE(action("actPieSeries")->isChecked());
}

TEST_F(SettingsTest, ADamagedStoreGivesTheDefaults)
{
    {
        auto store = OpenSettingsStore();
        store->setValue("Script/Echo", "maybe");
        store->setValue("Preferences/Script/MaxRowCount", "lots");
        store->setValue("Preferences/Script/InvitationIndex", 7);
        store->setValue("MainForm/Splitter", "x");
        store->setValue("MainForm/Left", 90000);
        store->setValue("MainForm/Width", "wide");
        store->setValue("MainForm/WindowState", "wsSideways");
        store->sync();
        std::ofstream(store->fileName().toStdString(), std::ios::app) << "\n\x01garbage [[[ = \n=\n[";
    }
    ASSERT_TRUE(start({logonString()}));
    EXPECT_TRUE(dm->Options().Echo);
    EXPECT_EQ(dm->Options().MaxRowCount, 50000);
    EXPECT_EQ(dm->Options().Invitation, "SQL>");
    EXPECT_EQ(form->SplitterRatio, 0.4);
    EXPECT_EQ(form->pos(), QPoint(50, 50));
    EXPECT_FALSE(form->isMaximized());
}

TEST_F(SettingsTest, PreferencesApplyWritesThroughAndCancelKeepsIt)
{
    ASSERT_TRUE(start({logonString()}));
    {
        TPreferencesForm dialog(form.get());
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), "Настройки");
        EXPECT_EQ(dialog.size(), QSize(544, 300));
        EXPECT_EQ(dialog.Pages->currentIndex(), 0);
        EXPECT_FALSE(dialog.btnApply->isEnabled());
        EXPECT_TRUE(dialog.rbInvitation[0]->isChecked());
        EXPECT_FALSE(dialog.eInvitationCustom->isEnabled());
        dialog.rbInvitation[4]->click();
        EXPECT_TRUE(dialog.eInvitationCustom->isEnabled());
        dialog.eInvitationCustom->setText("ORCL");
        dialog.seMaxRowCount->setValue(20);
        EXPECT_TRUE(dialog.btnApply->isEnabled());
        dialog.btnApply->click();
        EXPECT_FALSE(dialog.btnApply->isEnabled());
        dialog.btnCancel->click();
    }
    EXPECT_EQ(dm->Options().Invitation, "ORCL>");
    EXPECT_EQ(dm->Options().MaxRowCount, 20);
    run("prompt taken");
    EXPECT_TRUE(output().endsWith("ORCL> prompt taken\ntaken\n")) << output().toStdString();
    auto store = OpenSettingsStore();
    EXPECT_EQ(store->value("Preferences/Script/InvitationIndex").toInt(), 4);
    EXPECT_EQ(store->value("Preferences/Script/InvitationCustom").toString(), "ORCL");
    EXPECT_EQ(store->value("Preferences/Script/MaxRowCount").toInt(), 20);
    EXPECT_EQ(store->value("Preferences/Application/RecentFilesCount").toInt(), 5);
    EXPECT_EQ(store->value("Preferences/Interface/ExtendedBorders").toString(), "0");
}

TEST_F(SettingsTest, PreferencesOkAppliesOnlyWhenSomethingChanged)
{
    ASSERT_TRUE(start({logonString()}));
    modal.expect("tvx::TPreferencesForm", [](QWidget* w) {
        auto* dialog = qobject_cast<TPreferencesForm*>(w);
        dialog->rbInvitation[3]->click();
        dialog->btnOK->click();
    });
    action("actPreferences")->trigger();
    EXPECT_EQ(Profile.InvitationIndex, 3);
    EXPECT_EQ(dm->Options().Invitation, "SCOTT@" + database_ + "(" + dm->GetSID() + ")>");
    EXPECT_FALSE(dm->GetSID().empty());
}

}  // namespace
}  // namespace tvx::testing
