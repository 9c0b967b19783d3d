// Logging on: the start-up dialog, the logon history and the connection box, the expired
// password, CONNECT and PASSWORD from a script.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>

#include "gui_fixture.h"
#include "test_files.h"
#include "data/change_password_form.h"
#include "data/database_logon_form.h"
#include "data/profile.h"
#include "data/vx_reg_utils.h"

namespace tvx::testing {
namespace {

class LogonTest : public GuiTest {};

QChar passwordCharacter(QLineEdit* edit)
{
    return QChar(edit->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, edit));
}

TEST_F(LogonTest, StartUpDialogShowsAWrongPasswordThenLogsOn)
{
    const QString db = QString::fromStdString(newSandbox("scott", "tiger"));
    modal.expect("tvx::TDatabaseLogonForm", logon("scott", "wrong", db));
    modal.expect("QMessageBox", [](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        EXPECT_EQ(box->windowTitle(), "Ошибка");
        EXPECT_TRUE(box->text().contains("ORA-01017")) << box->text().toStdString();
        box->button(QMessageBox::Ok)->click();
    });
    modal.expect("tvx::TDatabaseLogonForm", logon("scott", "tiger", db));
    ASSERT_TRUE(start({}));
    EXPECT_TRUE(dm->Session.connected());
    EXPECT_EQ(form->LogonBox()->currentText(), "SCOTT@" + db.toUpper());
    EXPECT_EQ(form->windowTitle(), "Tarvex for Oracle - Untitled.sql ");
    EXPECT_EQ(form->windowIconText(), "Tarvex for Oracle - Untitled.sql  - SCOTT@" + db.toUpper());
    // The banner names the database it is connected to.
    EXPECT_TRUE(output().startsWith("Подключение к: " + db + "\n")) << output().toStdString();
}

TEST_F(LogonTest, CancellingTheStartUpDialogEndsTheProgramWithoutSettings)
{
    modal.expect("tvx::TDatabaseLogonForm", [](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    EXPECT_FALSE(start({}));
    EXPECT_TRUE(OpenSettingsStore()->allKeys().isEmpty());
    form.reset();
}

TEST_F(LogonTest, LogonStringThatFailsOpensTheWindowWithoutSession)
{
    modal.expect("QMessageBox", press(QMessageBox::Ok));
    ASSERT_TRUE(start({"nobody/x@NO_SUCH_DATABASE"}));
    EXPECT_FALSE(dm->Session.connected());
    EXPECT_EQ(modal.seen.size(), 1u);
}

TEST_F(LogonTest, LogonStringsThatCannotBeUsedOpenTheWindowWithAMessage)
{
    for (const QString logon : {"", "/", "@", "@@@", "scott/tiger@", "scott/tiger@SANDBOX:no such/name",
                                 "\x01/\x02@\x03"}) {
        QString message;
        modal.expect("QMessageBox", [&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            message = box->windowTitle() + ": " + box->text();
            box->button(QMessageBox::Ok)->click();
        });
        ASSERT_TRUE(start({logon})) << logon.toStdString();
        EXPECT_TRUE(message.startsWith("Ошибка: ") && message.size() > 20) << logon.toStdString();
        EXPECT_FALSE(dm->Session.connected());
        run("prompt still here");
        EXPECT_TRUE(output().contains("still here\n")) << "the window works without a session";
        closeWindow();
        form.reset();
        dm.reset();
    }
}

TEST_F(LogonTest, DatabaseBoxOffersNetServiceNamesAndExistingSandboxes)
{
    const std::string db = newSandbox("scott", "tiger");
    ASSERT_TRUE(start({QString::fromStdString("scott/tiger@" + db)}));
    auto offered = [this] {
        QStringList items;
        modal.expect("tvx::TDatabaseLogonForm", [&](QWidget* w) {
            auto* logonForm = qobject_cast<TDatabaseLogonForm*>(w);
            for (int i = 0; i < logonForm->cmbDatabase->count(); ++i)
                items << logonForm->cmbDatabase->itemText(i);
            logonForm->reject();
        });
        action("actLogon")->trigger();
        return items;
    };
    const QStringList sandboxOnly = offered();
    EXPECT_TRUE(sandboxOnly.contains(QString::fromStdString(db))) << sandboxOnly.join(",").toStdString();
    EXPECT_TRUE(sandboxOnly.contains("SANDBOX"));

    TempDir admin;
    admin.file("tnsnames.ora", "orcl = (DESCRIPTION = (ADDRESS = (HOST = h)(PORT = 1521)))\nsales.world=(DESCRIPTION=)\n");
    setenv("TNS_ADMIN", admin.path().c_str(), 1);
    const QStringList withTns = offered();
    unsetenv("TNS_ADMIN");
    EXPECT_TRUE(withTns.contains("ORCL")) << withTns.join(",").toStdString();
    EXPECT_TRUE(withTns.contains("SALES.WORLD"));
    EXPECT_EQ(withTns.size(), sandboxOnly.size() + 2);
}

TEST_F(LogonTest, SwitchingConnectionAsksFirstAndKeepsOneItemPerConnection)
{
    const std::string db = newSandbox("scott", "tiger");
    runAs("scott/tiger@" + db, "CREATE USER adams IDENTIFIED BY wood");
    runAs("scott/tiger@" + db, "GRANT CREATE SESSION TO adams");
    ASSERT_TRUE(start({QString::fromStdString("scott/tiger@" + db)}));
    run("connect adams/wood@" + QString::fromStdString(db) + "\nconnect SCOTT/tiger@" + QString::fromStdString(db));
    ASSERT_EQ(form->LogonBox()->count(), 2);
    EXPECT_EQ(form->LogonBox()->currentText(), QString::fromStdString("SCOTT@" + db));

    modal.expect("QMessageBox", [db](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        EXPECT_EQ(box->windowTitle(), "Подключение");
        EXPECT_EQ(box->text(), QString("Подключиться как ADAMS@%1 ?").arg(QString::fromStdString(db)));
        box->button(QMessageBox::No)->click();
    });
    form->LogonBox()->setCurrentIndex(1 - form->LogonBox()->currentIndex());
    emit form->LogonBox()->activated(form->LogonBox()->currentIndex());
    EXPECT_EQ(dm->GetUserName(), "SCOTT");

    modal.expect("QMessageBox", press(QMessageBox::Yes));
    emit form->LogonBox()->activated(form->LogonBox()->currentIndex());
    QApplication::processEvents();
    EXPECT_EQ(dm->GetUserName(), "ADAMS");
    EXPECT_EQ(form->LogonBox()->count(), 2);
}

TEST_F(LogonTest, ExpiredPasswordIsChangedThroughTheDialog)
{
    const std::string db = newSandbox("scott", "tiger");
    runAs("scott/tiger@" + db, "CREATE USER blake IDENTIFIED BY old PASSWORD EXPIRE");
    runAs("scott/tiger@" + db, "GRANT CREATE SESSION TO blake");
    ASSERT_TRUE(start({QString::fromStdString("scott/tiger@" + db)}));
    modal.expect("tvx::TDatabaseLogonForm", logon("blake", "old", QString::fromStdString(db)));
    modal.expect("tvx::TChangePasswordForm", newPassword("new1", "other"));
    modal.expect("QMessageBox", [](QWidget* w) {
        EXPECT_EQ(qobject_cast<QMessageBox*>(w)->text(), "Введённые пароли не совпадают");
        qobject_cast<QMessageBox*>(w)->button(QMessageBox::Ok)->click();
    });
    modal.expect("tvx::TChangePasswordForm", newPassword("new1", "NEW1"));
    action("actLogon")->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(dm->Session.connected());
    EXPECT_EQ(dm->GetUserName(), "BLAKE");
    EXPECT_TRUE(output().contains("Ошибка:\nORA-28001: the password has expired\n")) << output().toStdString();
    EXPECT_TRUE(output().contains("Пароль изменён\n"));
    EXPECT_EQ(dm->Session.LogonPassword, "new1");
}

TEST_F(LogonTest, ConnectWithoutPasswordAsksThroughTheLogonDialog)
{
    const std::string db = newSandbox("scott", "tiger");
    ASSERT_TRUE(start({QString::fromStdString("scott/tiger@" + db)}));
    modal.expect("tvx::TDatabaseLogonForm", [&](QWidget* w) {
        auto* logonForm = qobject_cast<TDatabaseLogonForm*>(w);
        EXPECT_EQ(logonForm->eUserName->text(), "scott");  // CONNECT keeps the name as typed
        EXPECT_EQ(logonForm->ePassword->text(), "");
        EXPECT_EQ(passwordCharacter(logonForm->ePassword), '*');
        logonForm->ePassword->setText("tiger");
        logonForm->cmbDatabase->setEditText(QString::fromStdString(db));
        logonForm->btnOk->click();
    });
    run("connect scott\nselect 'after' from dual;");
    EXPECT_TRUE(output().contains("SQL> CONNECT SCOTT/*****@;\n")) << output().toStdString();
    EXPECT_TRUE(output().contains("Подключение\n"));
    EXPECT_TRUE(output().contains("after"));
}

TEST_F(LogonTest, PasswordCommandCancelledWritesThatNothingChanged)
{
    const std::string db = newSandbox("scott", "tiger");
    ASSERT_TRUE(start({QString::fromStdString("scott/tiger@" + db)}));
    modal.expect("tvx::TChangePasswordForm", [](QWidget* w) {
        auto* dialog = qobject_cast<TChangePasswordForm*>(w);
        EXPECT_EQ(passwordCharacter(dialog->eNewPassword), '*');
        EXPECT_EQ(passwordCharacter(dialog->eRepeatPassword), '*');
        dialog->reject();
    });
    run("password");
    EXPECT_TRUE(output().contains("Пароль не изменён.")) << output().toStdString();
}

}  // namespace
}  // namespace tvx::testing
