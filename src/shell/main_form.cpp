#include "shell/main_form.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QSplitter>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "data/main_dm.h"
#include "text/vx_str_utils.h"
#include "shell/output_pane.h"
#include "data/profile.h"
#include "shell/plan_page.h"
#include "shell/result_views.h"
#include "shell/script_editor.h"
#include "shell/script_files.h"

namespace tvx {

TMainForm::TMainForm(TMainDM& dm) : dm_(dm)
{
    setObjectName("TMainForm");
    setWindowTitle("Tarvex");
    setMinimumSize(640, 480);
    resize(800, 600);
    dm_.Window = this;

    CreateActions();
    CreateMenus();
    CreateToolBar();

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    Splitter = new QSplitter(Qt::Vertical, central);
    Splitter->setObjectName("Splitter");
    Splitter->setHandleWidth(6);
    Splitter->setChildrenCollapsible(false);
    seSQL = new TScriptEditor(Splitter);
    seSQL->setObjectName("seSQL");
    QList<QKeySequence> keys;
    for (QAction* action : actions_)
        keys += action->shortcuts();
    seSQL->ReleaseKeys(keys);
    CreatePages();
    Splitter->addWidget(seSQL);
    Splitter->addWidget(PageControl);
    layout->addWidget(Splitter);
    Splitter->installEventFilter(this);
    connect(Splitter, &QSplitter::splitterMoved, this, [this] {
        const int editor = seSQL->height(), pages = PageControl->height();
        if (editor + pages > 0)
            SplitterRatio = double(editor) / double(editor + pages);
    });
    setCentralWidget(central);
    CreateStatusBar();
    CreatePopupMenus();
    ConnectActions();
    results_ = new TResultViews(*this, dm_);
    plan_ = new TPlanPage(*this, dm_);

    progressTimer_ = new QTimer(this);
    progressTimer_->setInterval(250);
    connect(progressTimer_, &QTimer::timeout, this, &TMainForm::ShowProgress);
    drainTimer_ = new QTimer(this);
    drainTimer_->setSingleShot(true);
    drainTimer_->setInterval(0);
    connect(drainTimer_, &QTimer::timeout, this, &TMainForm::RefreshOutput);
    connect(&dm_, &TMainDM::outputAvailable, this, &TMainForm::RefreshOutput);
    connect(&dm_, &TMainDM::runFinished, this, &TMainForm::RunFinished);
    connect(&dm_, &TMainDM::loggedOn, this, &TMainForm::LoggedOn);
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            &TMainForm::UpdateActions);
    CreateEditorServices();
}

TMainForm::~TMainForm()
{
    dm_.Window = nullptr;
}

bool TMainForm::Running() const
{
    return dm_.Running();
}

bool TMainForm::Start(const QStringList& commandLine)
{
    QStringList arguments = commandLine;
    const bool runScript = TakeRunOption(arguments);
    const QString script = TakeScriptArgument(arguments);
    Profile.Load();
    LoadSettings();
    try {
        if (arguments.isEmpty()) {
            dm_.ExecuteLogonDialog(true);
        } else {
            dm_.Session.LogonUsername = arguments.first().toStdString();
            dm_.Session.LogonPassword.clear();
            dm_.LogOn();
        }
    } catch (const oracle::OracleError& e) {
        QMessageBox::critical(this, "Ошибка", QString::fromStdString(e.message()));
        return true;  // the window opens without a session
    } catch (const std::exception& e) {
        QMessageBox::critical(this, "Ошибка", QString::fromUtf8(e.what()));
        return true;
    }
    if (!dm_.Session.connected())
        return false;
    ApplyEditorShare(Splitter->height());
    if (!script.isEmpty() && files_->Open(script) && runScript)
        QTimer::singleShot(0, Action("actRun"), [this] {
            UpdateActions();
            Action("actRun")->trigger();
        });
    files_->OfferRecovery();
    seSQL->setFocus();
    return true;
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (!files_->MaybeSave()) {
        event->ignore();
        return;
    }
    if (Running()) {
        // A run in progress ends first: its server call is broken and the engine stops.
        dm_.Stop();
        dm_.WaitForRun();
    }
    closing_ = true;
    Profile.Save();
    SaveSettings();
    files_->DiscardRecovery();
    event->accept();
}

bool TMainForm::event(QEvent* event)
{
    if (event->type() == QEvent::StatusTip) {
        // Panel 0 shows the hint of what is under the pointer, and the run status otherwise.
        auto* tip = static_cast<QStatusTipEvent*>(event);
        if (!Running())
            panels_[0]->setText(tip->tip());
        return true;
    }
    return QMainWindow::event(event);
}

void TMainForm::RefreshOutput()
{
    // A long output is shown in short slices, one per turn of the event loop, so painting,
    // timers and the user's input go on while it comes in.
    constexpr qint64 kSliceNs = 8'000'000;
    QElapsedTimer slice;
    slice.start();
    while (!dm_.Output().empty()) {
        reOutput->Append(dm_.Output().take());
        if (slice.nsecsElapsed() >= kSliceNs && !dm_.Output().empty()) {
            drainTimer_->start();
            break;
        }
    }
}

void TMainForm::ShowCommandNumber()
{
    if (dm_.Script().HistoryIndex >= 0)
        panels_[1]->setText(QString("Команда: %1").arg(dm_.Script().HistoryIndex + 1));
}

void TMainForm::ShowProgress()
{
    RefreshOutput();
    if (dm_.CommandCount() > 0)
        panels_[0]->setText(QString("Выполнение... команда %1 из %2").arg(dm_.CommandNumber()).arg(dm_.CommandCount()));
}

void TMainForm::UpdateCaption()
{
    QString file = FileName.isEmpty() ? QString("Untitled.sql ") : QFileInfo(FileName).fileName();
    setWindowTitle("Tarvex for Oracle - " + file);
    // The text of the window's task-bar button adds who is connected where.
    setWindowIconText(windowTitle() + " - " + QString::fromStdString(dm_.GetUserName()) + "@" +
                      QString::fromStdString(dm_.DatabaseName));
}

void TMainForm::UpdateActions()
{
    if (closing_)
        return;
    if (Running()) {
        for (QAction* action : actions_)
            action->setEnabled(action == Action("actStop") || action == Action("actExit"));
        cmbLogonHistory->setEnabled(false);
        return;
    }
    for (auto it = actions_.begin(); it != actions_.end(); ++it)
        it.value()->setEnabled(!laterActions_.contains(it.key()));
    cmbLogonHistory->setEnabled(true);
    Action("actStop")->setEnabled(false);

    runEnabled_ = runEnabled_ || seSQL->Modified();
    Action("actRun")->setEnabled(runEnabled_);
    Action("actFileSave")->setEnabled(seSQL->Modified());
    const bool connected = dm_.Session.connected();
    Action("actCommit")->setEnabled(connected);
    Action("actRollback")->setEnabled(connected);
    UpdateEditActions();
    SyncOptionChecks();
    results_->UpdateActions();

    const TVxOracleScript& script = dm_.Script();
    const bool saving = script.HistorySave;
    Action("actPrevCommand")->setEnabled(script.HistoryIndex > 0 && saving);
    Action("actNextCommand")->setEnabled(script.HistoryCount() >= 2 &&
                                         script.HistoryIndex < script.HistoryCount() - 1 && saving);
    Action("actHistoryCommand")->setEnabled(script.HistoryCount() >= 1 && saving);
}

}  // namespace tvx
