// The window's settings: read once at creation, written when it closes.
#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QResizeEvent>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <algorithm>
#include <cmath>

#include "data/main_dm.h"
#include "shell/main_form.h"
#include "shell/recent_files.h"
#include "shell/script_editor.h"
#include "shell/script_files.h"
#include "shell/skin_manager.h"
#include "shell/skins.h"
#include "shell/window_services.h"
#include "data/vx_reg_utils.h"

namespace tvx {

namespace {

const char* const kScriptOptions[][2] = {{"Echo", "actEcho"},         {"Timing", "actTiming"},
                                         {"Heading", "actHeading"},   {"FeedBack", "actFeedBack"},
                                         {"Wrap", "actWrap"},         {"HistorySave", "actHistorySave"}};

// A share of the height that the editor can take; anything else in the store means the default.
double readRatio(const QSettings& store)
{
    bool ok = false;
    double ratio = ReadRegString(store, "Splitter", "0.4").trimmed().toDouble(&ok);  // "." whatever the locale
    return ok && ratio > 0 && ratio < 1 ? ratio : 0.4;
}

bool onSomeScreen(const QRect& rect)
{
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().intersected(rect).width() >= 50 &&
            screen->availableGeometry().intersected(rect).height() >= 50)
            return true;
    return false;
}

}  // namespace

void TMainForm::LoadWindowPlacement(QSettings& store)
{
    store.beginGroup("MainForm");
    SplitterRatio = readRatio(store);
    QRect rect(ReadRegInteger(store, "Left", 50), ReadRegInteger(store, "Top", 50), ReadRegInteger(store, "Width", 800),
               ReadRegInteger(store, "Height", 600));
    if (rect.width() < minimumWidth() || rect.height() < minimumHeight() || rect.width() > 20000 ||
        rect.height() > 20000 || !onSomeScreen(rect))
        rect = QRect(50, 50, 800, 600);  // a placement no screen shows
    move(rect.topLeft());
    resize(rect.size());
    const QString state = ReadRegString(store, "WindowState", "wsNormal");
    savedState_ = state == "wsMaximized" ? Qt::WindowMaximized
                  : state == "wsMinimized" ? Qt::WindowMinimized
                                           : Qt::WindowNoState;
    store.endGroup();
}

void TMainForm::LoadSettings()
{
    auto store = OpenSettingsStore();
    store->beginGroup("Application");
    skinName_ = ReadRegString(*store, "SkinName", "WEB2");
    services_->Skins().Select(skinName_, false);
    store->endGroup();
    store->beginGroup("Logon");
    dm_.Session.LogonUsername =
        ReadRegString(*store, "UserName", QString::fromStdString(dm_.Session.LogonUsername)).toStdString();
    dm_.Session.LogonDatabase =
        ReadRegString(*store, "DataBase", QString::fromStdString(dm_.Session.LogonDatabase)).toStdString();
    store->endGroup();
    LoadWindowPlacement(*store);

    store->beginGroup("View");
    for (const char* name : {"TableMode", "GraphMode"})
        if (store->contains(name))
            Action(QString("act") + name)->setChecked(ReadRegBool(*store, name, false));
    Action("actPlan")->setChecked(ReadRegBool(*store, "Plan", false));
    PageControl->setTabVisible(4, Action("actPlan")->isChecked());
    // "Line" and "Bar" by name; any other text is the pie, as older stores wrote it.
    const QString series = ReadRegString(*store, "SeriesType", "Line");
    Action(series == "Line" ? "actLineSeries" : series == "Bar" ? "actBarSeries" : "actPieSeries")->setChecked(true);
    store->endGroup();

    store->beginGroup("Script");
    for (const auto& [key, name] : kScriptOptions) {
        QAction* action = Action(name);
        action->setChecked(ReadRegBool(*store, key, action->isChecked()));
        emit action->triggered(action->isChecked());
    }
    store->endGroup();

    store->beginGroup("Preferences/Interface");
    SkinManager.ExtendedBorders = ReadRegBool(*store, "ExtendedBorders", false);
    store->endGroup();
    store->beginGroup("Preferences/Interface/AnimEffects");
    SkinManager.Minimizing = ReadRegBool(*store, "Minimizing", false);
    store->endGroup();

    store->beginGroup("Recent Files");
    recentFiles_.clear();
    // Item0, Item1 ... in the order they were written (Item10 after Item9, not after Item1).
    QStringList keys = store->childKeys();
    std::stable_sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) {
        return a.mid(4).toInt() < b.mid(4).toInt();
    });
    for (const QString& key : keys)
        if (QString file = ReadRegString(*store, key, QString()); !file.isEmpty())
            recentFiles_ << file;
    store->endGroup();
    files_->LoadRecent(recentFiles_);
}

void TMainForm::SaveWindowPlacement(QSettings& store)
{
    store.beginGroup("MainForm");
    const int editor = seSQL->height(), pages = PageControl->height();
    if (editor + pages > 0)
        SplitterRatio = double(editor) / double(editor + pages);
    store.setValue("Splitter", QString::number(SplitterRatio, 'g', 15));
    const bool normal = !(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
    if (normal) {
        store.setValue("Left", x());
        store.setValue("Top", y());
        store.setValue("Height", height());
        store.setValue("Width", width());
    }
    store.setValue("WindowState", isMinimized() ? "wsMinimized" : isMaximized() ? "wsMaximized" : "wsNormal");
    store.endGroup();
}

void TMainForm::SaveSettings()
{
    auto store = OpenSettingsStore();
    store->beginGroup("Application");
    if (!services_->Skins().Current().isEmpty())
        skinName_ = services_->Skins().Current();
    store->setValue("SkinName", skinName_);
    store->endGroup();
    store->beginGroup("Logon");
    store->setValue("UserName", QString::fromStdString(dm_.GetUserName()));
    store->setValue("DataBase", QString::fromStdString(dm_.DatabaseName));
    store->endGroup();
    SaveWindowPlacement(*store);
    store->beginGroup("View");
    WriteRegBool(*store, "TableMode", Action("actTableMode")->isChecked());
    WriteRegBool(*store, "GraphMode", Action("actGraphMode")->isChecked());
    WriteRegBool(*store, "Plan", Action("actPlan")->isChecked());
    store->setValue("SeriesType", Action("actLineSeries")->isChecked()  ? "Line"
                                  : Action("actBarSeries")->isChecked() ? "Bar"
                                                                        : "Pie");
    store->endGroup();
    store->beginGroup("Script");
    for (const auto& [key, name] : kScriptOptions)
        WriteRegBool(*store, key, Action(name)->isChecked());
    store->endGroup();
    recentFiles_ = files_->Recent().Paths();
    store->remove("Recent Files");
    store->beginGroup("Recent Files");
    for (int i = 0; i < recentFiles_.size(); ++i)
        store->setValue(QString("Item%1").arg(i), recentFiles_[i]);
    store->endGroup();
    store->sync();
}

void TMainForm::ApplyEditorShare(int sharedHeight)
{
    const int available = Splitter->height() - Splitter->handleWidth();
    const int editor = qBound(0, static_cast<int>(std::lrint(SplitterRatio * sharedHeight)), available);
    Splitter->setSizes({editor, available - editor});
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    // The editor keeps its share of the height as the window is resized, maximised or restored.
    if (watched == Splitter && event->type() == QEvent::Resize)
        ApplyEditorShare(Splitter->height() - Splitter->handleWidth());
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::ShowInSavedState()
{
    if (savedState_ == Qt::WindowMaximized)
        showMaximized();
    else if (savedState_ == Qt::WindowMinimized)
        showMinimized();
    else
        show();
}

}  // namespace tvx
