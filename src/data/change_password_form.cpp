#include "data/change_password_form.h"

#include "data/dialog_buttons.h"
#include "data/dialog_placement.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace tvx {

namespace {

QLineEdit* passwordEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setEchoMode(QLineEdit::Password);
    e->setStyleSheet("lineedit-password-character: 42");  // a password shows as "*"
    e->setMinimumWidth(170);
    return e;
}

}  // namespace

TChangePasswordForm::TChangePasswordForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("TChangePasswordForm");
    setWindowTitle("Смена пароля пользователя");
    eOldPassword = passwordEdit(this, "eOldPassword");
    eNewPassword = passwordEdit(this, "eNewPassword");
    eRepeatPassword = passwordEdit(this, "eRepeatPassword");
    lblOldPassword = new QLabel("Старый пароль:", this);

    auto* fields = new QFormLayout;
    fields->addRow(lblOldPassword, eOldPassword);
    fields->addRow(new QLabel("Новый пароль:", this), eNewPassword);
    fields->addRow(new QLabel("Повторить пароль:", this), eRepeatPassword);

    DialogButtons buttons = MakeDialogButtons(this, "btnChange", "Сменить");
    btnChange = buttons.ok;
    btnCancel = buttons.cancel;
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons.row);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TChangePasswordForm::HideOldPassword()
{
    lblOldPassword->hide();
    eOldPassword->hide();
    eNewPassword->setFocus();
}

int ChangePasswordDialog(QWidget* parent, const std::string& userName, std::string& oldPassword,
                         std::string& password, bool returnOld)
{
    TChangePasswordForm form(parent);
    form.setWindowTitle(form.windowTitle() + " " + QString::fromStdString(userName));
    FitCaption(form);
    form.HideOldPassword();
    for (;;) {
        int result = ExecCentred(form);
        if (result != QDialog::Accepted)
            return result;
        if (form.eNewPassword->text().compare(form.eRepeatPassword->text(), Qt::CaseInsensitive) == 0)
            break;
        QMessageBox::warning(&form, "Смена пароля", "Введённые пароли не совпадают");
    }
    password = form.eNewPassword->text().toStdString();
    oldPassword = returnOld ? form.eOldPassword->text().toStdString() : password;
    return QDialog::Accepted;
}

}  // namespace tvx
