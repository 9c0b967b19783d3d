// The cell value viewer: text and CLOB values whole, BLOB and RAW values as a hexadecimal dump
// that pages through any size, and saving what is shown.
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "data/cell_form.h"
#include "data/hex_view.h"
#include "oracle/query.h"
#include "oracle/session.h"
#include "result_test_support.h"

namespace tvx::testing {
namespace {

class CellViewerTest : public ResultViewTest {
protected:
    // Opens the viewer on a cell and hands it to `check` (which closes it).
    void view(int row, int column, std::function<void(TCellForm*)> check)
    {
        modal.expect("tvx::TCellForm", [check](QWidget* w) {
            auto* form = qobject_cast<TCellForm*>(w);
            ASSERT_TRUE(form);
            check(form);
            form->btnCancel->click();
        });
        grid()->setCurrentIndex(grid()->model()->index(row, column));
        form->UpdateActions();
        ASSERT_TRUE(action("actCell")->isEnabled());
        action("actCell")->trigger();
        EXPECT_TRUE(modal.done());
    }
    // Writes `bytes` into the BLOB that `select` (FOR UPDATE) finds, as another session would.
    void writeBlob(const std::string& select, const std::string& bytes, size_t times = 1)
    {
        oracle::Session session;
        session.LogonUsername = "scott/tiger@" + dm->Session.LogonDatabase;
        session.logOn();
        oracle::Query query(&session);
        query.setSQL(select);
        query.execute();
        auto lob = query.fieldLob(0);
        ASSERT_TRUE(lob);
        for (size_t i = 0; i < times; ++i)
            lob->write(bytes);
        session.commit();
        session.logOff();
    }
    QByteArray readAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QTemporaryDir dir_;
};

TEST_F(CellViewerTest, TextAndClobValuesShowWhole)
{
    tableMode(true);
    run("create table doc (id number, dname varchar2(4000), body clob);\n"
        "insert into doc values (1, 'a', 'x');\n"
        "insert into doc values (2, 'b', 'y');\n"
        "insert into doc values (3, rpad('Щ', 3000, 'Щ'), 'первая строка' || chr(10) || 'вторая строка');\n"
        "select id, dname, body from doc order by id;");
    view(2, 1, [this](TCellForm* f) {
        EXPECT_EQ(f->windowTitle(), "Значение столбца: DNAME (строка 3)");
        EXPECT_EQ(f->mCell->toPlainText(), QString(3000, QChar(0x429)));
        EXPECT_EQ(f->mCell->document()->blockCount(), 1);
        EXPECT_FALSE(f->HexShown());
        EXPECT_TRUE(f->btnChange->isHidden());
        EXPECT_EQ(f->btnCancel->text(), "Закрыть");
        EXPECT_EQ(f->btnSave->text(), "Сохранить...");
    });
    view(2, 2, [this](TCellForm* f) {
        EXPECT_EQ(f->mCell->toPlainText(), "первая строка\nвторая строка");
        f->SaveTo(dir_.filePath("Cell.txt"));
    });
    EXPECT_EQ(readAll(dir_.filePath("Cell.txt")), QString("первая строка\r\nвторая строка").toUtf8());
}

TEST_F(CellViewerTest, BlobAndRawShowAsHexRowsOf16Bytes)
{
    tableMode(true);
    run("create table bin (b blob, r raw(8));\ninsert into bin values (empty_blob(), hextoraw('CAFE'));\ncommit;");
    writeBlob("select b from bin for update", QByteArray::fromHex("000102030405060708090A0B0C0D0E0F41424344").toStdString());
    run("select b, r from bin;");
    ASSERT_TRUE(result());
    view(0, 0, [this](TCellForm* f) {
        ASSERT_TRUE(f->HexShown());
        EXPECT_EQ(f->heCell->RowCount(), 2);
        EXPECT_EQ(f->heCell->RowText(0), "0x00000000  00 01 02 03 04 05 06 07  08 09 0A 0B 0C 0D 0E 0F  ................");
        EXPECT_EQ(f->heCell->RowText(1).left(24), "0x00000010  41 42 43 44 ");
        EXPECT_TRUE(f->heCell->RowText(1).endsWith("ABCD"));
        f->SaveTo(dir_.filePath("Cell.dat"));
    });
    EXPECT_EQ(readAll(dir_.filePath("Cell.dat")), QByteArray::fromHex("000102030405060708090A0B0C0D0E0F41424344"));
    view(0, 1, [](TCellForm* f) {
        ASSERT_TRUE(f->HexShown());
        EXPECT_EQ(f->heCell->Data(), QByteArray::fromHex("CAFE"));
    });
}

TEST_F(CellViewerTest, AFiftyMegabyteBlobPagesWithoutReadingItAgain)
{
    run("create table big (b blob);\ninsert into big values (empty_blob());\ncommit;");
    std::string chunk(1 << 20, '\0');
    for (size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = static_cast<char>(i & 0xFF);
    writeBlob("select b from big for update", chunk, 50);
    tableMode(true);
    run("select b from big;");
    view(0, 0, [](TCellForm* f) {
        ASSERT_TRUE(f->HexShown());
        EXPECT_EQ(f->heCell->Data().size(), 50 << 20);
        EXPECT_EQ(f->heCell->RowCount(), (50 << 20) / 16);
        f->heCell->resize(400, 200);
        QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
        QApplication::sendEvent(f->heCell, &end);
        const qsizetype last = f->heCell->FirstVisibleRow();
        EXPECT_GT(last, (50 << 20) / 16 - 20);
        EXPECT_TRUE(f->heCell->RowText(last).startsWith(QString("0x%1").arg(last * 16, 8, 16, QChar('0')).toUpper().replace("0X", "0x")));
        QKeyEvent up(QEvent::KeyPress, Qt::Key_PageUp, Qt::NoModifier);
        QApplication::sendEvent(f->heCell, &up);
        EXPECT_LT(f->heCell->FirstVisibleRow(), last);
        f->heCell->repaint();
    });
}

TEST_F(CellViewerTest, ANullCellShowsEmptyAndSavesAnEmptyFile)
{
    tableMode(true);
    run("select cast(null as varchar2(10)) v from dual;");
    view(0, 0, [this](TCellForm* f) {
        EXPECT_EQ(f->mCell->toPlainText(), "");
        f->SaveTo(dir_.filePath("empty.txt"));
    });
    QFile file(dir_.filePath("empty.txt"));
    EXPECT_TRUE(file.exists());
    EXPECT_EQ(file.size(), 0);
}

}  // namespace
}  // namespace tvx::testing
