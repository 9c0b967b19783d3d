// Run control, the engine's options, commit and rollback, logon and logoff, the connection box
// and the Commands page.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include "data/main_dm.h"
#include "engine/parse_script.h"
#include "text/vx_str_utils.h"
#include "oracle/connect_string.h"
#include "shell/main_form.h"
#include "shell/output_pane.h"
#include "shell/preferences_form.h"
#include "shell/result_views.h"
#include "shell/script_editor.h"

namespace tvx {

namespace {

struct OnOffOption {
    const char* action;
    bool ScriptOptions::*field;
    bool mirrored;  // the check follows the engine (a script's SET shows in the menu)
};

const OnOffOption kOnOffOptions[] = {
    {"actEcho", &ScriptOptions::Echo, true},         {"actTiming", &ScriptOptions::Timing, true},
    {"actHeading", &ScriptOptions::Heading, true},   {"actFeedBack", &ScriptOptions::FeedBack, true},
    {"actWrap", &ScriptOptions::Wrap, false},        {"actServerOutput", &ScriptOptions::ServerOutput, true},
};

const std::pair<const char*, TAutoTrace> kAutoTraceOptions[] = {
    {"actAutoTraceExplain", atExplain},
    {"actAutoTraceStatistics", atStatistics},
    {"actAutoTraceSuppress", atSuppress},
    {"actAutoTraceAllCommand", atAllCommand},
};

void showError(QWidget* parent, const std::exception& e)
{
    QMessageBox::critical(parent, "Ошибка", QString::fromUtf8(e.what()));
}

}  // namespace

void TMainForm::ConnectActions()
{
    auto on = [this](const char* name, auto handler) {
        connect(Action(name), &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    };
    on("actRun", &TMainForm::actRunExecute);
    on("actStop", &TMainForm::actStopExecute);
    on("actClearOutput", &TMainForm::actClearOutputExecute);
    on("actLogon", &TMainForm::actLogonExecute);
    on("actLogoff", &TMainForm::actLogoffExecute);
    on("actRefreshCommands", &TMainForm::actRefreshCommandsExecute);
    on("actPrevCommand", &TMainForm::actPrevCommandExecute);
    on("actNextCommand", &TMainForm::actNextCommandExecute);
    on("actHistoryCommand", &TMainForm::actHistoryCommandExecute);
    connect(Action("actCommit"), &QAction::triggered, this, [this] { actCommitExecute(true); });
    connect(Action("actRollback"), &QAction::triggered, this, [this] { actCommitExecute(false); });
    connect(Action("actExit"), &QAction::triggered, this, &QWidget::close);
    connect(Action("actPreferences"), &QAction::triggered, this, [this] { TPreferencesForm(this).exec(); });
    connect(Action("actPlan"), &QAction::toggled, this, [this](bool on) { PageControl->setTabVisible(4, on); });
    const std::pair<const char*, const char*> edits[] = {{"actEditUndo", "undo"},   {"actEditCut", "cut"},
                                                         {"actEditCopy", "copy"},   {"actEditPaste", "paste"},
                                                         {"actEditSelectAll", "selectAll"}};
    for (const auto& [name, slot] : edits)
        connect(Action(name), &QAction::triggered, this, [this, slot] { EditAction(slot); });
    for (const auto& option : kOnOffOptions)
        connect(Action(option.action), &QAction::triggered, this,
                [this, a = Action(option.action)](bool checked) { OptionToggled(a, checked); });
    for (const auto& [name, member] : kAutoTraceOptions)
        connect(Action(name), &QAction::triggered, this,
                [this, a = Action(name)](bool checked) { OptionToggled(a, checked); });
    // Saving the history is the engine's own switch, not one of the run options.
    connect(Action("actHistorySave"), &QAction::triggered, this,
            [this](bool checked) { dm_.Script().HistorySave = checked; });
    connect(cmbLogonHistory, &QComboBox::activated, this, &TMainForm::cmbLogonHistorySelect);
    connect(PageControl, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 3)
            Action("actRefreshCommands")->trigger();
    });
}

void TMainForm::actRunExecute()
{
    if (Running() || !Action("actRun")->isEnabled())
        return;
    panels_[0]->setText("Выполнение...");
    results_->CloseResult();
    const std::string text = (seSQL->hasSelectedText() ? seSQL->selectedText() : seSQL->text()).toStdString();
    // An @file typed in the window is looked for beside the open script, else in the current folder.
    dm_.Run(text, FileName.isEmpty() ? std::string() : QFileInfo(FileName).absolutePath().toStdString());
    UpdateActions();
    progressTimer_->start();
}

void TMainForm::RunFinished()
{
    progressTimer_->stop();
    RefreshOutput();
    ShowCommandNumber();
    if (!seSQL->hasSelectedText() && QApplication::focusWidget())
        QMetaObject::invokeMethod(QApplication::focusWidget(), "selectAll");
    if (!dm_.Stopped())
        panels_[0]->clear();
    UpdateActions();
    if (dm_.ConnectionLost())
        OfferLogonAgain();
}

void TMainForm::OfferLogonAgain()
{
    const QString connection = cmbLogonHistory->currentText();
    if (QMessageBox::question(this, "Подключение",
                              "Соединение с сервером потеряно.\nПодключиться снова как " + connection + " ?",
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    try {
        dm_.LogOn();  // with the user, password and database of the lost session
    } catch (const std::exception& e) {
        showError(this, e);
    }
    RefreshOutput();
    UpdateActions();
}

void TMainForm::actStopExecute()
{
    dm_.Stop();
    progressTimer_->stop();  // the progress line must not overwrite what the status says now
    panels_[0]->setText("Команда прервана");
}

void TMainForm::OptionToggled(QAction* action, bool checked)
{
    dm_.ChangeOptions([&](ScriptOptions& options) {
        for (const auto& option : kOnOffOptions)
            if (action == Action(option.action))
                options.*option.field = checked;
        for (const auto& [name, member] : kAutoTraceOptions)
            if (action == Action(name))
                options.AutoTrace = checked ? (options.AutoTrace | member) : (options.AutoTrace & ~member);
    });
}

void TMainForm::SyncOptionChecks()
{
    const ScriptOptions options = dm_.Options();
    for (const auto& option : kOnOffOptions)
        if (option.mirrored)
            Action(option.action)->setChecked(options.*option.field);
    Action("actHistorySave")->setChecked(dm_.Script().HistorySave);
    const unsigned set = options.AutoTrace;
    const bool explain = set & atExplain, statistics = set & atStatistics;
    Action("actAutoTraceExplain")->setChecked(explain);
    Action("actAutoTraceStatistics")->setChecked(statistics);
    Action("actAutoTraceSuppress")->setChecked((set & atSuppress) && (explain || statistics));
    Action("actAutoTraceSuppress")->setEnabled(explain || statistics);
    Action("actAutoTraceAllCommand")->setChecked((set & atAllCommand) && statistics);
    Action("actAutoTraceAllCommand")->setEnabled(statistics);
}

void TMainForm::actClearOutputExecute()
{
    dm_.ClearOutput();
    while (!dm_.Output().empty())
        dm_.Output().take();
    reOutput->clear();
}

void TMainForm::actCommitExecute(bool commit)
{
    try {
        commit ? dm_.Commit() : dm_.Rollback();
    } catch (const std::exception& e) {
        showError(this, e);
        return;
    }
    dm_.WriteOutput(commit ? "Фиксация транзакции" : "Откат транзакции", clNavy, true, 10, 0);
    dm_.WriteSpacer(clBlack);
    RefreshOutput();
}

void TMainForm::actLogonExecute()
{
    dm_.ExecuteLogonDialog(false);
    RefreshOutput();
}

void TMainForm::actLogoffExecute()
{
    try {
        dm_.LogOff();
    } catch (const std::exception& e) {
        showError(this, e);
        return;
    }
    dm_.WriteOutput("Отключение: ", clNavy, false, 10, 0);
    dm_.WriteOutput(cmbLogonHistory->currentText().toStdString(), clNavy, true, 10, fsBold);
    dm_.WriteOutput("\r\n", clNavy, true, 4, 0);
    RefreshOutput();
}

void TMainForm::cmbLogonHistorySelect(int index)
{
    auto* item = reinterpret_cast<THistoryItem*>(cmbLogonHistory->itemData(index).value<quintptr>());
    if (!item)
        return;
    if (QMessageBox::question(this, "Подключение", "Подключиться как " + cmbLogonHistory->currentText() + " ?",
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    try {
        dm_.LogOff();
        dm_.Session.LogonUsername = item->UserName;
        dm_.Session.LogonPassword = item->Password;
        dm_.Session.LogonDatabase = item->Database;
        dm_.Session.ConnectAs = oracle::connectModeFromText(item->Mode);
        dm_.LogOn();
    } catch (const std::exception& e) {
        showError(this, e);
    }
    RefreshOutput();
}

void TMainForm::LoggedOn(THistoryItem* item)
{
    if (item) {
        const QString text = QString::fromStdString(UpperAscii(item->DisplayText()));
        int index = cmbLogonHistory->findText(text);
        if (index < 0) {
            cmbLogonHistory->addItem(text, QVariant::fromValue(reinterpret_cast<quintptr>(item)));
            index = cmbLogonHistory->count() - 1;
        }
        cmbLogonHistory->setCurrentIndex(index);
    }
    UpdateCaption();
    PageControl->setCurrentWidget(tsOutput);
    RefreshOutput();
}

void TMainForm::actRefreshCommandsExecute()
{
    lvCommands->clear();
    const std::vector<ParsedCommand> commands = ParseScript(seSQL->text().toStdString());
    QList<QTreeWidgetItem*> rows;
    rows.reserve(static_cast<qsizetype>(commands.size()));
    for (size_t i = 0; i < commands.size(); ++i) {
        const ParsedCommand& command = commands[i];
        rows.append(new QTreeWidgetItem(QStringList{QString::number(i + 1), QString::number(command.line + 1),
                                                    QString::fromStdString(command.caption),
                                                    QString::fromStdString(command.objectName)}));
    }
    lvCommands->addTopLevelItems(rows);
}

}  // namespace tvx
