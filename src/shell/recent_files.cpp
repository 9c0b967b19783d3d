#include "shell/recent_files.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

namespace tvx {

TRecentFiles::TRecentFiles(QMenu* submenu, QMenu* popup, QToolButton* openButton, QObject* parent)
    : QObject(parent), submenu_(submenu), popup_(popup), openButton_(openButton)
{
    popup_->setObjectName("pmFileReOpen");
    for (QMenu* menu : {submenu_, popup_})
        connect(menu, &QMenu::triggered, this, [this](QAction* action) { emit chosen(PathOfCaption(action->text())); });
    UpdateButton();
}

QString TRecentFiles::PathOfCaption(const QString& caption)
{
    const qsizetype point = caption.indexOf('.');
    return point < 0 ? caption : caption.mid(point + 2);
}

QStringList TRecentFiles::Paths() const
{
    QStringList paths;
    for (QAction* action : submenu_->actions())
        paths << PathOfCaption(action->text());
    return paths;
}

void TRecentFiles::AddRecentFile(const QString& path, int maxCount)
{
    const QList<QAction*> entries = submenu_->actions(), twins = popup_->actions();
    bool found = false;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const bool match = PathOfCaption(entries[i]->text()) == path;
        found = found || match;
        for (QAction* action : {entries[i], twins.value(i)}) {
            if (!action)
                continue;
            action->setCheckable(match || action->isChecked());
            action->setChecked(match);
        }
    }
    if (!found) {
        const QString caption = QString("%1. %2").arg(entries.size() + 1).arg(path);
        submenu_->addAction(caption);
        popup_->addAction(caption);
        if (submenu_->actions().size() > maxCount) {
            delete submenu_->actions().constFirst();
            delete popup_->actions().constFirst();
        }
    }
    UpdateButton();
}

void TRecentFiles::UpdateButton()
{
    const bool any = !submenu_->actions().isEmpty();
    submenu_->setEnabled(any);
    if (!openButton_)
        return;
    openButton_->setMenu(any ? popup_ : nullptr);
    openButton_->setPopupMode(any ? QToolButton::MenuButtonPopup : QToolButton::DelayedPopup);
}

}  // namespace tvx
