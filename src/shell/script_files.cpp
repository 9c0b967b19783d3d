#include "shell/script_files.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QDropEvent>
#include <QMimeData>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "data/profile.h"
#include "data/vx_reg_utils.h"
#include "shell/main_form.h"
#include "shell/recent_files.h"
#include "shell/recovery_copy.h"
#include "shell/result_views.h"
#include "shell/script_editor.h"
#include "shell/script_text_io.h"

namespace tvx {

namespace {

QToolButton* openButton(TMainForm& form)
{
    auto* bar = form.findChild<QToolBar*>("ToolBar");
    return bar ? qobject_cast<QToolButton*>(bar->widgetForAction(form.Action("actFileOpen"))) : nullptr;
}

QString settingsFolder()
{
    return QFileInfo(OpenSettingsStore()->fileName()).absolutePath();
}

TScriptFiles::Answer askSaveBox(QWidget* owner, const QString& name)
{
    QMessageBox box(QMessageBox::Question, "Tarvex for Oracle", QString("Сохранить изменения в %1?").arg(name),
                    QMessageBox::NoButton, owner);
    QPushButton* save = box.addButton("Сохранить", QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton("Не сохранять", QMessageBox::DestructiveRole);
    box.addButton("Отмена", QMessageBox::RejectRole);
    box.setDefaultButton(save);
    box.exec();
    if (box.clickedButton() == save)
        return TScriptFiles::Save_;
    return box.clickedButton() == discard ? TScriptFiles::Discard : TScriptFiles::Cancel;
}

}  // namespace

TScriptFiles::TScriptFiles(TMainForm& form)
    : QObject(&form), form_(form), popup_(new QMenu(&form)), recovery_(new TRecoveryCopy(settingsFolder(), this)),
      copyTimer_(new QTimer(this))
{
    recent_ = new TRecentFiles(form.findChild<QMenu*>("miFileReOpen"), popup_, openButton(form), this);
    ChooseOpenFile = [this] {
        QFileDialog dialog(&form_, "Открыть");
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setDefaultSuffix("sql");
        dialog.setNameFilters({"SQL скрипт (*.sql)", "Все (*)"});
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    ChooseSaveFile = [this](const QString& proposed) {
        // The dialog asks before it lets an existing file be overwritten.
        QFileDialog dialog(&form_, "Сохранить как");
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix("sql");
        dialog.setNameFilters({"sql (*sql)", "Все (*)"});
        dialog.selectFile(proposed);
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    AskSave = [this](const QString& name) { return askSaveBox(&form_, name); };
    ShowError = [this](const QString& message) { QMessageBox::critical(&form_, "Ошибка", message); };
    AskRestore = [this] {
        return QMessageBox::question(&form_, "Tarvex for Oracle",
                                     "Прошлый сеанс программы завершился аварийно, оставив несохранённый текст.\n"
                                     "Восстановить его?",
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    Connect();
}

TScriptFiles::~TScriptFiles() = default;

void TScriptFiles::Connect()
{
    connect(form_.Action("actFileNew"), &QAction::triggered, this, [this] { New(); });
    connect(form_.Action("actFileOpen"), &QAction::triggered, this, [this] {
        if (!MaybeSave())
            return;
        const QString path = ChooseOpenFile();
        if (!path.isEmpty() && LoadText(path)) {
            form_.FileName = path;
            AddRecentFile(path);
            form_.UpdateCaption();
            form_.ShowCommandNumber();
        }
    });
    connect(form_.Action("actFileSave"), &QAction::triggered, this, [this] { Save(); });
    connect(form_.Action("actFileSaveAs"), &QAction::triggered, this, [this] { SaveAs(); });
    connect(recent_, &TRecentFiles::chosen, this, [this](const QString& path) {
        if (MaybeSave())
            Open(path);
    });
    connect(form_.Editor(), &QsciScintilla::textChanged, this, &TScriptFiles::TextChanged);
    copyTimer_->setInterval(recovery_->IntervalMs);
    connect(copyTimer_, &QTimer::timeout, this, [this] {
        if (unsaved_ && recovery_->Pending())
            recovery_->WriteIfPending(form_.FileName, form_.Editor()->Bytes());
    });
    copyTimer_->start();
    form_.setAcceptDrops(true);
    form_.installEventFilter(this);
    form_.Editor()->viewport()->installEventFilter(this);
}

bool TScriptFiles::eventFilter(QObject* watched, QEvent* event)
{
    const auto type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QObject::eventFilter(watched, event);
    auto* drop = static_cast<QDropEvent*>(event);
    const QList<QUrl> urls = drop->mimeData()->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return QObject::eventFilter(watched, event);
    drop->acceptProposedAction();
    if (type == QEvent::Drop && !form_.Running() && MaybeSave())
        Open(urls.first().toLocalFile());
    return true;
}

void TScriptFiles::TextChanged()
{
    if (loading_)
        return;
    unsaved_ = !(form_.FileName.isEmpty() && form_.Editor()->length() == 0);
    if (unsaved_)
        recovery_->Changed();
    else
        recovery_->Discard();
}

void TScriptFiles::New()
{
    if (!MaybeSave())
        return;
    if (form_.Action("actGraphMode")->isChecked())
        form_.Results()->ClearChart();
    loading_ = true;
    form_.Editor()->clear();
    loading_ = false;
    form_.Editor()->setModified(false);
    form_.FileName.clear();
    encoding_ = TextEncoding::Utf8;
    unsaved_ = false;
    recovery_->Discard();
    form_.UpdateCaption();
    form_.Pages()->setCurrentIndex(0);
}

bool TScriptFiles::LoadText(const QString& path)
{
    ScriptText text;
    try {
        text = ReadScriptText(path);
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
        return false;
    }
    loading_ = true;
    form_.Editor()->SetBytes(text.utf8);
    loading_ = false;
    encoding_ = text.encoding;
    unsaved_ = false;
    recovery_->Discard();
    return true;
}

bool TScriptFiles::Open(const QString& path)
{
    if (!LoadText(path))
        return false;
    form_.FileName = path;
    form_.UpdateCaption();
    form_.ShowCommandNumber();
    AddRecentFile(path);
    return true;
}

bool TScriptFiles::Save()
{
    if (form_.FileName.isEmpty())
        return SaveAs();
    form_.UpdateCaption();
    form_.ShowCommandNumber();
    const QString error = WriteScriptText(form_.FileName, form_.Editor()->Bytes(), encoding_);
    if (!error.isEmpty()) {
        ShowError(error);
        return false;
    }
    form_.Editor()->setModified(false);
    unsaved_ = false;
    recovery_->Discard();
    return true;
}

bool TScriptFiles::SaveAs()
{
    if (form_.FileName.isEmpty() && saveAsName_.isEmpty())
        saveAsName_ = "Untitled.sql";
    const QString path = ChooseSaveFile(saveAsName_);
    if (path.isEmpty())
        return false;
    saveAsName_ = path;
    form_.FileName = path;
    return Save();
}

bool TScriptFiles::MaybeSave()
{
    if (!unsaved_)
        return true;
    const QString name = form_.FileName.isEmpty() ? QString("Untitled.sql") : QFileInfo(form_.FileName).fileName();
    switch (AskSave(name)) {
    case Save_: return Save();
    case Discard: recovery_->Discard(); return true;
    case Cancel: break;
    }
    return false;
}

void TScriptFiles::AddRecentFile(const QString& path)
{
    recent_->AddRecentFile(path, Profile.RecentFilesCount);
}

void TScriptFiles::LoadRecent(const QStringList& paths)
{
    for (const QString& path : paths)
        AddRecentFile(path);
}

void TScriptFiles::OfferRecovery()
{
    std::optional<RecoveredText> copy = recovery_->TakeOrphan();
    if (!copy || !AskRestore())
        return;
    loading_ = true;
    form_.Editor()->SetBytes(copy->utf8);
    loading_ = false;
    form_.FileName = copy->fileName;
    unsaved_ = true;
    recovery_->Changed();
    form_.UpdateCaption();
}

void TScriptFiles::DiscardRecovery()
{
    recovery_->Discard();
}

}  // namespace tvx
