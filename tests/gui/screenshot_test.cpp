// Pictures of the window and its dialogs for a person to look at: taken only when
// TVX_SHOT_DIR names a folder (run under Xvfb with QT_QPA_PLATFORM=xcb for real fonts).
#include <QApplication>
#include <QPixmap>
#include <QProcess>
#include <QTest>
#include <cstdlib>

#include "data/database_logon_form.h"
#include <QTabWidget>
#include "gui_fixture.h"
#include "shell/editor_assist.h"
#include "shell/help_viewer.h"
#include "shell/preferences_form.h"
#include "shell/script_editor.h"
#include "shell/window_services.h"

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
    // The whole screen as a person sees it (popups and dialogs in their places), where a
    // display and ImageMagick's import are there.
    void saveScreen(const char* name)
    {
        QTest::qWait(300);
        if (!qEnvironmentVariableIsEmpty("DISPLAY") && QApplication::platformName() == "xcb")
            QProcess::execute("import", {"-window", "root", dir_ + "/" + name + ".png"});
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

TEST_F(Screenshot, EditorListsHelpAndAbout)
{
    ASSERT_TRUE(start({QString::fromStdString("scott/tiger@" + newSandbox("scott", "tiger"))}));
    form->move(0, 0);
    form->resize(1000, 700);
    TScriptEditor* editor = form->Editor();
    editor->setText("-- отчёт по отделам\nselect deptno, dname from dept;\n\n");
    editor->SendScintilla(QsciScintilla::SCI_DOCUMENTEND);
    editor->setFocus();
    form->Assist()->Open(TEditorAssist::Commands);
    saveScreen("command-list");
    form->Assist()->Close();
    form->Assist()->Open(TEditorAssist::Constructs);
    saveScreen("constructs-list");
    form->Assist()->Close();

    THelpViewer* help = form->Services()->ShowHelp("Contents");
    help->move(60, 40);
    saveScreen("help-contents");
    help->ShowTopic("Manual_SqlPlus");
    saveScreen("help-manual");
    help->close();

    modal.expect("tvx::TAboutForm", [this](QWidget* w) {
        w->move(200, 150);
        saveScreen("about-box");
        static_cast<QDialog*>(w)->reject();
    });
    action("actAbout")->trigger();
}

}  // namespace
}  // namespace tvx::testing
