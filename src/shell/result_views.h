// The table and graph views of the main window: the mode and chart-type actions, the grid and
// the chart fed from the data module's last result, the export, chart printing and copying, and
// the cell value viewer.
#pragma once

#include <QObject>
#include <QString>

#include "data/grid_export.h"
#include "shell/result_chart.h"

namespace tvx {

class TMainDM;
class TMainForm;
class TResultGrid;

class TResultViews : public QObject {
    Q_OBJECT
public:
    TResultViews(TMainForm& form, TMainDM& dm);

    TResultGrid* Grid() const { return grid_; }
    TResultChart* Chart() const { return chart_; }
    SeriesType ChartType() const;

    // A run starts: the result is let go of and the Table page empties.
    void CloseResult();
    // The idle rules of the actions that need a result.
    void UpdateActions();
    // Columns from the result's fields, export on, the Table page in front.
    void FitGridColumns();
    // The chart of the current result in the checked type; the format error when it does not fit.
    void BuildChart();
    void ClearChart();
    // Writes all rows in a format; false after telling the user why not.
    bool ExportTo(const QString& path, ExportFormat format);
    // The viewer for one cell of the grid (row and column of the model).
    void ShowCellValue(int row, int column);

private:
    void ConnectActions();
    void ModeToggled();
    void actTableModeExecute();
    void actGraphModeExecute();
    void TypeSeriesExecute();
    void ViewOptionSet(const QString& option, const QString& value);
    void TableQueryDone(const QString& error);
    void actFileExportExecute();
    void actGraphPrintExecute();
    void actGraphCopyExecute();
    void actCellExecute();
    int PageIndex(const char* name) const;
    void ShowPage(const char* name);

    TMainForm& form_;
    TMainDM& dm_;
    TResultGrid* grid_;
    TResultChart* chart_;
    bool fromScript_ = false;  // a script's SET changes the checks: the data module knows already
};

// A modal message box with the error icon that does not hold up the caller.
void ShowErrorBox(QWidget* parent, const QString& caption, const QString& text);

}  // namespace tvx
