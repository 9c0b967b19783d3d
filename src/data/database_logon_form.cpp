#include "data/database_logon_form.h"

#include "data/dialog_buttons.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tvx {

TDatabaseLogonForm::TDatabaseLogonForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("TDatabaseLogonForm");
    setWindowTitle("Подключение к базе данных");
    eUserName = new QLineEdit(this);
    eUserName->setObjectName("eUserName");
    ePassword = new QLineEdit(this);
    ePassword->setObjectName("ePassword");
    ePassword->setEchoMode(QLineEdit::Password);
    ePassword->setStyleSheet("lineedit-password-character: 42");  // a password shows as "*"
    cmbDatabase = new QComboBox(this);
    cmbDatabase->setObjectName("cmbDatabase");
    cmbDatabase->setEditable(true);
    cmbDatabase->setInsertPolicy(QComboBox::NoInsert);
    cmbMode = new QComboBox(this);
    cmbMode->setObjectName("cmbMode");
    cmbMode->addItems({"NORMAL", "SYSDBA", "SYSOPER"});
    for (QWidget* w : {static_cast<QWidget*>(eUserName), static_cast<QWidget*>(ePassword),
                       static_cast<QWidget*>(cmbDatabase), static_cast<QWidget*>(cmbMode)})
        w->setMinimumWidth(200);

    auto* fields = new QFormLayout;
    fields->addRow("Имя пользователя:", eUserName);
    fields->addRow("Пароль:", ePassword);
    fields->addRow("База данных:", cmbDatabase);
    fields->addRow("Режим:", cmbMode);

    DialogButtons buttons = MakeDialogButtons(this, "btnOk", "Подключиться");
    btnOk = buttons.ok;
    btnCancel = buttons.cancel;

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addSpacing(6);
    layout->addLayout(buttons.row);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TDatabaseLogonForm::FocusFirstEmptyField()
{
    if (eUserName->text().isEmpty())
        eUserName->setFocus();
    else if (ePassword->text().isEmpty())
        ePassword->setFocus();
    else if (cmbDatabase->currentText().isEmpty())
        cmbDatabase->setFocus();
}

}  // namespace tvx
