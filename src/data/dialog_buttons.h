// The button row of the program's dialogs: the default button and "Отмена", to the right.
#pragma once

#include <QString>

class QDialog;
class QHBoxLayout;
class QPushButton;

namespace tvx {

struct DialogButtons {
    QPushButton* ok;
    QPushButton* cancel;
    QHBoxLayout* row;
};

// `ok` closes the dialog with Accepted unless okAccepts is off (the caller decides then);
// "Отмена" closes it with Rejected.
DialogButtons MakeDialogButtons(QDialog* dialog, const char* okName, const QString& okCaption, bool okAccepts = true);

}  // namespace tvx
