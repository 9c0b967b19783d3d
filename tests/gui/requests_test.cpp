// What a script asks of the window: a value for ACCEPT, printing for SPOOL OUT.
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <fstream>

#include "data/print_text_file.h"
#include "gui_fixture.h"
#include "test_files.h"

namespace tvx::testing {
namespace {

class RequestsTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        ASSERT_TRUE(start({QString::fromStdString("scott/tiger@" + newSandbox("scott", "tiger"))}));
        action("actTiming")->trigger();
    }
    static ModalScript::Step answer(const QString& value, std::function<void(QInputDialog*)> check = {})
    {
        return [=](QWidget* w) {
            auto* dialog = qobject_cast<QInputDialog*>(w);
            ASSERT_TRUE(dialog);
            if (check)
                check(dialog);
            dialog->setTextValue(value);
            dialog->accept();
        };
    }
};

TEST_F(RequestsTest, AcceptAsksThroughADialog)
{
    modal.expect("QInputDialog", answer("Пётр", [](QInputDialog* d) {
                     EXPECT_EQ(d->windowTitle(), "Ввод значения");
                     EXPECT_EQ(d->labelText(), "Имя: ");
                     EXPECT_EQ(d->textValue(), "никто") << "the default is offered";
                     EXPECT_EQ(d->textEchoMode(), QLineEdit::Normal);
                 }));
    modal.expect("QInputDialog", answer("secret", [](QInputDialog* d) {
                     EXPECT_EQ(d->labelText(), "pw:") << "NOPROMPT still names what is asked";
                     EXPECT_EQ(d->textEchoMode(), QLineEdit::Password);
                 }));
    run("accept who char prompt 'Имя: ' default 'никто'\naccept pw hide noprompt\ndefine who\ndefine pw");
    EXPECT_TRUE(output().contains("WHO = Пётр\n")) << output().toStdString();
    EXPECT_TRUE(output().contains("PW = secret\n"));
}

TEST_F(RequestsTest, CancellingTheQuestionStopsTheScript)
{
    modal.expect("QInputDialog", cancel());
    run("accept who default 'x'\nprompt after");
    EXPECT_FALSE(output().contains("after\n")) << output().toStdString();
    EXPECT_TRUE(dm->Stopped());
}

TEST_F(RequestsTest, SpoolOutWithoutAPrinterSaysSo)
{
    if (!QPrinterInfo::defaultPrinter().isNull())
        GTEST_SKIP() << "this machine has a printer";
    TempDir dir;
    modal.expect("QMessageBox", [](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        EXPECT_EQ(box->windowTitle(), "Ошибка");
        EXPECT_EQ(box->text(), "Ошибка печати текста.");
        EXPECT_EQ(box->informativeText(), "В системе нет принтера.");
        box->button(QMessageBox::Ok)->click();
    });
    run(QString::fromStdString("spool " + dir.path() + "/out.txt\nprompt spooled\nspool out"));
    EXPECT_TRUE(output().contains("Ошибка печати текста.")) << output().toStdString();
}

TEST(PrintTextFile, PrintsEveryPageOfTheFile)
{
    TempDir dir;
    {
        std::ofstream file(dir.path() + "/spool.txt");
        for (int i = 0; i < 200; ++i)
            file << "Строка " << i << "\n";
    }
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(dir.path() + "/spool.pdf"));
    QString error;
    ASSERT_TRUE(PrintTextFile(QString::fromStdString(dir.path() + "/spool.txt"), printer, &error))
        << error.toStdString();
    std::ifstream pdf(dir.path() + "/spool.pdf", std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(pdf)), {});
    EXPECT_EQ(content.rfind("%PDF", 0), 0u);
    const size_t count = content.find("/Count ");
    ASSERT_NE(count, std::string::npos);
    EXPECT_GE(std::atoi(content.c_str() + count + 7), 3) << "200 lines of 10 points fill more than two pages";

    EXPECT_FALSE(PrintTextFile(QString::fromStdString(dir.path() + "/missing.txt"), printer, &error));
    EXPECT_FALSE(error.isEmpty());
}

}  // namespace
}  // namespace tvx::testing
