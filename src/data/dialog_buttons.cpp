#include "data/dialog_buttons.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

namespace tvx {

DialogButtons MakeDialogButtons(QDialog* dialog, const char* okName, const QString& okCaption, bool okAccepts)
{
    DialogButtons b;
    b.ok = new QPushButton(okCaption, dialog);
    b.ok->setObjectName(okName);
    b.ok->setDefault(true);
    b.cancel = new QPushButton("Отмена", dialog);
    b.cancel->setObjectName("btnCancel");
    if (okAccepts)
        QObject::connect(b.ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(b.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    b.row = new QHBoxLayout;
    b.row->addStretch();
    b.row->addWidget(b.ok);
    b.row->addWidget(b.cancel);
    return b;
}

}  // namespace tvx
