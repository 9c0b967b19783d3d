// The preferences dialog "Настройки": recent-files count, two look-and-feel options, the prompt
// form and the two output caps. Apply writes through to the profile, the engine and the store.
#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace tvx {

class TPreferencesForm : public QDialog {
    Q_OBJECT
public:
    explicit TPreferencesForm(QWidget* parent);

    QTabWidget* Pages;
    QSpinBox* seRecentFilesCount;
    QCheckBox* cbExtendedBorders;
    QCheckBox* cbMinimizing;
    QRadioButton* rbInvitation[5];
    QLineEdit* eInvitationCustom;
    QSpinBox* seCharWidth;
    QSpinBox* seMaxRowCount;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QPushButton* btnApply;

    void Apply();

private:
    QWidget* ApplicationPage();
    QWidget* InterfacePage();
    QWidget* OutputPage();
    void Changed();
    void Fill();
};

}  // namespace tvx
