// The session from the window: logon warnings, the limit of attempts, a script's logon that
// ends without a connection, PASSWORD, and a connection the server drops during a run.
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "data/change_password_form.h"
#include "gui_fixture.h"

namespace tvx::testing {
namespace {

class SessionTest : public GuiTest {
protected:
    void startOnSandbox()
    {
        db_ = newSandbox("scott", "tiger");
        ASSERT_TRUE(start({QString::fromStdString("scott/tiger@" + db_)}));
    }
    QString db() const { return QString::fromStdString(db_); }
    std::string db_;
};

TEST_F(SessionTest, ALogonWarningShowsTheWarningBoxAndCountsAsConnected)
{
    startOnSandbox();
    const std::pair<int, const char*> warnings[] = {
        {28002, "the password will expire within 7 days"},
        {28011, "the account will expire soon; change your password now"},
    };
    for (const auto& [code, text] : warnings) {
        auto server = fakeServer("WARN" + std::to_string(code));
        server->warnOnLogon(oracle::OracleError::ora(code, text));
        const QString expected = QString("ORA-%1: %2").arg(code).arg(text);
        modal.expect("tvx::TDatabaseLogonForm", logon("adams", "wood", QString("WARN%1").arg(code)));
        modal.expect("QMessageBox", [expected](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            EXPECT_EQ(box->windowTitle(), "Внимание");
            EXPECT_EQ(box->icon(), QMessageBox::Warning);
            EXPECT_TRUE(box->text().contains(expected)) << box->text().toStdString();
            box->button(QMessageBox::Ok)->click();
        });
        action("actLogon")->trigger();
        EXPECT_TRUE(modal.done()) << code;
        EXPECT_TRUE(dm->Session.connected()) << code;
        EXPECT_EQ(dm->GetUserName(), "ADAMS");
    }
}

TEST_F(SessionTest, SixFailedAttemptsEndTheLogonDialog)
{
    startOnSandbox();
    for (int i = 0; i < 6; ++i)
        modal.expect("tvx::TDatabaseLogonForm", logon("scott", "wrong", db()));
    // A seventh showing would be answered here, and fail the test.
    modal.expect("tvx::TDatabaseLogonForm", [](QWidget* w) {
        ADD_FAILURE() << "the logon dialog was shown a seventh time";
        static_cast<QDialog*>(w)->reject();
    });
    action("actLogon")->trigger();
    EXPECT_EQ(modal.seen.size(), 6u);
    modal.dropRemaining();
    EXPECT_FALSE(dm->Session.connected());
    EXPECT_EQ(output().count("Ошибка:\nORA-01017"), 6) << output().toStdString();
}

TEST_F(SessionTest, AScriptLogonThatEndsWithoutSessionSaysSo)
{
    startOnSandbox();
    modal.expect("tvx::TDatabaseLogonForm", logon("scott", "wrong", db()));
    modal.expect("tvx::TDatabaseLogonForm", cancel());
    run("connect scott");
    EXPECT_TRUE(output().contains("Ошибка:\nORA-01017")) << output().toStdString();
    EXPECT_TRUE(output().contains("Ошибка соединения\n"));
    EXPECT_FALSE(dm->Session.connected());
}

TEST_F(SessionTest, PasswordCommandChangesThePassword)
{
    startOnSandbox();
    modal.expect("tvx::TChangePasswordForm", newPassword("lion", "LION"));
    run("password scott");
    EXPECT_TRUE(output().contains("Пароль изменён.\n")) << output().toStdString();
    EXPECT_NO_THROW(runAs("scott/lion@" + db_, "SELECT 1 FROM dual"));
}

TEST_F(SessionTest, AConnectionLostDuringARunIsOfferedAgain)
{
    for (const bool again : {true, false}) {
        auto server = fakeServer("LOST");
        server->addUser("scott", "tiger");
        server->on("select 1 from dual").returns({{"1", oracle::DataKind::Number}}, {{"1"}});
        ASSERT_TRUE(start({"scott/tiger@LOST"}));
        run("select 1 from dual;");
        EXPECT_TRUE(dm->Session.connected());

        server->disconnectAll();
        modal.expect("QMessageBox", [again](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            EXPECT_EQ(box->windowTitle(), "Подключение");
            EXPECT_TRUE(box->text().startsWith("Соединение с сервером потеряно.")) << box->text().toStdString();
            box->button(again ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        run("select 1 from dual;");
        EXPECT_TRUE(output().contains("ORA-03113")) << output().toStdString();
        EXPECT_TRUE(modal.done());
        EXPECT_EQ(dm->Session.connected(), again);
        closeWindow();
        form.reset();
        dm.reset();
    }
}

TEST_F(SessionTest, DisconnectInAScriptIsNotALostConnection)
{
    startOnSandbox();
    modal.expect("QMessageBox", [](QWidget* w) {
        ADD_FAILURE() << "a logon was offered after DISCONNECT";
        qobject_cast<QMessageBox*>(w)->button(QMessageBox::No)->click();
    });
    run("disconnect");
    modal.dropRemaining();
    EXPECT_FALSE(dm->Session.connected());
    EXPECT_TRUE(modal.seen.empty());
}

}  // namespace
}  // namespace tvx::testing
