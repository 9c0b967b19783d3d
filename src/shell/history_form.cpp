#include "shell/history_form.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/dialog_buttons.h"
#include "engine/oracle_script.h"
#include "shell/script_editor.h"

namespace tvx {

THistoryForm::THistoryForm(QWidget* parent, const TVxOracleScript& script) : QDialog(parent), script_(script)
{
    setObjectName("THistoryForm");
    setWindowTitle("История команд");
    ListBox = new QListWidget(this);
    ListBox->setObjectName("ListBox");
    ListBox->setMinimumHeight(60);
    seSQL = new TScriptEditor(this, true);
    seSQL->setObjectName("seSQL");
    seSQL->setMinimumHeight(60);
    seSQL->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* copy = new QAction("Копировать", seSQL);
    copy->setShortcut(QKeySequence("Ctrl+C"));
    connect(copy, &QAction::triggered, seSQL, &QsciScintilla::copy);
    auto* selectAll = new QAction("Выделить всё", seSQL);
    selectAll->setShortcut(QKeySequence("Ctrl+A"));
    connect(selectAll, &QAction::triggered, seSQL, [this] { seSQL->selectAll(); });
    seSQL->addActions({copy, selectAll});

    DialogButtons buttons = MakeDialogButtons(this, "btnSelect", "Выбрать");
    btnSelect = buttons.ok;
    btnCancel = buttons.cancel;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Список команд:", this));
    layout->addWidget(ListBox, 1);
    layout->addWidget(new QLabel("Текст команды:", this));
    layout->addWidget(seSQL, 1);
    layout->addLayout(buttons.row);
    // The client area the dialog was designed with; the list and the text share its height.
    setFixedSize(484, 310);

    for (int i = 0; i < script.HistoryCount(); ++i) {
        QString text = QString::fromStdString(script.HistoryItem(i));
        text.replace("\r\n", " ");
        ListBox->addItem(QString("%1. %2").arg(i + 1).arg(text));
    }
    connect(ListBox, &QListWidget::currentRowChanged, this, &THistoryForm::ShowEntry);
    connect(ListBox, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    ListBox->setFocus();
    if (ListBox->count() > 0)
        ListBox->setCurrentRow(0);
}

void THistoryForm::ShowEntry(int index)
{
    if (index >= 0 && index < script_.HistoryCount())
        seSQL->setText(QString::fromStdString(script_.HistoryItem(index)));
}

int THistoryForm::SelectedIndex() const
{
    return ListBox->currentRow();
}

}  // namespace tvx
