// The editor's completion lists: their entries, narrowing, the insertion handler's line breaks
// and blanks, the placeholder jump, and column names dropped from the grid.
#include <QMimeData>
#include <QTest>

#include "gui_fixture.h"
#include "shell/completion_popup.h"
#include "shell/editor_assist.h"
#include "shell/script_editor.h"

namespace tvx::testing {
namespace {

class CompletionTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        ASSERT_TRUE(start({QString::fromStdString("scott/tiger@" + newSandbox("scott", "tiger"))}));
        editor = form->Editor();
        editor->setFocus();
    }
    // Types `text` at the end of the editor, then opens a list with `key` (Ctrl+Space, Ctrl+J).
    void typeThenOpen(const QString& text, Qt::Key key)
    {
        editor->setText(text);
        editor->SendScintilla(QsciScintilla::SCI_DOCUMENTEND);
        QTest::keyClick(editor, key, Qt::ControlModifier);
    }
    QStringList shown() const
    {
        QStringList list;
        const auto* popup = form->Assist()->Popup();
        for (int i = 0; i < popup->count(); ++i)
            list << popup->item(i)->toolTip();
        return list;
    }
    void choose(int row)
    {
        ASSERT_TRUE(form->Assist()->IsOpen());
        form->Assist()->Popup()->setCurrentRow(row);
        QTest::keyClick(editor, Qt::Key_Return);
    }
    TScriptEditor* editor = nullptr;
};

TEST_F(CompletionTest, ListsHoldTheCommandsAndConstructsInOrder)
{
    const auto& commands = form->Assist()->Entries(TEditorAssist::Commands);
    ASSERT_GT(commands.size(), 37);
    EXPECT_EQ(commands[0].insert, "ALTER USER пользователь ACCOUNT LOCK;");
    EXPECT_EQ(commands[36].insert, "SHOW SGA;");
    EXPECT_EQ(commands[36].display, "SQLPLUS \\column{}\\style{+B}SHOW SGA\\style{-B}");
    QStringList more;
    for (qsizetype i = 37; i < commands.size(); ++i)
        more << commands[i].insert.section(' ', 0, 0);
    for (const char* word : {"@@файл", "START", "EXIT;", "QUIT;", "WHENEVER", "ACCEPT", "COLUMN", "SET"})
        EXPECT_TRUE(more.contains(word)) << word;
    const auto& constructs = form->Assist()->Entries(TEditorAssist::Constructs);
    ASSERT_EQ(constructs.size(), 16);
    EXPECT_EQ(constructs[1].insert,
              "BEGIN#13#10 ;#13#10 EXCEPTION#13#10 WHEN  THEN#13#10   RAISE_APPLICATION_ERROR(-20010,' ');#13#10END; ");
    EXPECT_EQ(constructs[15].insert, "WHILE LOOP#13#10 ;#13#10END LOOP;");
}

TEST_F(CompletionTest, SelNarrowsToTheThreeSelectsAndTheFirstSelectsItsPlaceholder)
{
    typeThenOpen("sel", Qt::Key_Space);
    EXPECT_EQ(shown(), (QStringList{"SELECT * FROM таблица;", "SELECT * FROM таблица WHERE условие;",
                                    "SELECT#32*#13#10#32#32#32#32FROM таблица#13#10#32#32#32WHERE условие#13#10ORDER BY столбец;"}));
    choose(0);
    EXPECT_EQ(editor->text(), "SELECT * FROM таблица;");
    EXPECT_EQ(editor->selectedText(), "таблица");
    // Typing replaces the placeholder.
    QTest::keyClicks(editor, "emp");
    EXPECT_EQ(editor->text(), "SELECT * FROM emp;");
}

TEST_F(CompletionTest, LineBreaksAreIndentedByTheColumnTheWordBeganIn)
{
    typeThenOpen("SEL", Qt::Key_Space);
    choose(2);
    EXPECT_EQ(editor->text(), "SELECT *\n     FROM таблица\n    WHERE условие\n ORDER BY столбец;");
    int line = -1, index = -1;
    editor->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 1);
    EXPECT_EQ(editor->selectedText(), "таблица");

    // No Cyrillic placeholder: the caret stays after the text.
    typeThenOpen("create", Qt::Key_Space);
    choose(1);
    EXPECT_TRUE(editor->text().startsWith("CREATE PROCEDURE (param1 IN datatype param2 OUT datatype)\n IS\n"));
    EXPECT_FALSE(editor->hasSelectedText());
    EXPECT_EQ(editor->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS), editor->SendScintilla(QsciScintilla::SCI_GETLENGTH));

    // The first construct at column 5.
    typeThenOpen("    BEG", Qt::Key_J);
    choose(0);
    EXPECT_EQ(editor->text(), "    BEGIN\n      ;\n     END;");
}

TEST_F(CompletionTest, EndOfTokenKeysCompleteAndEscapeCloses)
{
    typeThenOpen("DES", Qt::Key_Space);
    EXPECT_EQ(shown(), QStringList{"DESC объект;"});
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_FALSE(form->Assist()->IsOpen());
    EXPECT_EQ(editor->text(), "DES");
    typeThenOpen("zzz", Qt::Key_Space);
    EXPECT_FALSE(form->Assist()->IsOpen()) << "no entry, no list";
    typeThenOpen("GOT", Qt::Key_J);
    QTest::keyClick(editor, Qt::Key_Space);
    EXPECT_EQ(editor->text(), "GOTO ; ");
    // Typing on narrows the open list; a word without entries closes it.
    typeThenOpen("AL", Qt::Key_Space);
    EXPECT_EQ(shown().size(), 10);
    QTest::keyClicks(editor, "TER S");
    QApplication::processEvents();
    EXPECT_FALSE(form->Assist()->IsOpen());
}

TEST_F(CompletionTest, AColumnTitleDroppedFromTheGridGoesInLowerCaseAsOneStep)
{
    editor->setText("SELECT \nFROM emp;");
    QMimeData data;
    data.setText("EMPNO");
    data.setData(kColumnMime, "EMPNO");
    int x = static_cast<int>(editor->SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0ul, 7l));
    int y = static_cast<int>(editor->SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0ul, 7l)) + 2;
    QDragEnterEvent enter(QPoint(x, y), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor->viewport(), &enter);
    QDropEvent drop(QPointF(x, y), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor->viewport(), &drop);
    EXPECT_EQ(editor->text(), "SELECT empno\nFROM emp;");
    editor->undo();
    EXPECT_EQ(editor->text(), "SELECT \nFROM emp;");
    // Onto line 2.
    form->Assist()->DropColumnName("ENAME", QPoint(0, y + static_cast<int>(editor->SendScintilla(QsciScintilla::SCI_TEXTHEIGHT, 0ul))));
    EXPECT_EQ(editor->text(), "SELECT \nenameFROM emp;");
    EXPECT_TRUE(editor->hasFocus());
}

}  // namespace
}  // namespace tvx::testing
