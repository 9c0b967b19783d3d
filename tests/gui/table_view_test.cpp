// Table mode: SELECTs of a run go to the grid instead of the output, on the engine's thread,
// stopping at the row limit; the SET options of the views from scripts.
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMimeData>
#include <QTest>

#include "result_test_support.h"
#include "shell/output_pane.h"
#include "shell/script_editor.h"
#include "text/output_document.h"

namespace tvx::testing {
namespace {

class TableViewTest : public ResultViewTest {
protected:
    // The colour of the output's last line that starts with `start`; -1 when there is none.
    int lineColour(const QString& start) const
    {
        const TOutputPane* pane = form->Output();
        for (int line = pane->lineCount() - 1; line >= 0; --line)
            if (const auto pieces = pane->Pieces(line); !pieces.empty() && pieces[0].text.startsWith(start))
                return pieces[0].color;
        return -1;
    }
};

struct LimitCase {
    int rows;
    int limit;
    int shown;
    bool cut;
};

TEST_F(TableViewTest, FetchStopsAtTheRowLimitAndSaysSo)
{
    const LimitCase cases[] = {{250, 100, 100, true}, {100, 100, 100, true}, {3, 50000, 3, false}};
    tableMode(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        setMaxRows(c.limit);
        action("actClearOutput")->trigger();
        run(QString("select level n, 'строка ' || level s from dual connect by level <= %1;").arg(c.rows));
        ASSERT_TRUE(result());
        EXPECT_EQ(grid()->model()->rowCount(), c.shown);
        EXPECT_EQ(cell(c.shown - 1, 1), QString("строка %1").arg(c.shown));
        EXPECT_TRUE(output().contains(QString("Выбрано: %1 ").arg(c.shown))) << output().toStdString();
        EXPECT_EQ(output().contains("Выведено: "), c.cut) << output().toStdString();
        // Rows left unfetched are a warning: the count line of the limit is red, the other is not.
        EXPECT_EQ(lineColour("Выведено: "), c.cut ? clRed : -1);
        EXPECT_EQ(lineColour("Выбрано: "), clNavy);
        EXPECT_FALSE(output().contains("строка 1")) << "rows are not printed as text";
        EXPECT_EQ(currentPage()->objectName(), "tsTable");
        EXPECT_TRUE(action("actFileExport")->isEnabled());
    }
}

TEST_F(TableViewTest, SubstitutionAndBindVariablesApplyAsInTextMode)
{
    tableMode(true);
    run("define nm = 'Иван'\nvariable b number\nexec :b := 42\nselect &nm name, :b b from dual;");
    ASSERT_TRUE(result());
    ASSERT_EQ(grid()->model()->rowCount(), 1);
    EXPECT_EQ(cell(0, 0), "Иван");
    EXPECT_EQ(cell(0, 1), "42");
}

TEST_F(TableViewTest, AQueryErrorGivesTheLocatedReportAndNoRows)
{
    tableMode(true);
    run("select 1 n from dual;");
    ASSERT_EQ(grid()->model()->rowCount(), 1);
    modal.expect("QMessageBox", [](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        EXPECT_EQ(box->windowTitle(), "Ошибка");
        EXPECT_TRUE(box->text().startsWith("ORA-00942")) << box->text().toStdString();
        box->button(QMessageBox::Ok)->click();
    });
    run("select *\n  from no_such_table;");
    waitForBoxes();
    EXPECT_EQ(result(), nullptr);
    EXPECT_EQ(grid()->model()->rowCount(), 0);
    EXPECT_TRUE(output().contains("Ошибка в строке 2:")) << output().toStdString();
}

TEST_F(TableViewTest, StopCancelsTheQueryWithoutAMessageBox)
{
    tableMode(true);
    form->Editor()->setText("select count(*) from dual connect by level <= 100000000;\nprompt after");
    form->UpdateActions();
    action("actRun")->trigger();
    QTest::qWait(300);
    EXPECT_TRUE(form->Running());
    action("actStop")->trigger();
    waitIdle();
    QTest::qWait(100);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no message box for a user's cancel";
    EXPECT_TRUE(output().contains("ORA-01013")) << output().toStdString();
    EXPECT_FALSE(output().contains("after\n"));
    EXPECT_EQ(result(), nullptr);
}

TEST_F(TableViewTest, NullsOfEveryKindAndAnEmptyResult)
{
    tableMode(true);
    run("create table k (n number, d date, s varchar2(10), c clob, b blob, r raw(4));\n"
        "insert into k values (null, null, null, null, null, null);\n"
        "select * from k;");
    ASSERT_TRUE(result());
    ASSERT_EQ(grid()->model()->rowCount(), 1);
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(cell(0, c), "") << c;
    run("select * from k where 1 = 0;");
    ASSERT_TRUE(result());
    EXPECT_EQ(grid()->model()->rowCount(), 0);
    EXPECT_EQ(grid()->model()->columnCount(), 6);
    EXPECT_TRUE(output().contains("Выбрано: 0 строк")) << output().toStdString();
}

TEST_F(TableViewTest, ColumnWidthsFollowTheLongestValueAndTheTitle)
{
    tableMode(true);
    run("select rpad('x', 40, 'x') wide, 'a' a_rather_long_column_title, rpad('y', 200, 'y') huge from dual;");
    ASSERT_TRUE(result());
    const QFontMetrics metrics(grid()->font());
    const int margin = TResultGrid::kCellMargin;
    EXPECT_EQ(grid()->columnWidth(0), std::min(300, metrics.horizontalAdvance(QString(40, 'A'))) + margin);
    EXPECT_EQ(grid()->columnWidth(1), metrics.horizontalAdvance("A_RATHER_LONG_COLUMN_TITLE   ") + margin);
    EXPECT_EQ(grid()->columnWidth(2), 300 + margin);
}

TEST_F(TableViewTest, CopyAndTheDraggedTitleCarryTheData)
{
    tableMode(true);
    run("select 1 id, 'Москва' city from dual union all select 2, 'Тверь' from dual;");
    ASSERT_EQ(grid()->model()->rowCount(), 2);
    grid()->setFocus();
    grid()->selectAll();
    form->UpdateActions();
    EXPECT_TRUE(action("actEditCopy")->isEnabled());
    action("actEditCopy")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "1\tМосква\n2\tТверь\n");
    std::unique_ptr<QMimeData> mime(grid()->FieldMimeData(1));
    EXPECT_EQ(mime->text(), "CITY");
    EXPECT_EQ(mime->data(kFieldNameMime), QByteArray("CITY"));
    EXPECT_TRUE(grid()->horizontalHeader()->sectionsMovable());
}

TEST_F(TableViewTest, SetTableGraphAndSeriesFromAScript)
{
    run("set table on\nset graph on\nset series bar\n");
    EXPECT_TRUE(action("actTableMode")->isChecked());
    EXPECT_TRUE(action("actGraphMode")->isChecked());
    EXPECT_TRUE(action("actBarSeries")->isChecked());
    run("set graph off\nset table yes\nset series round\nset graph maybe\nset echo off\nselect 5 five from dual;");
    EXPECT_FALSE(action("actGraphMode")->isChecked());
    EXPECT_TRUE(action("actTableMode")->isChecked());
    EXPECT_EQ(currentPage()->objectName(), "tsTable");
    EXPECT_TRUE(output().contains("TABLE должно быть установлено в ON или OFF\n")) << output().toStdString();
    EXPECT_TRUE(output().contains("GRAPH должно быть установлено в ON или OFF\n"));
    EXPECT_TRUE(output().contains("SERIES должно быть установлено в LINE, PIE или BAR\n"));
    EXPECT_FALSE(action("actEcho")->isChecked()) << "SET ECHO still reaches the engine";
    ASSERT_TRUE(result());
    EXPECT_EQ(cell(0, 0), "5");
    run("set table off\nselect 6 six from dual;");
    EXPECT_FALSE(action("actTableMode")->isChecked());
    EXPECT_EQ(currentPage()->objectName(), "tsOutput");
    EXPECT_TRUE(output().contains("SIX")) << "printed as text again";
}

TEST_F(TableViewTest, ARunClosesTheResult)
{
    tableMode(true);
    run("select 1 n from dual;");
    ASSERT_TRUE(result());
    tableMode(false);
    run("prompt x");
    EXPECT_EQ(result(), nullptr);
    EXPECT_EQ(grid()->model()->rowCount(), 0);
    EXPECT_FALSE(action("actFileExport")->isEnabled());
    EXPECT_FALSE(action("actCell")->isEnabled());
}

}  // namespace
}  // namespace tvx::testing
