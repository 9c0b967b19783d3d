// The chart of the Graph page (`DBChart`): line, bar and pie series built from the columns of
// the table view's last result, printing, and a picture for the clipboard.
#pragma once

#include <QImage>
#include <QtCharts/QChartView>

class QPrinter;

namespace tvx {

struct TTableResult;

enum class SeriesType { Line, Pie, Bar };

class TResultChart : public QChartView {
    Q_OBJECT
public:
    explicit TResultChart(QWidget* parent = nullptr);
    // A line series keeps at most this many points: of longer ones, the highest and the lowest
    // point of each run of neighbouring rows.
    static constexpr int kMaxLinePoints = 4000;
    // A pie shows at most this many slices: the first rows, and the rest as one slice "Прочие".
    static constexpr size_t kMaxPieSlices = 100;

    // Removes every series (and the axes that went with them).
    void ClearChart();
    // Clears the chart and builds it from the result. False when the data do not fit the
    // type (a text column where numbers are needed, a pie without a second column): the chart
    // then keeps the series built before the offending column, and the caller says so.
    bool BuildChart(const TTableResult* result, SeriesType type);
    int SeriesCount() const;
    // The chart on one page, filling its printable area.
    void PrintTo(QPrinter& printer);
    // The chart at its current size on white.
    QImage Picture();

private:
    bool BuildXYChart(const TTableResult& result, bool bars);
    bool BuildPie(const TTableResult& result);
};

}  // namespace tvx
