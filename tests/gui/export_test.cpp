// Export of the table view's rows: each format written and read back, and a path that cannot
// be written.
#include <unzip.h>

#include <QDir>
#include <QFileDialog>
#include <QRegularExpression>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "result_test_support.h"

namespace tvx::testing {
namespace {

// One member of a zip file, or empty when it is not there.
QByteArray zipMember(const QString& zip, const char* name)
{
    unzFile file = unzOpen(zip.toLocal8Bit().constData());
    if (!file)
        return {};
    QByteArray data;
    if (unzLocateFile(file, name, 0) == UNZ_OK && unzOpenCurrentFile(file) == UNZ_OK) {
        char buffer[65536];
        int got = 0;
        while ((got = unzReadCurrentFile(file, buffer, sizeof buffer)) > 0)
            data.append(buffer, got);
        unzCloseCurrentFile(file);
    }
    unzClose(file);
    return data;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ExportTest : public ResultViewTest {
protected:
    void SetUp() override
    {
        ResultViewTest::SetUp();
        tableMode(true);
        run("create table e (id number, name varchar2(40), born date, note varchar2(40));\n"
            "insert into e values (1, 'Иванов, \"Ваня\"', to_date('05.03.2024','DD.MM.YYYY'), null);\n"
            "insert into e values (2.5, 'a<b>&c', null, 'две\nстроки');\n"  // the editor keeps CR LF
            "select id, name, born, note from e order by id;");
        ASSERT_TRUE(result());
        ASSERT_EQ(result()->rowCount(), 2u);
    }
    QString path(const char* name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

TEST_F(ExportTest, CsvByRfc4180WithAByteOrderMark)
{
    ASSERT_TRUE(views()->ExportTo(path("e.csv"), ExportFormat::Csv));
    EXPECT_EQ(readAll(path("e.csv")).toStdString(),
              std::string("\xEF\xBB\xBF"
                         "ID,NAME,BORN,NOTE\r\n"
                         "1,\"Иванов, \"\"Ваня\"\"\",05-MAR-24,\r\n"
                         "2.5,a<b>&c,,\"две\r\nстроки\"\r\n"));
}

TEST_F(ExportTest, TextWithTabs)
{
    ASSERT_TRUE(views()->ExportTo(path("e.txt"), ExportFormat::Text));
    EXPECT_EQ(readAll(path("e.txt")).toStdString(), std::string("ID\tNAME\tBORN\tNOTE\r\n"
                                                 "1\tИванов, \"Ваня\"\t05-MAR-24\t\r\n"
                                                 "2.5\ta<b>&c\t\tдве\r\nстроки\r\n"));
}

TEST_F(ExportTest, HtmlEscapesItsText)
{
    ASSERT_TRUE(views()->ExportTo(path("e.html"), ExportFormat::Html));
    const QString html = QString::fromUtf8(readAll(path("e.html")));
    EXPECT_TRUE(html.contains("<meta charset=\"utf-8\">"));
    EXPECT_TRUE(html.contains("<th>ID</th><th>NAME</th><th>BORN</th><th>NOTE</th>"));
    EXPECT_TRUE(html.contains("<td>Иванов, &quot;Ваня&quot;</td>")) << html.toStdString();
    EXPECT_TRUE(html.contains("<td class=\"n\">2.5</td><td>a&lt;b&gt;&amp;c</td><td></td><td>две<br>строки</td>"))
        << html.toStdString();
}

TEST_F(ExportTest, RtfInWindows1251)
{
    ASSERT_TRUE(views()->ExportTo(path("e.rtf"), ExportFormat::Rtf));
    const QByteArray rtf = readAll(path("e.rtf"));
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1251"));
    EXPECT_TRUE(rtf.endsWith("}\r\n"));
    // "Иванов" in code page 1251
    EXPECT_TRUE(rtf.contains("\\'c8\\'e2\\'e0\\'ed\\'ee\\'e2, \"\\'c2\\'e0\\'ed\\'ff\"")) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains("\\b ID\\b0\\cell"));
    EXPECT_EQ(rtf.count("\\row"), 3);
}

TEST_F(ExportTest, XlsxHoldsNumbersDatesAndText)
{
    ASSERT_TRUE(views()->ExportTo(path("e.xlsx"), ExportFormat::Excel));
    const QString sheet = QString::fromUtf8(zipMember(path("e.xlsx"), "xl/worksheets/sheet1.xml"));
    ASSERT_FALSE(sheet.isEmpty());
    EXPECT_TRUE(sheet.contains("<c r=\"A2\"><v>1</v></c>")) << sheet.toStdString();
    EXPECT_TRUE(sheet.contains("<c r=\"A3\"><v>2.5</v></c>"));
    // 5 March 2024 is day 45356 of Excel's calendar.
    EXPECT_TRUE(sheet.contains(QRegularExpression("<c r=\"C2\" s=\"\\d+\"><v>45356</v></c>"))) << sheet.toStdString();
    EXPECT_TRUE(sheet.contains("Иванов, &quot;Ваня&quot;") || sheet.contains("Иванов, \"Ваня\""));
    EXPECT_TRUE(sheet.contains("a&lt;b&gt;&amp;c"));
    EXPECT_FALSE(sheet.contains("r=\"D2\"")) << "a null cell is left empty";
    EXPECT_FALSE(zipMember(path("e.xlsx"), "xl/workbook.xml").isEmpty());
}

TEST_F(ExportTest, AnUnwritablePathSaysSoAndLeavesNoFile)
{
    const QString target = path("missing/e.csv");
    for (ExportFormat format : {ExportFormat::Csv, ExportFormat::Excel, ExportFormat::Rtf}) {
        modal.expect("QMessageBox", [target](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            EXPECT_EQ(box->windowTitle(), "Ошибка");
            EXPECT_TRUE(box->text().startsWith("Не удалось записать файл " + target + ": ")) << box->text().toStdString();
            box->button(QMessageBox::Ok)->click();
        });
        EXPECT_FALSE(views()->ExportTo(target, format));
        waitForBoxes();
    }
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_TRUE(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(ExportTest, TheWindowKeepsTurningWhileAWholeResultIsWritten)
{
    run("select level n, rpad('x', 30, 'y') t from dual connect by level <= 50000;");
    ASSERT_TRUE(result());
    ASSERT_EQ(result()->rowCount(), 50000u);
    int turns = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&turns] { ++turns; });
    ticker.start(0);
    ASSERT_TRUE(views()->ExportTo(path("big.csv"), ExportFormat::Csv));
    ticker.stop();
    EXPECT_GT(turns, 0) << "the event loop stood still during the export";
    const QByteArray csv = readAll(path("big.csv"));
    EXPECT_EQ(csv.count('\n'), 50001);
    EXPECT_TRUE(csv.endsWith("50000,xyyyyyyyyyyyyyyyyyyyyyyyyyyyyy\r\n"));
}

TEST_F(ExportTest, TheExportDialogWritesTheChosenFormat)
{
    modal.expect("QFileDialog", [this](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        EXPECT_EQ(dialog->nameFilters(),
                  QStringList({"excel (*.xlsx)", "text (*.txt)", "csv (*.csv)", "html (*.html)", "rtf (*.rtf)"}));
        dialog->selectNameFilter("csv (*.csv)");
        emit dialog->filterSelected("csv (*.csv)");
        dialog->selectFile(path("Export"));
        static_cast<QDialog*>(dialog)->accept();
    });
    action("actFileExport")->trigger();
    waitForBoxes();
    EXPECT_TRUE(readAll(path("Export.csv")).startsWith("\xEF\xBB\xBFID,NAME"));
}

}  // namespace
}  // namespace tvx::testing
