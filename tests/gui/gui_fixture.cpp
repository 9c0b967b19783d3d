#include "gui_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <atomic>

#include "data/change_password_form.h"
#include "data/database_logon_form.h"
#include "shell/output_pane.h"
#include "data/profile.h"
#include "shell/script_editor.h"
#include "shell/script_files.h"
#include "oracle/driver_registry.h"
#include "data/vx_reg_utils.h"

namespace tvx::testing {

ModalScript::ModalScript()
{
    timer_.setInterval(20);
    connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
    timer_.start();
}

void ModalScript::expect(const char* className, Step step)
{
    steps_.emplace_back(className, std::move(step));
}

void ModalScript::tick()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || steps_.empty() || !modal->isVisible())
        return;
    if (modal == answered_)
        return;  // still closing after the last answer
    if (!modal->inherits(steps_.front().first.c_str()))
        return;
    auto step = std::move(steps_.front().second);
    seen.push_back(steps_.front().first);
    steps_.erase(steps_.begin());
    answered_ = modal;
    // Once it has closed it may be shown again (the logon dialog repeats) and answered anew.
    QTimer::singleShot(0, modal, [this, modal, step] {
        step(modal);
        QTimer::singleShot(50, this, [this] { answered_ = nullptr; });
    });
}

void GuiTest::SetUp()
{
    OpenSettingsStore()->clear();
    Profile = TProfile();
}

void GuiTest::TearDown()
{
    if (form)
        closeWindow();
    form.reset();
    dm.reset();
    for (const auto& server : fakes_)
        oracle::DriverRegistry::instance().remove(server);
    EXPECT_TRUE(modal.done()) << "a dialog the test expected was not shown";
}

std::string GuiTest::newSandbox(const std::string& user, const std::string& password)
{
    static std::atomic<int> counter{0};
    std::string database = "SANDBOX:GUI" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    oracle::Session session;
    session.LogonUsername = user;
    session.LogonPassword = password;
    session.LogonDatabase = database;
    session.logOn();
    session.logOff();
    return database;
}

std::shared_ptr<oracle::fake::FakeServer> GuiTest::fakeServer(const std::string& name)
{
    auto server = std::make_shared<oracle::fake::FakeServer>(name);
    oracle::DriverRegistry::instance().add(server);
    fakes_.push_back(server);
    return server;
}

void GuiTest::runAs(const std::string& logon, const std::string& sql)
{
    oracle::Session session;
    session.LogonUsername = logon;
    session.logOn();
    oracle::Query query(&session);
    query.setSQL(sql);
    query.execute();
    session.logOff();
}

bool GuiTest::start(const QStringList& arguments)
{
    dm = std::make_unique<TMainDM>();
    form = std::make_unique<TMainForm>(*dm);
    // Unsaved text is dropped without a question and no crash copy is offered, unless a test
    // says otherwise.
    form->Files()->AskSave = [](const QString&) { return TScriptFiles::Discard; };
    form->Files()->AskRestore = [] { return false; };
    bool ok = form->Start(arguments);
    if (ok)
        form->show();
    QApplication::processEvents();
    if (ok)
        form->UpdateActions();  // as the next idle moment would
    return ok;
}

void GuiTest::closeWindow()
{
    form->close();
    QApplication::processEvents();
}

void GuiTest::run(const QString& text)
{
    form->Editor()->setText(text);
    form->UpdateActions();
    action("actRun")->trigger();
    waitIdle();
}

void GuiTest::waitIdle()
{
    EXPECT_TRUE(QTest::qWaitFor([this] { return !form->Running(); }, 30000));
    QApplication::processEvents();
    form->UpdateActions();
}

QString GuiTest::output() const
{
    return form->Output()->toPlainText();
}

ModalScript::Step GuiTest::logon(const QString& user, const QString& password, const QString& database)
{
    return [=](QWidget* modal) {
        auto* form = qobject_cast<TDatabaseLogonForm*>(modal);
        ASSERT_TRUE(form);
        form->eUserName->setText(user);
        form->ePassword->setText(password);
        form->cmbDatabase->setEditText(database);
        form->btnOk->click();
    };
}

ModalScript::Step GuiTest::press(int standardButton)
{
    return [=](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_TRUE(box);
        box->button(static_cast<QMessageBox::StandardButton>(standardButton))->click();
    };
}

ModalScript::Step GuiTest::cancel()
{
    return [](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); };
}

ModalScript::Step GuiTest::newPassword(const QString& password, const QString& repeat)
{
    return [=](QWidget* modal) {
        auto* form = qobject_cast<TChangePasswordForm*>(modal);
        ASSERT_TRUE(form);
        form->eNewPassword->setText(password);
        form->eRepeatPassword->setText(repeat);
        form->btnChange->click();
    };
}

}  // namespace tvx::testing
