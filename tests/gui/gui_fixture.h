// The real main window on the offscreen platform, over a sandbox database in a temporary
// folder, with a scripted user answering the modal dialogs it opens.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/main_dm.h"
#include "oracle/drivers/fake/fake_server.h"
#include "shell/main_form.h"

namespace tvx::testing {

// Answers modal dialogs in order: each step waits for a modal widget of its class, acts on it,
// and is then used up.
class ModalScript : public QObject {
public:
    using Step = std::function<void(QWidget* modal)>;
    ModalScript();
    void expect(const char* className, Step step);
    bool done() const { return steps_.empty(); }
    // Forgets the steps not used (a test that checks a dialog did not come again).
    void dropRemaining() { steps_.clear(); }
    std::vector<std::string> seen;  // class names of the dialogs answered, in order

private:
    void tick();
    std::vector<std::pair<std::string, Step>> steps_;
    QPointer<QWidget> answered_;
    QTimer timer_;
};

class GuiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new sandbox database with one user (the first logon creates it): "SANDBOX:<name>".
    std::string newSandbox(const std::string& user, const std::string& password);
    // A scripted server serving database `name` until the test ends (for what a sandbox cannot
    // do: logon warnings, a dropped connection).
    std::shared_ptr<oracle::fake::FakeServer> fakeServer(const std::string& name);
    // Runs a statement on the database as another session would.
    void runAs(const std::string& logon, const std::string& sql);

    // Makes the window (not yet shown) and runs its start-up with the given arguments.
    bool start(const QStringList& arguments);
    void closeWindow();
    // Types `text` into the editor (replacing it), runs it and waits for the run to end.
    void run(const QString& text);
    void waitIdle();
    QString output() const;
    QAction* action(const char* name) const { return form->Action(name); }

    // Steps for ModalScript.
    static ModalScript::Step logon(const QString& user, const QString& password, const QString& database);
    static ModalScript::Step press(int standardButton);
    static ModalScript::Step newPassword(const QString& password, const QString& repeat);
    static ModalScript::Step cancel();

    ModalScript modal;
    std::unique_ptr<TMainDM> dm;
    std::unique_ptr<TMainForm> form;
    std::vector<std::shared_ptr<oracle::fake::FakeServer>> fakes_;
};

}  // namespace tvx::testing
