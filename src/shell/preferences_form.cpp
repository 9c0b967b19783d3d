#include "shell/preferences_form.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "data/dialog_buttons.h"
#include "data/profile.h"
#include "shell/skin_manager.h"
#include "data/vx_reg_utils.h"

namespace tvx {

TSkinManager SkinManager;

namespace {

QSpinBox* spinField(QWidget* parent, const char* name, int low, int high)
{
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(name);
    spin->setRange(low, high);
    spin->setMinimumWidth(90);
    return spin;
}

}  // namespace

TPreferencesForm::TPreferencesForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("TPreferencesForm");
    setWindowTitle("Настройки");
    Pages = new QTabWidget(this);
    Pages->setObjectName("Pages");
    Pages->setTabPosition(QTabWidget::West);
    // The three rotated captions must fit the dialog's fixed height without scroll arrows.
    Pages->tabBar()->setUsesScrollButtons(false);
    Pages->tabBar()->setElideMode(Qt::ElideNone);
    Pages->setStyleSheet("QTabBar::tab { padding: 6px 3px; }");
    Pages->addTab(ApplicationPage(), "Приложение");
    Pages->addTab(InterfacePage(), "Интерфейс");
    Pages->addTab(OutputPage(), "Вывод");
    Pages->setCurrentIndex(0);

    DialogButtons buttons = MakeDialogButtons(this, "btnOK", "OK", false);
    btnOK = buttons.ok;
    btnCancel = buttons.cancel;
    btnApply = new QPushButton("Применить", this);
    btnApply->setObjectName("btnApply");
    connect(btnOK, &QPushButton::clicked, this, [this] {
        if (btnApply->isEnabled())
            Apply();
        accept();
    });
    connect(btnApply, &QPushButton::clicked, this, &TPreferencesForm::Apply);
    buttons.row->addWidget(btnApply);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(Pages);
    layout->addLayout(buttons.row);
    setFixedSize(544, 300);

    Fill();
    btnApply->setEnabled(false);
}

QWidget* TPreferencesForm::ApplicationPage()
{
    auto* page = new QWidget;
    seRecentFilesCount = spinField(page, "seRecentFilesCount", 1, 100);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("Помнить список из", page));
    row->addWidget(seRecentFilesCount);
    row->addWidget(new QLabel("последних открытых файлов", page));
    row->addStretch();
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(row);
    layout->addStretch();
    connect(seRecentFilesCount, &QSpinBox::valueChanged, this, &TPreferencesForm::Changed);
    return page;
}

QWidget* TPreferencesForm::InterfacePage()
{
    auto* page = new QWidget;
    cbExtendedBorders = new QCheckBox("Расширенные границы", page);
    cbExtendedBorders->setObjectName("cbExtendedBorders");
    auto* animation = new QGroupBox("Анимация", page);
    cbMinimizing = new QCheckBox("Минимизация приложения", animation);
    cbMinimizing->setObjectName("cbMinimizing");
    (new QVBoxLayout(animation))->addWidget(cbMinimizing);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(cbExtendedBorders);
    layout->addWidget(animation);
    layout->addStretch();
    for (QCheckBox* box : {cbExtendedBorders, cbMinimizing})
        connect(box, &QCheckBox::toggled, this, &TPreferencesForm::Changed);
    return page;
}

QWidget* TPreferencesForm::OutputPage()
{
    auto* page = new QWidget;
    auto* echo = new QGroupBox("Эхо команды", page);
    auto* group = new QButtonGroup(this);
    const char* captions[5] = {"SQL>", "DATABASE>", "USERNAME@DATABASE>", "USERNAME@DATABASE(SID)>",
                               "пользовательское значение:"};
    auto* grid = new QGridLayout(echo);
    for (int i = 0; i < 5; ++i) {
        rbInvitation[i] = new QRadioButton(captions[i], echo);
        rbInvitation[i]->setObjectName(QString("rbInvitation%1").arg(i + 1));
        group->addButton(rbInvitation[i], i);
        grid->addWidget(rbInvitation[i], i < 3 ? i : i - 3, i < 3 ? 0 : 1);
    }
    eInvitationCustom = new QLineEdit(echo);
    eInvitationCustom->setObjectName("eInvitationCustom");
    grid->addWidget(eInvitationCustom, 2, 1);
    rbInvitation[0]->setChecked(true);
    connect(group, &QButtonGroup::idClicked, this, [this] {
        eInvitationCustom->setEnabled(rbInvitation[4]->isChecked());
        Changed();
    });
    connect(eInvitationCustom, &QLineEdit::textChanged, this, &TPreferencesForm::Changed);

    seCharWidth = spinField(page, "seCharWidth", 1, 1000);
    seMaxRowCount = spinField(page, "seMaxRowCount", 1, 1000000);
    auto* caps = new QGridLayout;
    caps->addWidget(new QLabel("Максимальная ширина столбца (в символах):", page), 0, 0);
    caps->addWidget(seCharWidth, 0, 1);
    caps->addWidget(new QLabel("Максимальное количество выводимых строк:", page), 1, 0);
    caps->addWidget(seMaxRowCount, 1, 1);
    caps->setColumnStretch(2, 1);
    for (QSpinBox* spin : {seCharWidth, seMaxRowCount})
        connect(spin, &QSpinBox::valueChanged, this, &TPreferencesForm::Changed);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(echo);
    layout->addLayout(caps);
    layout->addStretch();
    return page;
}

void TPreferencesForm::Fill()
{
    if (Profile.InvitationIndex >= 0 && Profile.InvitationIndex <= 4)
        rbInvitation[Profile.InvitationIndex]->setChecked(true);
    eInvitationCustom->setText(QString::fromStdString(Profile.InvitationCustom));
    eInvitationCustom->setEnabled(rbInvitation[4]->isChecked());
    seRecentFilesCount->setValue(Profile.RecentFilesCount);
    seCharWidth->setValue(Profile.CharWidth);
    seMaxRowCount->setValue(Profile.MaxRowCount);
    cbExtendedBorders->setChecked(SkinManager.ExtendedBorders);
    cbMinimizing->setChecked(SkinManager.Minimizing);
}

void TPreferencesForm::Changed()
{
    if (isVisible())
        btnApply->setEnabled(true);
}

void TPreferencesForm::Apply()
{
    Profile.SetInvitationIndex(-1);
    Profile.InvitationCustom = eInvitationCustom->text().toStdString();
    int index = 0;
    for (int i = 0; i < 5; ++i)
        if (rbInvitation[i]->isChecked())
            index = i;
    Profile.SetInvitationIndex(index);
    Profile.SetCharWidth(seCharWidth->value());
    Profile.RecentFilesCount = seRecentFilesCount->value();
    Profile.SetMaxRowCount(seMaxRowCount->value());
    Profile.Save();

    SkinManager.ExtendedBorders = cbExtendedBorders->isChecked();
    SkinManager.Minimizing = cbMinimizing->isChecked();
    auto store = OpenSettingsStore();
    store->beginGroup("Preferences/Interface");
    WriteRegBool(*store, "ExtendedBorders", SkinManager.ExtendedBorders);
    store->endGroup();
    store->beginGroup("Preferences/Interface/AnimEffects");
    WriteRegBool(*store, "Minimizing", SkinManager.Minimizing);
    store->endGroup();
    btnApply->setEnabled(false);
}

}  // namespace tvx
