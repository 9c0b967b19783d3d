// The commands the data module takes over from the engine: SET TABLE, SET GRAPH and SET SERIES,
// and every SELECT while the table or graph view is on. Called on the engine's run thread.
#include <QMetaObject>
#include <QString>

#include "data/main_dm.h"
#include "data/table_query.h"
#include "text/output_document.h"
#include "text/vx_str_utils.h"

namespace tvx {

void TMainDM::SetViewModes(bool table, bool graph)
{
    tableMode_ = table;
    graphMode_ = graph;
}

bool TMainDM::OnCommand(OfferedCommand& command)
{
    if (command.kind() == ckSet)
        return SetViewOption(command);
    if (command.kind() == ckSelect)
        return TakeSelect(command);
    return false;
}

bool TMainDM::SetViewOption(OfferedCommand& command)
{
    const std::string option = UpperAscii(ExtractWord(2, command.text(), " "));
    const std::string value = ExtractWord(3, command.text(), " ");
    std::string error;
    if (option == "TABLE" || option == "GRAPH") {
        if (value != "ON" && value != "OFF")
            error = option + " должно быть установлено в ON или OFF";
        else
            (option == "TABLE" ? tableMode_ : graphMode_) = value == "ON";
    } else if (option == "SERIES") {
        if (value != "LINE" && value != "PIE" && value != "BAR")
            error = "SERIES должно быть установлено в LINE, PIE или BAR";
    } else {
        return false;  // the engine's own SET
    }
    if (!error.empty()) {
        command.Write(error, clRed, true, 10, 0);
        return true;
    }
    QMetaObject::invokeMethod(
        this,
        [this, o = QString::fromStdString(option), v = QString::fromStdString(value)] { emit viewOptionSet(o, v); },
        Qt::QueuedConnection);
    return true;
}

bool TMainDM::TakeSelect(OfferedCommand& command)
{
    if (!tableMode_ && !graphMode_) {
        QMetaObject::invokeMethod(this, [this] { emit textSelectStarted(); }, Qt::QueuedConnection);
        return false;
    }
    std::string error;
    std::shared_ptr<const TTableResult> result(RunTableQuery(command, Session, error).release(),
                                               [this](const TTableResult* r) { RetireResult(r); });
    QMetaObject::invokeMethod(
        this,
        [this, result, e = QString::fromStdString(error)] {
            odsTable = result;
            emit tableQueryDone(e);
        },
        Qt::QueuedConnection);
    return true;
}

// A result's statement belongs to the session, which the run thread uses: it is freed there.
void TMainDM::RetireResult(const TTableResult* result)
{
    if (!result)
        return;
    if (!host_ || std::this_thread::get_id() == runThread_) {
        delete result;
        return;
    }
    std::lock_guard lock(retiredMutex_);
    retired_.push_back(result);
}

void TMainDM::FreeRetiredResults()
{
    std::vector<const TTableResult*> retired;
    {
        std::lock_guard lock(retiredMutex_);
        retired.swap(retired_);
    }
    for (const TTableResult* result : retired)
        delete result;
}

}  // namespace tvx
