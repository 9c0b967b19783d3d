#include "shell/plan_page.h"

#include <QAction>
#include <QFileDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QTextDocument>
#include <stdexcept>

#include "data/main_dm.h"
#include "data/plan_query.h"
#include "shell/main_form.h"
#include "shell/script_editor.h"

namespace tvx {

TPlanPage::TPlanPage(TMainForm& form, TMainDM& dm) : QObject(&form), form_(form), dm_(dm)
{
    QPlainTextEdit* pane = form_.PlanPane();
    QFont font("Courier New");
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(13);
    pane->setFont(font);
    pane->setLineWrapMode(QPlainTextEdit::NoWrap);
    pane->setStyleSheet("QPlainTextEdit { background: white; }");
    pane->document()->setDocumentMargin(5);
    connect(form_.Action("actRefreshPlan"), &QAction::triggered, this, &TPlanPage::actRefreshPlanExecute);
    connect(form_.Action("actPlanSave"), &QAction::triggered, this, &TPlanPage::actPlanSaveExecute);
    connect(form_.Action("actPrintPlan"), &QAction::triggered, this, &TPlanPage::actPrintPlanExecute);
}

void TPlanPage::actRefreshPlanExecute()
{
    if (form_.Running())
        return;
    QPlainTextEdit* pane = form_.PlanPane();
    pane->clear();
    TVxOracleScript& script = dm_.Script();
    script.Lines.setText(form_.Editor()->text().toStdString());
    script.Parse();
    const TVxOracleCommand* last = nullptr;
    for (int i = 0; i < script.Commands.Count(); ++i)
        if (script.Commands[i].Kind == ckSelect)
            last = &script.Commands[i];
    if (!last)
        return;
    const std::string statement = last->Text();  // as typed: no substitution on this path
    pane->appendPlainText(QString::fromStdString(statement));
    pane->appendPlainText(QString());
    std::vector<std::string> lines;
    QString error;
    try {
        dm_.OnEngine([&] { ExplainPlan(dm_.Session, dm_.ServerVersion, statement, lines); });
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    for (const std::string& line : lines)
        pane->appendPlainText(QString::fromStdString(line));
    pane->ensureCursorVisible();
    if (!error.isEmpty())
        QMessageBox::critical(&form_, "Ошибка", error);
}

void TPlanPage::SaveTo(const QString& path) const
{
    QSaveFile file(path);
    QString text = form_.PlanPane()->toPlainText();
    const QByteArray bytes = (text.replace('\n', "\r\n") + "\r\n").toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(file.errorString().toStdString());
}

void TPlanPage::PrintTo(QPrinter& printer) const
{
    printer.setDocName("План запроса");
    QTextDocument document;
    document.setDefaultFont(form_.PlanPane()->font());
    document.setPlainText(form_.PlanPane()->toPlainText());
    document.print(&printer);
}

void TPlanPage::actPlanSaveExecute()
{
    QFileDialog dialog(&form_);
    dialog.setObjectName("PlanSaveDialog");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilters({"Текстовые файлы (*.txt)", "Все (*)"});
    dialog.setDefaultSuffix("txt");
    dialog.selectFile("Plan.txt");  // every time, whatever was saved before
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    try {
        SaveTo(dialog.selectedFiles().first());
    } catch (const std::exception& e) {
        QMessageBox::critical(&form_, "Ошибка", QString::fromUtf8(e.what()));
    }
}

void TPlanPage::actPrintPlanExecute()
{
    QPrinter printer;
    QPrintDialog dialog(&printer, &form_);
    if (dialog.exec() == QDialog::Accepted)
        PrintTo(printer);
}

}  // namespace tvx
