// The Plan page: the execution plan of the last SELECT in the editor, worked out on request,
// saved to a text file or printed.
#pragma once

#include <QObject>

class QPrinter;

namespace tvx {

class TMainDM;
class TMainForm;

class TPlanPage : public QObject {
    Q_OBJECT
public:
    TPlanPage(TMainForm& form, TMainDM& dm);

    void actRefreshPlanExecute();
    // The pane's lines, each ended by CR LF; throws std::runtime_error with the reason.
    void SaveTo(const QString& path) const;
    // The pane as a document titled "План запроса".
    void PrintTo(QPrinter& printer) const;

private:
    void actPlanSaveExecute();
    void actPrintPlanExecute();

    TMainForm& form_;
    TMainDM& dm_;
};

}  // namespace tvx
