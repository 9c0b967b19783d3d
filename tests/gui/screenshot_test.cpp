// Pictures of the window and its dialogs for a person to look at: taken only when
// TVX_SHOT_DIR names a folder (run under Xvfb with QT_QPA_PLATFORM=xcb for real fonts).
#include <QApplication>
#include <QPixmap>
#include <QTest>
#include <cstdlib>

#include "data/database_logon_form.h"
#include <QTabWidget>
#include "gui_fixture.h"
#include "shell/preferences_form.h"

namespace tvx::testing {
namespace {

class Screenshot : public GuiTest {
protected:
    void SetUp() override
    {
        const char* dir = std::getenv("TVX_SHOT_DIR");
        if (!dir || !*dir)
            GTEST_SKIP() << "TVX_SHOT_DIR is not set";
        dir_ = dir;
        GuiTest::SetUp();
    }
    void save(QWidget* widget, const char* name)
    {
        QTest::qWait(300);
        EXPECT_TRUE(widget->grab().save(dir_ + "/" + name + ".png"));
    }
    QString dir_;
};

TEST_F(Screenshot, WindowAfterARunAndItsDialogs)
{
    const std::string db = newSandbox("scott", "tiger");
    ASSERT_TRUE(start({QString::fromStdString("scott/tiger@" + db)}));
    run("-- служащие и отделы\n"
        "create table dept (deptno number(2) primary key, dname varchar2(14), loc varchar2(13));\n"
        "insert into dept values (10, 'БУХГАЛТЕРИЯ', 'МОСКВА');\n"
        "insert into dept values (20, 'RESEARCH', 'DALLAS');\n"
        "select deptno, dname, loc from dept order by deptno;\n"
        "select * from no_such_table;\n"
        "prompt Готово: 'строка'\n");
    save(form.get(), "main-window");

    modal.expect("tvx::TDatabaseLogonForm", [this](QWidget* w) {
        save(w, "logon-dialog");
        static_cast<QDialog*>(w)->reject();
    });
    action("actLogon")->trigger();

    modal.expect("tvx::TChangePasswordForm", [this](QWidget* w) {
        save(w, "change-password");
        static_cast<QDialog*>(w)->reject();
    });
    run("password scott");

    modal.expect("tvx::THistoryForm", [this](QWidget* w) {
        save(w, "history-dialog");
        static_cast<QDialog*>(w)->reject();
    });
    form->UpdateActions();
    action("actHistoryCommand")->trigger();

    TPreferencesForm preferences(form.get());
    preferences.show();
    const char* tabs[] = {"preferences-application", "preferences-interface", "preferences-output"};
    for (int i = 0; i < 3; ++i) {
        preferences.Pages->setCurrentIndex(i);
        save(&preferences, tabs[i]);
    }
}

}  // namespace
}  // namespace tvx::testing
