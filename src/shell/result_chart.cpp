#include "shell/result_chart.h"

#include <QDateTime>
#include <QPainter>
#include <QPrinter>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLegend>
#include <QtCharts/QLineSeries>
#include <QtCharts/QPieSeries>
#include <QtCharts/QValueAxis>
#include <numeric>
#include <optional>
#include <vector>

#include "data/cell_values.h"
#include "data/table_result.h"

namespace tvx {

namespace {

// CHAR and VARCHAR2 data: no chart can take them as numbers.
bool isTextColumn(const TTableResult& result, int column)
{
    return result.column(column).kind == oracle::DataKind::String;
}

bool isDateColumn(const TTableResult& result, int column)
{
    return result.column(column).kind == oracle::DataKind::Date;
}

QString cellText(const TTableResult& result, size_t row, int column)
{
    const std::string_view text = result.isNull(row, column) ? std::string_view() : result.text(row, column);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A cell as a chart's number: dates as milliseconds since 1970 (what a date axis reads).
std::optional<double> chartValue(const TTableResult& result, size_t row, int column)
{
    if (result.isNull(row, column))
        return std::nullopt;
    const std::string_view text = result.text(row, column);
    if (!isDateColumn(result, column))
        return NumberValue(text);
    const auto date = DateValueOf(text);
    if (!date)
        return std::nullopt;
    const QDateTime time(QDate(date->year, date->month, date->day), QTime(date->hour, date->minute, date->second));
    return static_cast<double>(time.toMSecsSinceEpoch());
}

QAbstractAxis* xAxisFor(const TTableResult& result)
{
    if (isDateColumn(result, 0)) {
        auto* axis = new QDateTimeAxis;
        axis->setFormat("dd.MM.yyyy");
        return axis;
    }
    auto* axis = new QValueAxis;
    axis->setLabelFormat("%g");
    return axis;
}

// A line of more points than a chart has pixels across draws the same picture as its highest
// and lowest point in each run of neighbours, at a fraction of the cost of laying it out.
QList<QPointF> thinnedLine(const QList<QPointF>& points)
{
    const qsizetype buckets = TResultChart::kMaxLinePoints / 2;
    if (points.size() <= TResultChart::kMaxLinePoints)
        return points;
    QList<QPointF> kept;
    kept.reserve(TResultChart::kMaxLinePoints);
    for (qsizetype b = 0; b < buckets; ++b) {
        const qsizetype first = points.size() * b / buckets, last = points.size() * (b + 1) / buckets;
        qsizetype low = first, high = first;
        for (qsizetype i = first + 1; i < last; ++i) {
            if (points[i].y() < points[low].y())
                low = i;
            if (points[i].y() > points[high].y())
                high = i;
        }
        kept.append(points[std::min(low, high)]);  // in the order of the rows
        if (low != high)
            kept.append(points[std::max(low, high)]);
    }
    return kept;
}

}  // namespace

TResultChart::TResultChart(QWidget* parent) : QChartView(parent)
{
    setObjectName("DBChart");
    setRenderHint(QPainter::Antialiasing);
    QChart* chart = this->chart();
    chart->setTitle(QString());
    chart->setBackgroundBrush(Qt::white);
    chart->legend()->setBackgroundVisible(true);
    chart->legend()->setBrush(QColor(255, 255, 225));  // an info-tip's background
    chart->legend()->setAlignment(Qt::AlignRight);
    QFont font("Tahoma");
    font.setPointSize(9);
    chart->setFont(font);
    chart->legend()->setFont(font);
}

void TResultChart::ClearChart()
{
    chart()->removeAllSeries();
    for (QAbstractAxis* axis : chart()->axes())
        chart()->removeAxis(axis), delete axis;
}

int TResultChart::SeriesCount() const
{
    return static_cast<int>(chart()->series().size());
}

bool TResultChart::BuildChart(const TTableResult* result, SeriesType type)
{
    ClearChart();
    if (!result || result->rowCount() == 0)
        return true;
    if (type == SeriesType::Pie)
        return BuildPie(*result);
    return BuildXYChart(*result, type == SeriesType::Bar);
}

bool TResultChart::BuildXYChart(const TTableResult& result, bool bars)
{
    const int columns = result.columnCount();
    chart()->legend()->setVisible(columns > 2);
    if (isTextColumn(result, 0))
        return false;
    QAbstractAxis* x = bars ? static_cast<QAbstractAxis*>(new QBarCategoryAxis) : xAxisFor(result);
    auto* y = new QValueAxis;
    chart()->addAxis(x, Qt::AlignBottom);
    chart()->addAxis(y, Qt::AlignLeft);
    QBarSeries* barSeries = nullptr;
    if (bars) {
        QStringList categories;
        for (size_t r = 0; r < result.rowCount(); ++r)
            categories << cellText(result, r, 0);
        static_cast<QBarCategoryAxis*>(x)->append(categories);
        barSeries = new QBarSeries;
        chart()->addSeries(barSeries);
        barSeries->attachAxis(x);
        barSeries->attachAxis(y);
    }
    double low = 0, high = 0, left = 0, right = 0;
    bool any = false, ok = true;
    for (int c = 1; c < columns && ok; ++c) {
        const QString title = QString::fromStdString(result.column(c).name);
        QList<QPointF> points;
        auto* set = bars ? new QBarSet(title) : nullptr;
        ok = !isTextColumn(result, c);
        for (size_t r = 0; ok && r < result.rowCount(); ++r) {
            const auto value = chartValue(result, r, c);
            if (set)
                set->append(value.value_or(0));
            const double at = chartValue(result, r, 0).value_or(static_cast<double>(r + 1));
            if (!value)
                continue;
            points.append(QPointF(at, *value));
            low = any ? std::min(low, *value) : *value;
            high = any ? std::max(high, *value) : *value;
            left = any ? std::min(left, at) : at;
            right = any ? std::max(right, at) : at;
            any = true;
        }
        if (set) {
            barSeries->append(set);
        } else {
            auto* line = new QLineSeries;
            line->setName(title);
            line->replace(thinnedLine(points));
            chart()->addSeries(line);
            line->attachAxis(x);
            line->attachAxis(y);
        }
    }
    if (any) {
        y->setRange(std::min(low, bars ? 0.0 : low), high > low ? high : low + 1);
        y->applyNiceNumbers();
        if (auto* dates = qobject_cast<QDateTimeAxis*>(x))
            dates->setRange(QDateTime::fromMSecsSinceEpoch(qint64(left)), QDateTime::fromMSecsSinceEpoch(qint64(right)));
        else if (auto* values = qobject_cast<QValueAxis*>(x))
            values->setRange(left, right > left ? right : left + 1);
    }
    return ok;
}

bool TResultChart::BuildPie(const TTableResult& result)
{
    chart()->legend()->setVisible(true);
    if (result.columnCount() < 2 || isTextColumn(result, 1))
        return false;
    std::vector<double> values(result.rowCount());
    double total = 0;
    for (size_t r = 0; r < values.size(); ++r)
        total += values[r] = std::max(0.0, chartValue(result, r, 1).value_or(0));
    const auto label = [total](const QString& name, double value) {
        return QString("%1  %2%").arg(name).arg(total > 0 ? 100.0 * value / total : 0, 0, 'f', 0);
    };
    // Laying out a pie costs the square of its slices: past the first rows the rest is one slice.
    const size_t shown = values.size() > kMaxPieSlices ? kMaxPieSlices - 1 : values.size();
    QList<QPieSlice*> slices;
    for (size_t r = 0; r < shown; ++r)
        slices.append(new QPieSlice(label(cellText(result, r, 0), values[r]), values[r]));
    if (shown < values.size()) {
        const double rest = std::accumulate(values.begin() + static_cast<std::ptrdiff_t>(shown), values.end(), 0.0);
        slices.append(new QPieSlice(label("Прочие", rest), rest));
    }
    for (QPieSlice* slice : slices)
        slice->setLabelVisible(true);
    auto* pie = new QPieSeries;
    pie->append(slices);
    chart()->addSeries(pie);
    return true;
}

void TResultChart::PrintTo(QPrinter& printer)
{
    QPainter painter(&printer);
    const QRect area(QPoint(), printer.pageLayout().paintRectPixels(printer.resolution()).size());
    render(&painter, area, QRect(), Qt::IgnoreAspectRatio);
}

QImage TResultChart::Picture()
{
    QImage image(size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    render(&painter);
    return image;
}

}  // namespace tvx
