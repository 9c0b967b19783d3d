// How the window looks to a new user: Qt's own texts in Russian, console command lines navy,
// dialogs sized for their content and kept in place.
#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QTranslator>

#include "data/change_password_form.h"
#include "data/dialog_placement.h"
#include "gui_fixture.h"
#include "shell/console_line_colours.h"
#include "shell/history_form.h"
#include "shell/qt_translations.h"
#include "shell/script_editor.h"

namespace tvx::testing {
namespace {

class EditorLookTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        ASSERT_TRUE(start({QString::fromStdString("scott/tiger@" + newSandbox("scott", "tiger"))}));
    }
    bool navy(int line, int column)
    {
        const long pos = form->Editor()->positionFromLineIndex(line, column);
        return form->Editor()->SendScintilla(QsciScintilla::SCI_INDICATORVALUEAT, TConsoleLineColours::kIndicator,
                                             pos) != 0;
    }
};

TEST_F(EditorLookTest, QtsOwnTextsAreRussian)
{
    QTranslator* translator = LoadQtTranslations();
    ASSERT_TRUE(translator) << "qtbase_ru is installed with Qt's translations";
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove('&'), "Да");
    EXPECT_EQ(box.button(QMessageBox::No)->text().remove('&'), "Нет");
    QLineEdit edit;
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << a->text().remove('&').section('\t', 0, 0);
    EXPECT_TRUE(texts.contains("Копировать")) << texts.join(", ").toStdString();
    for (const QString& text : texts)
        EXPECT_FALSE(text.contains(QRegularExpression("^(Undo|Redo|Cut|Copy|Paste|Delete|Select All)$"))) << text.toStdString();
    QCoreApplication::removeTranslator(translator);
    delete translator;
}

TEST_F(EditorLookTest, ConsoleCommandLinesAreNavyFromEndToEnd)
{
    form->Editor()->setText("set serveroutput on\nselect 1\n  from dual;\nupdate t\nset x = 1;\n"
                            "spool out.txt\nprompt a -\n  b\ndesc emp\n");
    static_cast<TConsoleLineColours*>(form->Editor()->findChild<TConsoleLineColours*>())->Refresh();
    struct Case { int line, column; bool navy; };
    const Case cases[] = {{0, 0, true},  {0, 18, true}, {1, 0, false}, {3, 0, false}, {4, 0, false},
                          {5, 3, true},  {6, 8, true},  {7, 2, true},  {8, 6, true}};
    for (const Case& c : cases)
        EXPECT_EQ(navy(c.line, c.column), c.navy) << "line " << c.line + 1;
}

TEST_F(EditorLookTest, InALongScriptTheLinesOnTheScreenAreColoured)
{
    // 40,000 lines of statements, over the size parsed whole; console commands at both ends.
    QString text = "prompt начало\nupdate t\nset x = 1;\n";
    text += QString("select 1 from dual;\n").repeated(40000);
    text += "update t\nset y = 2;\nspool out.txt\n";
    ASSERT_GT(text.toUtf8().size(), TConsoleLineColours::kMaxBytes);
    TScriptEditor* editor = form->Editor();
    editor->setText(text);
    auto* colours = editor->findChild<TConsoleLineColours*>();
    colours->Refresh();
    EXPECT_TRUE(navy(0, 3));
    EXPECT_FALSE(navy(2, 1)) << "SET of an UPDATE";
    const int last = editor->lines() - 2;  // the spool line
    EXPECT_FALSE(navy(last, 2)) << "not on the screen yet";
    editor->setFirstVisibleLine(last - 5);
    colours->Refresh();
    EXPECT_TRUE(navy(last, 2));
    EXPECT_FALSE(navy(last - 1, 1)) << "SET of an UPDATE";
}

TEST_F(EditorLookTest, DialogsFitTheirTextAndStayPut)
{
    // The history dialog's client area.
    THistoryForm history(form.get(), dm->Script());
    EXPECT_EQ(history.size(), QSize(484, 310));
    // The caption of the password dialog is not cut.
    TChangePasswordForm password(form.get());
    password.setWindowTitle(password.windowTitle() + " SCOTT");
    FitCaption(password);
    password.adjustSize();
    EXPECT_GE(password.width(), QFontMetrics(QApplication::font()).horizontalAdvance(password.windowTitle()) + 100);
    // The connection box shows the whole connection.
    auto* box = form->LogonBox();
    box->addItem("SCOTT@SANDBOX:GUISHOT_LONG_NAME");
    box->setCurrentIndex(box->count() - 1);
    box->adjustSize();
    EXPECT_GE(box->width(), box->fontMetrics().horizontalAdvance("SCOTT@SANDBOX:GUISHOT_LONG_NAME"));
    // The empty editor has no horizontal scroll bar to move.
    form->Editor()->setText("");
    QApplication::processEvents();
    EXPECT_EQ(form->Editor()->horizontalScrollBar()->maximum(), 0);
}

TEST_F(EditorLookTest, ADialogShownAgainStaysCentredOnTheWindow)
{
    TChangePasswordForm dialog(form.get());
    QList<QPoint> places;
    for (int i = 0; i < 3; ++i) {
        modal.expect("tvx::TChangePasswordForm", [&](QWidget* w) {
            places << w->geometry().center();
            static_cast<QDialog*>(w)->reject();
        });
        ExecCentred(dialog);
    }
    ASSERT_EQ(places.size(), 3);
    EXPECT_EQ(places[0], places[2]);
    EXPECT_LE((places[0] - form->geometry().center()).manhattanLength(), 2);
}

}  // namespace
}  // namespace tvx::testing
