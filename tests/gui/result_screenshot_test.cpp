// Pictures of the result views for a person to look at: taken only when TVX_SHOT_DIR names a
// folder (run under Xvfb with QT_QPA_PLATFORM=xcb for real fonts). With TVX_SHOT_SCREEN set the
// whole screen is taken as well (ImageMagick's import), dialogs and all.
#include <QPixmap>
#include <QProcess>
#include <QTest>
#include <cstdlib>

#include "data/cell_form.h"
#include "result_test_support.h"
#include "shell/script_editor.h"

namespace tvx::testing {
namespace {

class ResultScreenshot : public ResultViewTest {
protected:
    void SetUp() override
    {
        const char* dir = std::getenv("TVX_SHOT_DIR");
        if (!dir || !*dir)
            GTEST_SKIP() << "TVX_SHOT_DIR is not set";
        dir_ = dir;
        ResultViewTest::SetUp();
        form->resize(1000, 720);
    }
    void save(QWidget* widget, const char* name)
    {
        QTest::qWait(400);
        EXPECT_TRUE(widget->grab().save(dir_ + "/" + name + ".png"));
        if (std::getenv("TVX_SHOT_SCREEN"))
            QProcess::execute("import", {"-window", "root", dir_ + "/" + name + "-screen.png"});
    }
    // The viewer of the first row's cell in `column`, taken as `name`.
    void viewCell(int column, const char* name)
    {
        modal.expect("tvx::TCellForm", [this, name](QWidget* w) {
            save(w, name);
            static_cast<QDialog*>(w)->reject();
        });
        grid()->setCurrentIndex(grid()->model()->index(0, column));
        form->UpdateActions();
        action("actCell")->trigger();
    }
    QString dir_;
};

TEST_F(ResultScreenshot, GridChartsHexViewAndPlan)
{
    run("create table emp (empno number(4), ename varchar2(20), job varchar2(20), hired date, sal number(7,2), "
        "dept varchar2(20), photo blob);\n"
        "insert into emp values (7369, 'Смирнов', 'Инженер', to_date('17.12.1980','DD.MM.YYYY'), 800, 'Исследования', "
        "hextoraw('89504E470D0A1A0A0000000D49484452000000100000001008060000001FF3FF61'));\n"
        "insert into emp values (7499, 'Кузнецова', 'Продавец', to_date('20.02.1981','DD.MM.YYYY'), 1600, 'Продажи', null);\n"
        "insert into emp values (7521, 'Попов', 'Продавец', to_date('22.02.1981','DD.MM.YYYY'), 1250, 'Продажи', null);\n"
        "insert into emp values (7566, 'Васильев', 'Руководитель', to_date('02.04.1981','DD.MM.YYYY'), 2975, 'Исследования', null);\n"
        "insert into emp values (7698, 'Петрова', 'Руководитель', to_date('01.05.1981','DD.MM.YYYY'), 2850, 'Продажи', null);\n");
    form->show();
    tableMode(true);
    run("select empno, ename, job, hired, sal, dept from emp order by empno;");
    save(form.get(), "grid-cyrillic");

    graphMode(true);
    run("select hired, sal, empno / 5 part from emp order by hired;");
    save(form.get(), "chart-line");
    action("actBarSeries")->trigger();
    save(form.get(), "chart-bar");
    action("actPieSeries")->trigger();
    run("select ename, sal from emp order by empno;");
    save(form.get(), "chart-pie");

    graphMode(false);
    run("select ename, photo from emp where photo is not null;");
    viewCell(1, "cell-hex");

    // A text value whole in the viewer, and the red count line of a fetch the row limit stopped.
    run("select ename || ' — ' || job || chr(10) || dept note from emp where empno = 7566;");
    viewCell(0, "cell-text");
    setMaxRows(3);
    run("select ename from emp order by empno;");
    form->Pages()->setCurrentIndex(0);
    save(form.get(), "output-row-limit");

    action("actPlan")->trigger();
    form->Pages()->setCurrentIndex(4);
    form->Editor()->setText("select e.ename, e.sal\n  from emp e\n where e.sal > 1000\n order by e.sal desc;");
    action("actRefreshPlan")->trigger();
    save(form.get(), "plan-page");
}

}  // namespace
}  // namespace tvx::testing
