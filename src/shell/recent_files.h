// The recently opened files: the "Открыть повторно" submenu of the File menu and its twin, the
// drop-down of the Open button, kept entry for entry in the same order. An entry's caption is its
// number, ". " and the full path; numbers are given once and never renumbered.
#pragma once

#include <QObject>
#include <QStringList>

class QMenu;
class QToolButton;

namespace tvx {

class TRecentFiles : public QObject {
    Q_OBJECT
public:
    TRecentFiles(QMenu* submenu, QMenu* popup, QToolButton* openButton, QObject* parent);

    // Checks the entry of `path` (paths compared exactly: two names that differ in letter case are
    // two files here), or appends a new one and drops the oldest beyond `maxCount`.
    void AddRecentFile(const QString& path, int maxCount);
    // The paths in menu order, as they are stored between runs.
    QStringList Paths() const;
    // The path an entry's caption names: the text after its first point and the blank after it.
    static QString PathOfCaption(const QString& caption);

signals:
    void chosen(const QString& path);

private:
    void UpdateButton();

    QMenu* submenu_;
    QMenu* popup_;
    QToolButton* openButton_;
};

}  // namespace tvx
