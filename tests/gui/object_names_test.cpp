// Table and column names in the command list, read from the session's dictionary in the
// background and kept until the next run.
#include <QTest>

#include "gui_fixture.h"
#include "shell/completion_popup.h"
#include "shell/editor_assist.h"
#include "shell/object_names.h"
#include "shell/script_editor.h"

namespace tvx::testing {
namespace {

class ObjectNamesTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        ASSERT_TRUE(start({QString::fromStdString("scott/tiger@" + newSandbox("scott", "tiger"))}));
        run("create table dept (deptno number, dname varchar2(20));\n"
            "create table emp (empno number, ename varchar2(20), deptno number);\n"
            "create view emp_names as select ename from emp;");
        editor = form->Editor();
        editor->setFocus();
    }
    // Types `text`, presses Ctrl+Space and waits for the list the names open.
    QStringList offered(const QString& text, const QString& tail = {})
    {
        editor->setText(text + tail);
        editor->SendScintilla(QsciScintilla::SCI_GOTOPOS, static_cast<unsigned long>(text.toUtf8().size()));
        QTest::keyClick(editor, Qt::Key_Space, Qt::ControlModifier);
        (void)QTest::qWaitFor([this] { return form->Assist()->IsOpen(); }, 10000);  // the checks below tell
        QStringList list;
        const auto* popup = form->Assist()->Popup();
        for (int i = 0; popup->isVisible() && i < popup->count(); ++i)
            list << popup->item(i)->toolTip();
        form->Assist()->Close();
        return list;
    }
    TScriptEditor* editor = nullptr;
};

TEST_F(ObjectNamesTest, TablesAfterFromAndColumnsAfterAnAlias)
{
    const QStringList objects = offered("select * from ");
    for (const char* name : {"dept", "emp", "emp_names"})
        EXPECT_TRUE(objects.contains(name)) << name << ": " << objects.join(",").toStdString();
    EXPECT_EQ(offered("select * from emp_"), QStringList{"emp_names"});
    EXPECT_TRUE(offered("desc d").contains("dept"));
    EXPECT_EQ(offered("select e.", " from emp e join dept d on d.deptno = e.deptno;"),
              (QStringList{"empno", "ename", "deptno"}));
    EXPECT_EQ(offered("select d.dn", " from emp e join dept d on d.deptno = e.deptno;"), QStringList{"dname"});
    // Elsewhere the command templates as before.
    EXPECT_TRUE(offered("sel").contains("SELECT * FROM таблица;"));
    // A run may change the schema: the names are read again.
    run("create table bonus (ename varchar2(20));");
    EXPECT_TRUE(offered("insert into ").contains("bonus"));
}

TEST_F(ObjectNamesTest, TheAliasNamesItsTable)
{
    struct Case { const char* statement; const char* alias; const char* table; };
    const Case cases[] = {{"select x from emp e where", "e", "EMP"},
                          {"select x from scott.emp AS e", "e", "EMP"},
                          {"update dept d set", "d", "DEPT"},
                          {"select x from emp", "emp", "EMP"},
                          {"select x from a, b bb", "bb", "B"}};
    for (const Case& c : cases)
        EXPECT_EQ(TableOfAlias(c.statement, c.alias), c.table) << c.statement;
}

}  // namespace
}  // namespace tvx::testing
