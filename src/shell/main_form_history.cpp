// Command history: previous, next and the history dialog.
#include <QLabel>

#include "data/main_dm.h"
#include "shell/history_form.h"
#include "shell/main_form.h"
#include "shell/script_editor.h"

namespace tvx {

void TMainForm::LoadEditorFromEngine()
{
    seSQL->clear();
    seSQL->setText(QString::fromStdString(dm_.Script().Lines.text()).replace("\r\n", "\n"));
    ShowCommandNumber();
}

void TMainForm::actPrevCommandExecute()
{
    dm_.Script().HistoryPrev();
    LoadEditorFromEngine();
}

void TMainForm::actNextCommandExecute()
{
    dm_.Script().HistoryNext();
    LoadEditorFromEngine();
}

void TMainForm::actHistoryCommandExecute()
{
    THistoryForm form(this, dm_.Script());
    if (form.exec() != QDialog::Accepted || form.SelectedIndex() < 0)
        return;
    const int index = form.SelectedIndex();
    seSQL->setText(QString::fromStdString(dm_.Script().HistoryItem(index)).replace("\r\n", "\n"));
    dm_.Script().HistoryIndex = index;
    ShowCommandNumber();
}

}  // namespace tvx
