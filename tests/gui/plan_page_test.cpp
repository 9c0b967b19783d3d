// The Plan page: the plan of the last SELECT in the editor, by the server's release.
#include <QAbstractButton>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

#include "gui_fixture.h"
#include "oracle/drivers/fake/fake_server.h"
#include "shell/plan_page.h"
#include "shell/script_editor.h"

namespace tvx::testing {
namespace {

class PlanPageTest : public GuiTest {
protected:
    QString plan() const { return form->PlanPane()->toPlainText(); }
    void refresh(const QString& text)
    {
        form->Editor()->setText(text);
        action("actRefreshPlan")->trigger();
    }
};

TEST_F(PlanPageTest, TheSandboxExplainsTheLastSelect)
{
    ASSERT_TRUE(start({QString::fromStdString("scott/tiger@" + newSandbox("scott", "tiger"))}));
    run("create table t (id number primary key, name varchar2(10));");
    action("actPlan")->trigger();
    EXPECT_TRUE(form->Pages()->isTabVisible(4));
    refresh("select * from t;\nupdate t set name = 'x';\nselect name\n  from t where id = 1;\n");
    const QStringList lines = plan().split('\n');
    ASSERT_GE(lines.size(), 4) << plan().toStdString();
    EXPECT_EQ(lines[0], "select name");
    EXPECT_EQ(lines[1], "  from t where id = 1");
    EXPECT_EQ(lines[2], "");
    EXPECT_TRUE(plan().contains("Plan hash value") || plan().contains("TABLE ACCESS") || plan().contains("SELECT STATEMENT"))
        << plan().toStdString();

    QTemporaryDir dir;
    form->Plan()->SaveTo(dir.filePath("Plan.txt"));
    QFile saved(dir.filePath("Plan.txt"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().startsWith("select name\r\n  from t where id = 1\r\n\r\n"));
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("plan.pdf"));
    form->Plan()->PrintTo(printer);
    QFile pdf(dir.filePath("plan.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.readAll().contains("План запроса") || pdf.size() > 1000);

    refresh("update t set name = 'y';");
    EXPECT_EQ(plan(), "") << "no SELECT: an empty pane";
}

TEST_F(PlanPageTest, AServerBeforeRelease10ReadsThePlanTable)
{
    auto server = fakeServer("OLD92");
    server->setBanner("Oracle9i Enterprise Edition Release 9.2.0.8.0 - Production");
    server->setAuditSessionId("4711");
    server->onAny().completes(0, 0);
    ASSERT_TRUE(start({"scott/tiger@OLD92"}));
    server->on("DELETE FROM plan_table WHERE statement_id = :1").completes(7, 3);
    server->onPattern("EXPLAIN PLAN SET statement_id = '4711' FOR select \\* from emp").completes(0, 0);
    server->onPattern("[\\s\\S]*FROM plan_table[\\s\\S]*CONNECT BY PRIOR id = parent_id AND statement_id = :1[\\s\\S]*")
        .returns({{"PLAN", oracle::DataKind::String}},
                 {{"0    SELECT STATEMENT Optimizer=CHOOSE"}, {"1  0    TABLE ACCESS (FULL) OF EMP (TABLE)"}});
    server->clearCalls();
    refresh("select * from emp");
    EXPECT_EQ(plan(), "select * from emp\n\n0    SELECT STATEMENT Optimizer=CHOOSE\n1  0    TABLE ACCESS (FULL) OF EMP (TABLE)");
    const auto executed = server->calls("execute");
    ASSERT_EQ(executed.size(), 3u);
    EXPECT_EQ(executed[0].binds.at(0).value.asText(), "4711");
    EXPECT_EQ(executed[1].sql, "EXPLAIN PLAN SET statement_id = '4711' FOR select * from emp");
    EXPECT_TRUE(executed[2].sql.starts_with("          SELECT id || '  ' || parent_id || '  ' ||\r\n"));
}

TEST_F(PlanPageTest, AnErrorKeepsTheStatementTextAndSubstitutionIsNotApplied)
{
    ASSERT_TRUE(start({QString::fromStdString("scott/tiger@" + newSandbox("scott", "tiger"))}));
    for (const char* statement : {"select * from no_such_table", "select &col from dual"}) {
        modal.expect("QMessageBox", [](QWidget* w) {
            EXPECT_EQ(w->windowTitle(), "Ошибка");
            static_cast<QMessageBox*>(w)->button(QMessageBox::Ok)->click();
        });
        run(QString("define col = dummy"));
        refresh(statement);
        EXPECT_TRUE(modal.done());
        EXPECT_EQ(plan(), QString(statement) + "\n");
    }
}

}  // namespace
}  // namespace tvx::testing
