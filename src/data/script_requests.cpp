// The engine's requests for ACCEPT (a value from the user) and SPOOL OUT (printing).
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrinter>
#include <QPrinterInfo>

#include "data/main_dm.h"
#include "data/print_text_file.h"

namespace tvx {

HostAnswer TMainDM::OnValueRequested(ValueRequest& request)
{
    bool given = false;
    OnWindowThread([&] {
        QInputDialog dialog(Window);
        dialog.setObjectName("TAcceptForm");
        dialog.setWindowTitle("Ввод значения");
        dialog.setInputMode(QInputDialog::TextInput);
        // NOPROMPT leaves the console silent; a dialog still says what it asks for.
        dialog.setLabelText(QString::fromStdString(request.prompt.empty() ? request.name + ":" : request.prompt));
        dialog.setTextEchoMode(request.hide ? QLineEdit::Password : QLineEdit::Normal);
        if (request.hasDefault && !request.hide)
            dialog.setTextValue(QString::fromStdString(request.defaultValue));
        dialog.setOkButtonText("OK");
        dialog.setCancelButtonText("Отмена");
        given = dialog.exec() == QDialog::Accepted;
        if (given)
            request.value = dialog.textValue().toStdString();
    });
    if (given)
        return HostAnswer::Done;
    // Cancelling the question cancels the script, as a break at the console's prompt does.
    host_->Stop();
    return HostAnswer::Cancelled;
}

HostAnswer TMainDM::OnPrintRequested(const std::string& path)
{
    QString error;
    const QPrinterInfo printerInfo = QPrinterInfo::defaultPrinter();
    bool printed = false;
    if (printerInfo.isNull()) {
        error = "В системе нет принтера.";
    } else {
        // Painting on a printer needs no window: the run's own thread prints.
        QPrinter printer(printerInfo);
        printer.setDocName(QString::fromStdString(path));
        printed = PrintTextFile(QString::fromStdString(path), printer, &error);
    }
    if (printed)
        return HostAnswer::Done;
    OnWindowThread([&] {
        QMessageBox box(QMessageBox::Critical, "Ошибка", "Ошибка печати текста.", QMessageBox::Ok, Window);
        box.setInformativeText(error);
        box.exec();
    });
    return HostAnswer::Cancelled;
}

}  // namespace tvx
