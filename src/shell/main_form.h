// The main window: script editor, output and result pages, menu, toolbar, status bar, and every
// action of the program. It translates actions into calls of the data module and the engine, and
// what they report into widgets.
#pragma once

#include <QHash>
#include <QMainWindow>
#include <QSet>
#include <QStringList>
#include <string>

class QAbstractScrollArea;
class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QSettings;
class QSplitter;
class QTabWidget;
class QTimer;
class QTreeWidget;

namespace tvx {

class TMainDM;
class TPlanPage;
class TResultViews;
class TOutputPane;
class TScriptEditor;
class THistoryItem;
class TScriptFiles;
class TEditorAssist;
class TWindowServices;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(TMainDM& dm);
    ~TMainForm() override;

    // Creation steps 5 to 10: profile, settings, first logon. False when the program is to end
    // (the start-up logon ended without a connection).
    bool Start(const QStringList& arguments);

    QString FileName;
    // Shows the window in the state the settings named (normal, maximised or minimised).
    void ShowInSavedState();
    double SplitterRatio = 0.4;

    // The action of a name ("actRun"); every action of the window is found here.
    QAction* Action(const QString& name) const { return actions_.value(name); }
    TScriptEditor* Editor() const { return seSQL; }
    TOutputPane* Output() const { return reOutput; }
    QComboBox* LogonBox() const { return cmbLogonHistory; }
    QTabWidget* Pages() const { return PageControl; }
    QPlainTextEdit* PlanPane() const { return rePlan; }
    QTreeWidget* CommandList() const { return lvCommands; }
    TResultViews* Results() const { return results_; }
    TPlanPage* Plan() const { return plan_; }
    QLabel* StatusPanel(int index) const { return panels_[index]; }
    bool Running() const;
    // The script file, the editor's completion lists, the skins, help and window sizes.
    TScriptFiles* Files() const { return files_; }
    TEditorAssist* Assist() const { return assist_; }
    TWindowServices* Services() const { return services_; }

    // Shows the output written so far (the engine's fragments queued for the window).
    void RefreshOutput();
    void ShowCommandNumber();
    void UpdateCaption();
    void LoadSettings();
    void SaveSettings();
    // The update rules of every action, in one place; run whenever the application goes idle.
    void UpdateActions();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Layout and the action list (main_form_actions.cpp).
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void CreatePages();
    void CreateStatusBar();
    QAction* AddAction(const char* name, const char* caption, const QKeySequence& shortcut, const char* hint,
                       bool checkable = false, bool checked = false);
    void ConnectActions();

    // Run control and options (main_form_run.cpp).
    void actRunExecute();
    void actStopExecute();
    void RunFinished();
    void OfferLogonAgain();
    void OptionToggled(QAction* action, bool checked);
    void SyncOptionChecks();
    void actClearOutputExecute();
    void actCommitExecute(bool commit);
    void actLogonExecute();
    void actLogoffExecute();
    void cmbLogonHistorySelect(int index);
    void actRefreshCommandsExecute();
    void LoggedOn(THistoryItem* item);

    // Edit actions and pop-up menus (main_form_edit.cpp).
    void CreatePopupMenus();
    void AttachPopup(QAbstractScrollArea* area, QMenu* menu);
    QWidget* EditTarget() const;  // the pane the edit actions act on, if any has the focus
    void EditAction(const char* slot);
    void UpdateEditActions();

    // Command history (main_form_history.cpp).
    void actPrevCommandExecute();
    void actNextCommandExecute();
    void actHistoryCommandExecute();
    void LoadEditorFromEngine();

    // Settings pieces (main_form_settings.cpp).
    void LoadWindowPlacement(QSettings& store);
    void SaveWindowPlacement(QSettings& store);
    void ApplyEditorShare(int sharedHeight);

    void ShowProgress();
    // The file, completion, skin, help and window-size services (main_form_services.cpp).
    void CreateEditorServices();
    // A script named on the command line (`tarvex FILE.sql`, `tarvex LOGON FILE.sql`), taken out
    // of the arguments.
    static QString TakeScriptArgument(QStringList& arguments);
    // "--run": the script named on the command line is run once the window is up.
    static bool TakeRunOption(QStringList& arguments);

    TMainDM& dm_;
    QHash<QString, QAction*> actions_;
    QSet<QString> laterActions_;  // actions of features not built yet: they stay disabled
    TScriptEditor* seSQL = nullptr;
    TOutputPane* reOutput = nullptr;
    QSplitter* Splitter = nullptr;
    QTabWidget* PageControl = nullptr;
    QWidget* tsOutput = nullptr;
    QWidget* tsTable = nullptr;
    QWidget* tsGraph = nullptr;
    QWidget* tsCommands = nullptr;
    QWidget* tsPlan = nullptr;
    QTreeWidget* lvCommands = nullptr;
    QPlainTextEdit* rePlan = nullptr;
    QComboBox* cmbLogonHistory = nullptr;
    QMenu* miFileReOpen = nullptr;
    QMenu* pmEdit = nullptr;
    bool clipboardHasText_ = false;
    QLabel* panels_[4] = {};
    QTimer* progressTimer_ = nullptr;
    QTimer* drainTimer_ = nullptr;  // the next slice of a long output
    Qt::WindowState savedState_ = Qt::WindowNoState;
    QString skinName_ = "WEB2";
    QStringList recentFiles_;  // kept as read until the recent-files list is built
    bool runEnabled_ = false;
    bool closing_ = false;
    TScriptFiles* files_ = nullptr;
    TEditorAssist* assist_ = nullptr;
    TWindowServices* services_ = nullptr;
    TResultViews* results_ = nullptr;  // the table and graph views, export and cell viewer
    TPlanPage* plan_ = nullptr;
};

}  // namespace tvx
