// Graph mode: the chart types by the result's columns, the format error, printing and copying.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLegend>
#include <QtCharts/QLineSeries>
#include <QtCharts/QPieSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>

#include "result_test_support.h"

namespace tvx::testing {
namespace {

class ChartTest : public ResultViewTest {
protected:
    void SetUp() override
    {
        ResultViewTest::SetUp();
        run("create table sales (day date, amount number, cost number, region varchar2(20));\n"
            "insert into sales values (to_date('01.02.2024','DD.MM.YYYY'), 10, 4, 'Север');\n"
            "insert into sales values (to_date('02.02.2024','DD.MM.YYYY'), 30, 9, 'Юг');\n"
            "insert into sales values (to_date('03.02.2024','DD.MM.YYYY'), 20, 7, 'Запад');\n");
        graphMode(true);
    }
    QList<QAbstractSeries*> series() const { return chart()->chart()->series(); }
    // The chart's one series as its type; null when there are more, none, or another type.
    template <class Series>
    Series* onlySeries() const
    {
        return series().size() == 1 ? qobject_cast<Series*>(series()[0]) : nullptr;
    }
    void chooseType(const char* name)
    {
        action(name)->trigger();
    }
};

TEST_F(ChartTest, LineOfADateAndANumberHasDatesOnXAndNoLegend)
{
    run("select day, amount from sales order by day;");
    EXPECT_EQ(currentPage()->objectName(), "tsGraph");
    ASSERT_EQ(series().size(), 1);
    auto* line = qobject_cast<QLineSeries*>(series()[0]);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->name(), "AMOUNT");
    ASSERT_EQ(line->count(), 3);
    EXPECT_EQ(line->at(1).y(), 30);
    EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(qint64(line->at(1).x())).date(), QDate(2024, 2, 2));
    EXPECT_TRUE(qobject_cast<QDateTimeAxis*>(chart()->chart()->axes(Qt::Horizontal).value(0)));
    EXPECT_FALSE(chart()->chart()->legend()->isVisible());
}

TEST_F(ChartTest, NewEmptiesTheChartOfGraphMode)
{
    run("select day, amount from sales order by day;");
    ASSERT_EQ(series().size(), 1);
    action("actFileNew")->trigger();
    EXPECT_TRUE(series().isEmpty());
    EXPECT_EQ(currentPage()->objectName(), "tsOutput");
}

TEST_F(ChartTest, ThreeColumnsGiveTwoSeriesAndALegend)
{
    run("select day, amount, cost from sales order by day;");
    ASSERT_EQ(series().size(), 2);
    EXPECT_EQ(series()[1]->name(), "COST");
    EXPECT_TRUE(chart()->chart()->legend()->isVisible());
    chooseType("actBarSeries");
    ASSERT_EQ(series().size(), 1);
    auto* bars = qobject_cast<QBarSeries*>(series()[0]);
    ASSERT_TRUE(bars);
    ASSERT_EQ(bars->count(), 2);
    EXPECT_EQ(bars->barSets()[0]->label(), "AMOUNT");
    EXPECT_EQ(bars->barSets()[1]->at(2), 7);
    EXPECT_TRUE(chart()->chart()->legend()->isVisible());
}

TEST_F(ChartTest, PieOfLabelsAndValues)
{
    chooseType("actPieSeries");
    run("select region, amount from sales order by day;");
    ASSERT_EQ(series().size(), 1);
    auto* pie = qobject_cast<QPieSeries*>(series()[0]);
    ASSERT_TRUE(pie);
    ASSERT_EQ(pie->count(), 3);
    EXPECT_EQ(pie->slices()[1]->label(), "Юг  50%");
    EXPECT_EQ(pie->slices()[1]->value(), 30);
    EXPECT_TRUE(chart()->chart()->legend()->isVisible());
}

struct FormatCase {
    const char* type;
    const char* sql;
    int seriesLeft;
};

TEST_F(ChartTest, DataThatDoNotFitGiveTheFormatError)
{
    const FormatCase cases[] = {
        {"actLineSeries", "select region, amount from sales;", 0},
        {"actPieSeries", "select amount, region from sales;", 0},
        {"actPieSeries", "select amount from sales;", 0},
        {"actBarSeries", "select day, amount, region, cost from sales;", 2},
        {"actLineSeries", "select day, amount, region, cost from sales;", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        action(c.type)->setChecked(true);
        expectBox("Tarvex for Oracle", "Неправильный формат данных");
        run(c.sql);
        waitForBoxes();
        // Bars are sets of one series; the column that failed keeps its empty one, as a line does.
        const int kept = std::string(c.type) == "actBarSeries" && !series().isEmpty()
                             ? static_cast<int>(qobject_cast<QBarSeries*>(series()[0])->count())
                             : static_cast<int>(series().size());
        EXPECT_EQ(kept, c.seriesLeft);
    }
}

TEST_F(ChartTest, PrintsToPdfAndCopiesOnWhite)
{
    run("select day, amount, cost from sales order by day;");
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("chart.pdf"));
    chart()->PrintTo(printer);
    QFile pdf(dir.filePath("chart.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_GT(bytes.size(), 2000);
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 1);

    action("actGraphCopy")->trigger();
    const QImage image = QApplication::clipboard()->image();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), chart()->size());
    EXPECT_EQ(QColor(image.pixel(1, 1)), QColor(Qt::white));
}

TEST_F(ChartTest, TheRealPrintDialogPrintsToTheChosenFile)
{
    run("select day, amount, cost from sales order by day;");
    QTemporaryDir dir;
    const QString target = dir.filePath("printed.pdf");
    modal.expect("QPrintDialog", [target](QWidget* w) {
        auto* printers = w->findChild<QComboBox*>("printers");
        auto* file = w->findChild<QLineEdit*>("filename");
        ASSERT_TRUE(printers && file) << "the print dialog's printer list and file name";
        printers->setCurrentIndex(printers->count() - 1);  // the last choice is printing to a PDF file
        file->setText(target);
        static_cast<QDialog*>(w)->accept();
    });
    action("actGraphPrint")->trigger();
    waitForBoxes();
    QFile pdf(target);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.readAll().startsWith("%PDF"));
}

TEST_F(ChartTest, ALongLineKeepsItsHighsAndLowsInFewerPoints)
{
    graphMode(true);
    setMaxRows(20000);
    run("select level n, case level when 7777 then 1000000 when 3333 then -5 else mod(level, 100) end v "
        "from dual connect by level <= 20000;");
    ASSERT_EQ(result()->rowCount(), 20000u);
    auto* line = onlySeries<QLineSeries>();
    ASSERT_TRUE(line);
    EXPECT_LE(line->count(), TResultChart::kMaxLinePoints);
    EXPECT_GE(line->count(), TResultChart::kMaxLinePoints / 2);
    const QList<QPointF> points = line->points();
    EXPECT_TRUE(points.contains(QPointF(7777, 1000000)));
    EXPECT_TRUE(points.contains(QPointF(3333, -5)));
    EXPECT_TRUE(std::is_sorted(points.begin(), points.end(), [](QPointF a, QPointF b) { return a.x() < b.x(); }));
    auto* x = qobject_cast<QValueAxis*>(chart()->chart()->axes(Qt::Horizontal).value(0));
    ASSERT_TRUE(x);
    EXPECT_EQ(x->max(), 20000);
}

TEST_F(ChartTest, APieOfManyRowsGathersTheRestIntoOneSlice)
{
    chooseType("actPieSeries");
    run("select 'r' || level name, case when level <= 98 then 1 else 2 end v from dual connect by level <= 300;");
    auto* pie = onlySeries<QPieSeries>();
    ASSERT_TRUE(pie);
    ASSERT_EQ(pie->count(), static_cast<int>(TResultChart::kMaxPieSlices));
    EXPECT_EQ(pie->slices()[98]->label(), "r99  0%");
    EXPECT_EQ(pie->slices()[98]->value(), 2);
    // Rows 100 to 300: 201 rows of 2 out of a total of 98 + 202 * 2 = 502.
    EXPECT_EQ(pie->slices().last()->label(), "Прочие  80%");
    EXPECT_EQ(pie->slices().last()->value(), 402);
    EXPECT_EQ(pie->sum(), 502);
}

TEST_F(ChartTest, SwitchingGraphModeOffClearsTheChart)
{
    tableMode(true);
    run("select day, amount from sales;");
    ASSERT_EQ(series().size(), 1);
    graphMode(false);
    EXPECT_TRUE(series().isEmpty());
    EXPECT_FALSE(form->Pages()->isTabVisible(form->Pages()->indexOf(form->Pages()->findChild<QWidget*>("tsGraph"))));
    EXPECT_EQ(currentPage()->objectName(), "tsTable");
    tableMode(false);
    EXPECT_EQ(currentPage()->objectName(), "tsOutput");
}

}  // namespace
}  // namespace tvx::testing
