// The logon dialog: user name, password, database and connect mode.
#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace tvx {

class TDatabaseLogonForm : public QDialog {
    Q_OBJECT
public:
    explicit TDatabaseLogonForm(QWidget* parent);

    QLineEdit* eUserName;
    QLineEdit* ePassword;
    QComboBox* cmbDatabase;
    QComboBox* cmbMode;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    // The first empty field of user name, password and database takes the focus.
    void FocusFirstEmptyField();
};

}  // namespace tvx
