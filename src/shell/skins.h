// Skins: Qt's own styles, the built-in "Air", and the style sheets (*.qss) of the "Skins" folder
// beside the program. The menu lists them sorted, in columns of at most 20 names.
#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

class QMenu;
class QToolButton;

namespace tvx {

class TSkins : public QObject {
    Q_OBJECT
public:
    // `folder`: the skin folder; `button`: the window's skin button (its caption is the skin).
    TSkins(QString folder, QToolButton* button, QObject* parent);
    ~TSkins() override;

    static constexpr const char* kBuiltIn = "Air";
    static constexpr int kColumnRows = 20;
    // Sorted, duplicates dropped.
    QStringList Names() const;
    // Builds the menu of Names(); called once at window creation (and by tests after changes).
    void BuildMenu();
    QMenu* Menu() const { return menu_; }
    // Applies a skin; false (the look unchanged, after ShowError when `report`) for an unknown
    // or broken one. The skin stored from the last run is selected without a report.
    bool Select(const QString& name, bool report = true);
    QString Current() const { return current_; }
    QString Folder() const { return folder_; }

    std::function<void(const QString&)> ShowError;

private:
    bool ApplySheet(const QString& name, bool report);

    QString folder_;
    QToolButton* button_;
    QMenu* menu_;
    QString current_;
};

}  // namespace tvx
