// The history dialog: every remembered run, one per line, and the full text of the chosen one.
#pragma once

#include <QDialog>

class QListWidget;
class QPushButton;

namespace tvx {

class TScriptEditor;
class TVxOracleScript;

class THistoryForm : public QDialog {
    Q_OBJECT
public:
    THistoryForm(QWidget* parent, const TVxOracleScript& script);

    QListWidget* ListBox;
    TScriptEditor* seSQL;
    QPushButton* btnSelect;
    QPushButton* btnCancel;

    int SelectedIndex() const;

private:
    void ShowEntry(int index);

    const TVxOracleScript& script_;
};

}  // namespace tvx
