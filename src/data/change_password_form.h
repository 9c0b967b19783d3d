// The change-password dialog, used by PASSWORD and by a logon whose password has expired.
#pragma once

#include <QDialog>
#include <string>

class QLineEdit;
class QLabel;
class QPushButton;

namespace tvx {

class TChangePasswordForm : public QDialog {
    Q_OBJECT
public:
    explicit TChangePasswordForm(QWidget* parent);

    QLineEdit* eOldPassword;
    QLineEdit* eNewPassword;
    QLineEdit* eRepeatPassword;
    QPushButton* btnChange;
    QPushButton* btnCancel;

    // No use of the dialog shows the old password: hide it and close the gap it leaves.
    void HideOldPassword();

private:
    QLabel* lblOldPassword;
};

// Shows the dialog for `userName` until the two new passwords agree (ignoring letter case) or it
// is cancelled. On OK sets `password` to the new one and `oldPassword` to the old-password field
// when returnOld is set, else to the new one; returns QDialog::Accepted, or the cancelling result.
int ChangePasswordDialog(QWidget* parent, const std::string& userName, std::string& oldPassword,
                         std::string& password, bool returnOld);

}  // namespace tvx
