// The script editor on its own: how it tells of changes, the room its line numbers keep, and
// what it tells an input method (the caret's line, not the whole text).
#include <QAccessible>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

#include "gui_fixture.h"
#include "shell/script_editor.h"

namespace tvx::testing {
namespace {

class ScriptEditorTest : public GuiTest {
protected:
    TScriptEditor editor{nullptr};
};

TEST_F(ScriptEditorTest, ChangesAreToldOnceTheEventThatMadeThemIsDone)
{
    QSignalSpy changed(&editor, &QsciScintilla::textChanged);
    editor.setText("select 1 from dual;");
    EXPECT_EQ(changed.count(), 1) << "an editing call tells at once";
    editor.SendScintilla(QsciScintilla::SCI_DOCUMENTEND);
    for (const char* key : {"a", "b", "c"}) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, key);
        QApplication::sendEvent(&editor, &press);
    }
    EXPECT_EQ(changed.count(), 1) << "typing tells after the keys are handled";
    QApplication::processEvents();
    EXPECT_EQ(changed.count(), 2) << "once for the three";
    EXPECT_EQ(editor.text(), "select 1 from dual;abc");
    const int before = changed.count();
    editor.undo();
    EXPECT_EQ(changed.count(), before + 1);
    QApplication::processEvents();
    EXPECT_EQ(changed.count(), before + 1) << "told once, not again later";
    editor.SetBytes("");
    EXPECT_EQ(changed.count(), before + 2);
}

TEST_F(ScriptEditorTest, LineNumbersKeepRoomAsTheScriptGrows)
{
    const auto margin = [this] { return editor.marginWidth(0); };
    editor.setText("x");
    const int small = margin();
    editor.setText(QString("x\n").repeated(9998));
    EXPECT_EQ(margin(), small) << "four digits fit the first width";
    editor.append(QString("x\n").repeated(2));  // line 10,001
    EXPECT_GT(margin(), small);
    const int fiveDigits = margin();
    editor.SetBytes(QByteArray("x\n").repeated(100000));
    EXPECT_GT(margin(), fiveDigits);
    editor.clear();
    EXPECT_EQ(margin(), small);
}

TEST_F(ScriptEditorTest, AnInputMethodIsToldTheCaretsLine)
{
    editor.setText("первая строка\nвторая строка\nтретья");
    editor.setCursorPosition(1, 6);  // after "вторая"
    EXPECT_EQ(editor.inputMethodQuery(Qt::ImSurroundingText).toString(), "вторая строка");
    EXPECT_EQ(editor.inputMethodQuery(Qt::ImCursorPosition).toInt(), 6);
    EXPECT_EQ(editor.inputMethodQuery(Qt::ImTextBeforeCursor).toString(), "вторая");
    EXPECT_EQ(editor.inputMethodQuery(Qt::ImTextAfterCursor).toString(), " строка");
    editor.setSelection(1, 0, 1, 6);
    EXPECT_EQ(editor.inputMethodQuery(Qt::ImAnchorPosition).toInt(), 0);
    EXPECT_EQ(editor.inputMethodQuery(Qt::ImCursorPosition).toInt(), 6);
}

TEST_F(ScriptEditorTest, WithoutAScreenReaderTheAccessibleDoesNotReadTheText)
{
    ASSERT_FALSE(QAccessible::isActive());
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&editor);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::EditableText);
    EXPECT_EQ(accessible->textInterface(), nullptr);
}

}  // namespace
}  // namespace tvx::testing
