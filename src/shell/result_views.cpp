#include "shell/result_views.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QTabWidget>

#include "data/blocking_call.h"
#include "data/cell_form.h"
#include "data/main_dm.h"
#include "shell/main_form.h"
#include "shell/result_grid.h"
#include "shell/result_grid_model.h"
#include "shell/script_editor.h"

namespace tvx {

namespace {

const char* const kExportFilters[] = {"excel (*.xlsx)", "text (*.txt)", "csv (*.csv)", "html (*.html)", "rtf (*.rtf)"};
const char* const kExportSuffixes[] = {"xlsx", "txt", "csv", "html", "rtf"};

}  // namespace

void ShowErrorBox(QWidget* parent, const QString& caption, const QString& text)
{
    auto* box = new QMessageBox(QMessageBox::Critical, caption, text, QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
}

TResultViews::TResultViews(TMainForm& form, TMainDM& dm)
    : QObject(&form), form_(form), dm_(dm), grid_(form.findChild<TResultGrid*>("DBGrid")),
      chart_(form.findChild<TResultChart*>("DBChart"))
{
    ConnectActions();
    connect(&dm_, &TMainDM::viewOptionSet, this, &TResultViews::ViewOptionSet);
    connect(&dm_, &TMainDM::tableQueryDone, this, &TResultViews::TableQueryDone);
    connect(&dm_, &TMainDM::textSelectStarted, this, [this] { ShowPage("tsOutput"); });
}

void TResultViews::ConnectActions()
{
    auto on = [this](const char* name, void (TResultViews::*handler)()) {
        connect(form_.Action(name), &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    };
    connect(form_.Action("actTableMode"), &QAction::toggled, this, &TResultViews::ModeToggled);
    connect(form_.Action("actGraphMode"), &QAction::toggled, this, &TResultViews::ModeToggled);
    on("actTableMode", &TResultViews::actTableModeExecute);
    on("actGraphMode", &TResultViews::actGraphModeExecute);
    for (const char* name : {"actLineSeries", "actPieSeries", "actBarSeries"})
        on(name, &TResultViews::TypeSeriesExecute);
    on("actFileExport", &TResultViews::actFileExportExecute);
    on("actGraphPrint", &TResultViews::actGraphPrintExecute);
    on("actGraphCopy", &TResultViews::actGraphCopyExecute);
    on("actCell", &TResultViews::actCellExecute);
}

int TResultViews::PageIndex(const char* name) const
{
    return form_.Pages()->indexOf(form_.Pages()->findChild<QWidget*>(name));
}

void TResultViews::ShowPage(const char* name)
{
    form_.Pages()->setCurrentIndex(PageIndex(name));
}

SeriesType TResultViews::ChartType() const
{
    if (form_.Action("actPieSeries")->isChecked())
        return SeriesType::Pie;
    return form_.Action("actBarSeries")->isChecked() ? SeriesType::Bar : SeriesType::Line;
}

void TResultViews::ModeToggled()
{
    const bool table = form_.Action("actTableMode")->isChecked(), graph = form_.Action("actGraphMode")->isChecked();
    QWidget* shown = form_.Pages()->currentWidget();
    form_.Pages()->setTabVisible(PageIndex("tsTable"), table);
    form_.Pages()->setTabVisible(PageIndex("tsGraph"), graph);
    // A page whose tab went is not left in front: the page of the mode still on takes its place.
    if (!form_.Pages()->isTabVisible(form_.Pages()->indexOf(shown)))
        ShowPage(table ? "tsTable" : graph ? "tsGraph" : "tsOutput");
    if (!fromScript_)
        dm_.SetViewModes(table, graph);
}

void TResultViews::actTableModeExecute()
{
    const bool table = form_.Action("actTableMode")->isChecked(), graph = form_.Action("actGraphMode")->isChecked();
    // With the table off and the graph on, the graph's page takes the place of the table's.
    ShowPage(table ? "tsTable" : graph ? "tsGraph" : "tsOutput");
}

void TResultViews::actGraphModeExecute()
{
    const bool table = form_.Action("actTableMode")->isChecked(), graph = form_.Action("actGraphMode")->isChecked();
    if (!table && !graph)
        ShowPage("tsOutput");
    ClearChart();
}

void TResultViews::TypeSeriesExecute()
{
    BuildChart();
    ShowPage("tsGraph");
}

void TResultViews::ViewOptionSet(const QString& option, const QString& value)
{
    fromScript_ = true;
    if (option == "TABLE" || option == "GRAPH") {
        QAction* action = form_.Action(option == "TABLE" ? "actTableMode" : "actGraphMode");
        action->setChecked(value == "ON");
        fromScript_ = false;
        option == "TABLE" ? actTableModeExecute() : actGraphModeExecute();
        return;
    }
    const char* name = value == "PIE" ? "actPieSeries" : value == "BAR" ? "actBarSeries" : "actLineSeries";
    form_.Action(name)->setChecked(true);
    fromScript_ = false;
    BuildChart();
}

void TResultViews::TableQueryDone(const QString& error)
{
    grid_->Model()->SetResult(dm_.odsTable);
    if (!error.isEmpty()) {
        ShowErrorBox(&form_, "Ошибка", error);
        form_.Editor()->setFocus();
    }
    if (form_.Action("actTableMode")->isChecked())
        FitGridColumns();
    if (form_.Action("actGraphMode")->isChecked()) {
        BuildChart();
        ShowPage("tsGraph");
    }
}

void TResultViews::CloseResult()
{
    dm_.odsTable.reset();
    grid_->Model()->SetResult(nullptr);
}

void TResultViews::UpdateActions()
{
    const bool open = dm_.odsTable != nullptr;
    form_.Action("actFileExport")->setEnabled(open);
    form_.Action("actCell")->setEnabled(open);
}

void TResultViews::FitGridColumns()
{
    if (!dm_.odsTable)
        return;
    grid_->FitGridColumns();
    form_.Action("actFileExport")->setEnabled(true);
    ShowPage("tsTable");
}

void TResultViews::ClearChart()
{
    chart_->ClearChart();
}

void TResultViews::BuildChart()
{
    if (!chart_->BuildChart(dm_.odsTable.get(), ChartType()))
        ShowErrorBox(&form_, "Tarvex for Oracle", "Неправильный формат данных");
}

bool TResultViews::ExportTo(const QString& path, ExportFormat format)
{
    if (!dm_.odsTable)
        return false;
    // A million rows take seconds to write: the window keeps painting meanwhile. The result
    // is immutable once shown, and this copy keeps it alive if a new one replaces it.
    std::shared_ptr<const TTableResult> table = dm_.odsTable;
    const std::string target = path.toStdString();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        RunOffUiThread([&] { ExportResult(*table, target, format); });
    } catch (const std::exception& e) {
        QApplication::restoreOverrideCursor();
        ShowErrorBox(&form_, "Ошибка", QString::fromUtf8(e.what()));
        return false;
    }
    QApplication::restoreOverrideCursor();
    return true;
}

void TResultViews::actFileExportExecute()
{
    QFileDialog dialog(&form_, "Экспорт");
    dialog.setObjectName("ExportDialog");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QStringList filters;
    for (const char* filter : kExportFilters)
        filters << filter;
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(kExportSuffixes[0]);
    dialog.selectFile("Export");
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, filters](const QString& filter) {
        dialog.setDefaultSuffix(kExportSuffixes[std::max<qsizetype>(0, filters.indexOf(filter))]);
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const int index = static_cast<int>(std::max<qsizetype>(0, filters.indexOf(dialog.selectedNameFilter())));
    ExportTo(dialog.selectedFiles().first(), static_cast<ExportFormat>(index));
}

void TResultViews::actGraphPrintExecute()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintDialog dialog(&printer, &form_);
    if (dialog.exec() != QDialog::Accepted)
        return;
    chart_->PrintTo(printer);
}

void TResultViews::actGraphCopyExecute()
{
    QApplication::clipboard()->setImage(chart_->Picture());
}

void TResultViews::actCellExecute()
{
    const QModelIndex current = grid_->currentIndex();
    if (dm_.odsTable && current.isValid())
        ShowCellValue(current.row(), current.column());
}

void TResultViews::ShowCellValue(int row, int column)
{
    const std::shared_ptr<const TTableResult> result = dm_.odsTable;
    if (!result || row < 0 || column < 0 || column >= result->columnCount())
        return;
    const oracle::ColumnInfo& field = result->column(column);
    TCellForm form(&form_);
    form.SetCell(QString::fromStdString(field.name), row + 1);
    const bool null = result->isNull(static_cast<size_t>(row), column);
    try {
        std::shared_ptr<oracle::LobLocator> lob = null ? nullptr : result->lob(static_cast<size_t>(row), column);
        if (lob) {
            // The value comes from the server, on the engine's thread, before anything is drawn.
            std::string content;
            dm_.OnEngine([&] { content = lob->read(); });
            if (field.kind == oracle::DataKind::Blob)
                form.ShowBytes(QByteArray(content.data(), static_cast<qsizetype>(content.size())));
            else
                form.ShowText(QString::fromStdString(content));
        } else if (!null && (field.kind == oracle::DataKind::Raw || field.kind == oracle::DataKind::Blob)) {
            // Binary data without a locator come as their hexadecimal text.
            form.ShowBytes(QByteArray::fromHex(grid_->Model()->CellText(row, column).toLatin1()));
        } else {
            form.ShowText(grid_->Model()->CellText(row, column));
        }
    } catch (const std::exception& e) {
        QMessageBox::critical(&form_, "Ошибка", QString::fromUtf8(e.what()));
        return;
    }
    form.exec();
}

}  // namespace tvx
