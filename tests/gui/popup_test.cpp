// The pop-up menus: their entries, where they open, and the edit actions' update rules, which
// follow the control that has the keyboard focus.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>

#include "gui_fixture.h"
#include "shell/output_pane.h"
#include "shell/script_editor.h"

namespace tvx::testing {
namespace {

class PopupTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        ASSERT_TRUE(start({QString::fromStdString("scott/tiger@" + newSandbox("scott", "tiger"))}));
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    QMenu* menu(const char* name) const { return form->findChild<QMenu*>(name); }
    // The entries of a menu by object name, "-" for a separator.
    static QStringList entries(QMenu* menu)
    {
        QStringList names;
        for (QAction* a : menu->actions())
            names << (a->isSeparator() ? QString("-") : a->objectName());
        return names;
    }
    std::vector<bool> editEnabled()
    {
        form->UpdateActions();
        std::vector<bool> enabled;
        for (const char* name : {"actEditCut", "actEditCopy", "actEditPaste", "actEditSelectAll"})
            enabled.push_back(action(name)->isEnabled());
        return enabled;
    }
    void openPopupOn(QAbstractScrollArea* area)
    {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20), area->viewport()->mapToGlobal(QPoint(20, 20)));
        QApplication::sendEvent(area->viewport(), &event);
    }
};

TEST_F(PopupTest, MenusHoldTheirActions)
{
    ASSERT_TRUE(menu("pmEdit") && menu("pmTable") && menu("pmGraph"));
    EXPECT_EQ(entries(menu("pmEdit")), QStringList({"actEditCut", "actEditCopy", "actEditPaste", "actEditSelectAll"}));
    EXPECT_EQ(entries(menu("pmTable")), QStringList({"actEditCopy", "-", "actCell"}));
    EXPECT_EQ(entries(menu("pmGraph")),
              QStringList({"actLineSeries", "actPieSeries", "actBarSeries", "-", "actGraphCopy"}));
    const std::tuple<const char*, const char*, const char*> captions[] = {
        {"actEditCut", "Вырезать", "Ctrl+X"},
        {"actEditCopy", "Копировать", "Ctrl+C"},
        {"actEditPaste", "Вставить", "Ctrl+V"},
        {"actEditSelectAll", "Выделить всё", "Ctrl+A"},
    };
    for (const auto& [name, caption, shortcut] : captions) {
        EXPECT_EQ(action(name)->text(), QString::fromUtf8(caption));
        EXPECT_EQ(action(name)->shortcut(), QKeySequence(shortcut));
    }
    form->UpdateActions();
    EXPECT_FALSE(action("actCell")->isEnabled()) << "no table-mode result is open";
    for (const char* name : {"actLineSeries", "actPieSeries", "actBarSeries", "actGraphCopy"})
        EXPECT_TRUE(action(name)->isEnabled()) << name;
}

TEST_F(PopupTest, EditMenuOpensOnEachPaneAndActsOnIt)
{
    QAbstractScrollArea* panes[] = {form->Editor(), form->Output(), form->PlanPane()};
    for (QAbstractScrollArea* pane : panes) {
        openPopupOn(pane);
        EXPECT_TRUE(menu("pmEdit")->isVisible()) << pane->objectName().toStdString();
        EXPECT_EQ(QApplication::focusWidget(), pane) << pane->objectName().toStdString();
        menu("pmEdit")->hide();
    }
}

TEST_F(PopupTest, EditActionsFollowTheFocusedControl)
{
    QApplication::clipboard()->setText("from the clipboard");
    form->Editor()->setText("select 1 from dual;");
    form->Editor()->setFocus();
    // Cut, Copy, Paste, Select all
    EXPECT_EQ(editEnabled(), (std::vector<bool>{false, false, true, true})) << "no selection";
    form->Editor()->selectAll();
    EXPECT_EQ(editEnabled(), (std::vector<bool>{true, true, true, true})) << "a selection";
    action("actEditCopy")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "select 1 from dual;");

    run("prompt Привет");
    form->Output()->setFocus();
    EXPECT_EQ(editEnabled(), (std::vector<bool>{false, false, false, true})) << "the read-only pane";
    action("actEditSelectAll")->trigger();
    EXPECT_EQ(editEnabled(), (std::vector<bool>{false, true, false, true}));
    action("actEditCopy")->trigger();
    EXPECT_TRUE(QApplication::clipboard()->text().contains("Привет"));

    form->Output()->clear();
    EXPECT_EQ(editEnabled(), (std::vector<bool>{false, false, false, false})) << "an empty pane";
}

}  // namespace
}  // namespace tvx::testing
