// The table and graph views over a sandbox database: a logged-on window with helpers to reach
// the grid, the chart and the data module's last result.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QAction>
#include <QTest>
#include <QMessageBox>
#include <QTabWidget>

#include "data/table_result.h"
#include "gui_fixture.h"
#include "shell/result_chart.h"
#include "shell/result_grid.h"
#include "shell/result_grid_model.h"
#include "shell/result_views.h"

namespace tvx::testing {

class ResultViewTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        ASSERT_TRUE(start({QString::fromStdString("scott/tiger@" + newSandbox("scott", "tiger"))}));
        action("actTiming")->trigger();  // elapsed times differ from run to run
    }
    TResultViews* views() const { return form->Results(); }
    TResultGrid* grid() const { return views()->Grid(); }
    TResultChart* chart() const { return views()->Chart(); }
    const TTableResult* result() const { return dm->odsTable.get(); }
    void setMaxRows(int rows)
    {
        dm->ChangeOptions([rows](ScriptOptions& o) { o.MaxRowCount = rows; });
    }
    void tableMode(bool on)
    {
        if (action("actTableMode")->isChecked() != on)
            action("actTableMode")->trigger();
    }
    void graphMode(bool on)
    {
        if (action("actGraphMode")->isChecked() != on)
            action("actGraphMode")->trigger();
    }
    QWidget* currentPage() const { return form->Pages()->currentWidget(); }
    QString cell(int row, int column) const
    {
        return grid()->model()->data(grid()->model()->index(row, column)).toString();
    }
    // Expects the next modal box to be a message box with this caption and text, and closes it.
    void expectBox(const QString& caption, const QString& text)
    {
        modal.expect("QMessageBox", [caption, text](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_TRUE(box);
            EXPECT_EQ(box->windowTitle(), caption);
            EXPECT_EQ(box->text(), text);
            box->button(QMessageBox::Ok)->click();
        });
    }
    void waitForBoxes()
    {
        EXPECT_TRUE(QTest::qWaitFor([this] { return modal.done() && !QApplication::activeModalWidget(); }, 10000));
    }
};

}  // namespace tvx::testing
