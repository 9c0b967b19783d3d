// The window's state across a restart, and the editor's share of the height as the window is
// maximised and restored.
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <cmath>

#include "gui_fixture.h"
#include "shell/script_editor.h"
#include "data/vx_reg_utils.h"

namespace tvx::testing {
namespace {

class WindowStateTest : public GuiTest {
protected:
    void store(const QString& state, const QString& splitter = "0.4")
    {
        auto settings = OpenSettingsStore();
        settings->clear();
        settings->setValue("MainForm/Left", 60);
        settings->setValue("MainForm/Top", 70);
        settings->setValue("MainForm/Width", 700);
        settings->setValue("MainForm/Height", 500);
        settings->setValue("MainForm/WindowState", state);
        settings->setValue("MainForm/Splitter", splitter);
        settings->sync();
    }
    bool startShown()
    {
        if (database_.empty())
            database_ = newSandbox("scott", "tiger");
        if (!start({QString::fromStdString("scott/tiger@" + database_)}))
            return false;
        form->hide();
        form->ShowInSavedState();
        QApplication::processEvents();
        return true;
    }
    // How far the editor is from its share of the height it shares with the pages.
    int offShare(double share) const
    {
        const int editor = form->Editor()->height(), pages = form->Pages()->height();
        return std::abs(editor - static_cast<int>(std::lrint(share * (editor + pages))));
    }
    std::string database_;
};

TEST_F(WindowStateTest, TheSavedStateIsRestoredAndTheNormalPlacementKept)
{
    const std::pair<const char*, Qt::WindowState> states[] = {
        {"wsMaximized", Qt::WindowMaximized},
        {"wsMinimized", Qt::WindowMinimized},
        {"wsNormal", Qt::WindowNoState},
    };
    for (const auto& [name, state] : states) {
        store(name);
        ASSERT_TRUE(startShown());
        EXPECT_EQ(form->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized), state) << name;
        closeWindow();
        auto settings = OpenSettingsStore();
        EXPECT_EQ(settings->value("MainForm/WindowState").toString(), name);
        EXPECT_EQ(settings->value("MainForm/Left").toInt(), 60) << name;
        EXPECT_EQ(settings->value("MainForm/Width").toInt(), 700) << name;
        EXPECT_EQ(settings->value("MainForm/Height").toInt(), 500) << name;
        form.reset();
        dm.reset();
    }
}

TEST_F(WindowStateTest, TheEditorKeepsItsShareWhenMaximisedAndRestored)
{
    store("wsNormal", "0.3");
    ASSERT_TRUE(startShown());
    EXPECT_LE(offShare(0.3), 1);
    const int normalHeight = form->Editor()->height();

    form->showMaximized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->height() > 500; }));
    QApplication::processEvents();
    EXPECT_GT(form->Editor()->height(), normalHeight);
    EXPECT_LE(offShare(0.3), 1);

    form->showNormal();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->height() == 500; }));
    QApplication::processEvents();
    EXPECT_EQ(form->Editor()->height(), normalHeight);
    EXPECT_LE(offShare(0.3), 1);
}

}  // namespace
}  // namespace tvx::testing
