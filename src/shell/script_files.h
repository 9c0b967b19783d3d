// The window's script file: New, Open, Save and Save as, the recent-files menus, files dropped on
// the window, the questions before unsaved text would be lost, and the recovery copy of that text.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "text/text_encoding.h"

class QMenu;
class QTimer;

namespace tvx {

class TMainForm;
class TRecentFiles;
class TRecoveryCopy;

class TScriptFiles : public QObject {
    Q_OBJECT
public:
    explicit TScriptFiles(TMainForm& form);
    ~TScriptFiles() override;

    void New();
    // Reads `path` into the editor; false (after the error box) when it cannot be read.
    bool Open(const QString& path);
    bool Save();
    bool SaveAs();
    // Before unsaved text is replaced or the window closes: false when the user cancels.
    bool MaybeSave();
    // The text differs from what was last opened or saved (and is not empty when new).
    bool Unsaved() const { return unsaved_; }
    TextEncoding Encoding() const { return encoding_; }

    TRecentFiles& Recent() { return *recent_; }
    QMenu* RecentPopup() const { return popup_; }
    void AddRecentFile(const QString& path);
    // At start, after the settings are read: the stored list, then a copy a crash left.
    void LoadRecent(const QStringList& paths);
    void OfferRecovery();
    // At a normal end.
    void DiscardRecovery();
    TRecoveryCopy& Recovery() { return *recovery_; }

    // The dialogs and questions, replaceable by tests. Answers of AskSave: Save, Discard, Cancel.
    enum Answer { Save_, Discard, Cancel };
    std::function<QString()> ChooseOpenFile;
    std::function<QString(const QString& proposed)> ChooseSaveFile;
    std::function<Answer(const QString& name)> AskSave;
    std::function<void(const QString& message)> ShowError;
    std::function<bool()> AskRestore;

protected:
    // A file dropped on the window or the editor is opened.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Connect();
    bool LoadText(const QString& path);
    void TextChanged();
    void Saved();

    TMainForm& form_;
    QMenu* popup_;
    TRecentFiles* recent_;
    TRecoveryCopy* recovery_;
    QTimer* copyTimer_;
    TextEncoding encoding_ = TextEncoding::Utf8;
    QString saveAsName_;  // the name the save dialog last had
    bool unsaved_ = false;
    bool loading_ = false;
};

}  // namespace tvx
