#include "shell/script_editor.h"

#include <algorithm>

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qscilexersql.h>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFont>

#include "shell/console_line_colours.h"


namespace tvx {

namespace {

// SQL and PL/SQL words shown bold, and the console commands the engine runs itself.
class OracleSqlLexer : public QsciLexerSQL {
public:
    using QsciLexerSQL::QsciLexerSQL;

    const char* keywords(int set) const override
    {
        if (set == 1)
            return "access add all alter and any as asc audit begin between body by case char check cluster "
                   "column comment commit compress connect constraint create current cursor date decimal "
                   "declare default delete desc distinct drop else elsif end exception exclusive execute exists "
                   "exit explain file float for foreign from function grant group having identified if "
                   "immediate in increment index initial insert integer intersect into is level like lock "
                   "long loop merge minus mode modify nocompress not nowait null number of offline on online "
                   "option or order package plan pragma primary prior privileges procedure public raise "
                   "raw record references rename resource return revoke rollback row rowid rownum rows "
                   "savepoint select sequence session set share size smallint start synonym sysdate table "
                   "then to trigger truncate type uid union unique update user using validate values "
                   "varchar varchar2 view when whenever where while with";
        if (set == 4)
            return "autotrace autot conn connect define desc describe disc disconnect echo exec extract feed "
                   "feedback hea heading history lob passw password print prompt rem remark serveroutput "
                   "serverout set show spool timing timi ti undefine undef var variable wrap wra";
        return QsciLexerSQL::keywords(set);
    }
};

// QScintilla's accessible for an editor counts the characters before the caret at every paint,
// even when no screen reader listens: 30 ms a paint at the end of a 5 MB script. Without one,
// the editor gets a plain accessible; with one, QScintilla's own, which reads the text.
QAccessibleInterface* plainAccessible(const QString& className, QObject* object)
{
    if (className != QLatin1String(TScriptEditor::staticMetaObject.className()) || QAccessible::isActive())
        return nullptr;
    auto* widget = qobject_cast<QWidget*>(object);
    return widget ? new QAccessibleWidget(widget, QAccessible::EditableText) : nullptr;
}

}  // namespace

TScriptEditor::TScriptEditor(QWidget* parent, bool readOnly) : QsciScintilla(parent)
{
    // Scintilla sizes its fonts in points: 10 points are the 13 pixels of the output pane.
    QFont font("Courier New");
    font.setStyleHint(QFont::Monospace);
    font.setPointSize(10);
    auto* lexer = new OracleSqlLexer(this);
    lexer->setDefaultFont(font);
    lexer->setFont(font, -1);
    lexer->setFoldComments(false);
    QFont bold = font;
    bold.setBold(true);
    const QColor grey(128, 128, 128), navy(0, 0, 128), green(0, 128, 0);
    for (int style : {QsciLexerSQL::Comment, QsciLexerSQL::CommentLine, QsciLexerSQL::CommentDoc,
                      QsciLexerSQL::CommentLineHash, QsciLexerSQL::PlusComment})
        lexer->setColor(grey, style);
    for (int style : {QsciLexerSQL::PlusKeyword, QsciLexerSQL::PlusPrompt})
        lexer->setColor(navy, style);
    for (int style : {QsciLexerSQL::SingleQuotedString, QsciLexerSQL::DoubleQuotedString})
        lexer->setColor(green, style);
    lexer->setColor(Qt::black, QsciLexerSQL::Keyword);
    lexer->setFont(bold, QsciLexerSQL::Keyword);
    lexer->setColor(Qt::black, QsciLexerSQL::Number);
    // Words the lexer does not know (Cyrillic names among them) in plain black, not its grey.
    lexer->setColor(Qt::black, QsciLexerSQL::Default);
    lexer->setColor(Qt::black, QsciLexerSQL::Identifier);
    lexer->setColor(Qt::black, QsciLexerSQL::Operator);
    setLexer(lexer);

    setUtf8(true);
    setMarginType(0, QsciScintilla::NumberMargin);
    setMarginLineNumbers(0, true);
    FitLineNumbers();
    setMarginsForegroundColor(QColor(128, 0, 0));
    setMarginsFont(font);
    setMarginWidth(1, 0);
    setEdgeMode(QsciScintilla::EdgeNone);
    setFolding(QsciScintilla::NoFoldStyle);
    setTabWidth(8);
    setReadOnly(readOnly);
    setWrapMode(QsciScintilla::WrapNone);
    // The horizontal scroll bar follows the longest line shown, and an empty text has none.
    SendScintilla(SCI_SETSCROLLWIDTH, 1ul);
    SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1ul);
    // Installed after QScintilla's own factory, so asked first.
    static const bool installed = [] {
        QAccessible::installFactory(plainAccessible);
        return true;
    }();
    (void)installed;
    // One may have been made already while QScintilla's part of the editor was built.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(this); made && made->textInterface())
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    WatchChanges();
    new TConsoleLineColours(this);
}

// QScintilla answers each notice of inserted or deleted text by counting the characters before
// it (for accessibility): 0.4 s a key at the end of a 50 MB script. Those notices are off; the
// notices Scintilla sends before a change are heard instead, and textChanged follows once the
// event that made the change is done.
void TScriptEditor::WatchChanges()
{
    // A notice passes when any of its bits is in the mask: the bits that come with inserted and
    // deleted text (who performed it, undo steps) are left out too.
    constexpr int kTextNotices = SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT | SC_PERFORMED_USER | SC_PERFORMED_UNDO |
                                 SC_PERFORMED_REDO | SC_MULTISTEPUNDOREDO | SC_LASTSTEPINUNDOREDO |
                                 SC_MULTILINEUNDOREDO | SC_STARTACTION;
    SendScintilla(SCI_SETMODEVENTMASK, static_cast<unsigned long>(SC_MODEVENTMASKALL & ~kTextNotices));
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this, [this](int, int type, const char*, int, int, int, int, int, int, int) {
        if (!(type & (SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE)) || changePending_)
            return;
        changePending_ = true;
        QMetaObject::invokeMethod(this, &TScriptEditor::NoteChanges, Qt::QueuedConnection);
    });
}

void TScriptEditor::NoteChanges()
{
    if (!changePending_)
        return;
    changePending_ = false;
    FitLineNumbers();
    emit textChanged();
}

void TScriptEditor::FitLineNumbers()
{
    const int digits = qMax(4, static_cast<int>(QString::number(lines()).size()));
    if (digits == numberDigits_)
        return;
    numberDigits_ = digits;
    setMarginWidth(0, QString(digits + 1, '0'));
}

// clang-format off
void TScriptEditor::setText(const QString& text) { QsciScintilla::setText(text); NoteChanges(); }
void TScriptEditor::clear() { QsciScintilla::clear(); NoteChanges(); }
void TScriptEditor::append(const QString& text) { QsciScintilla::append(text); NoteChanges(); }
void TScriptEditor::insert(const QString& text) { QsciScintilla::insert(text); NoteChanges(); }
void TScriptEditor::replaceSelectedText(const QString& text) { QsciScintilla::replaceSelectedText(text); NoteChanges(); }
void TScriptEditor::removeSelectedText() { QsciScintilla::removeSelectedText(); NoteChanges(); }
void TScriptEditor::undo() { QsciScintilla::undo(); NoteChanges(); }
void TScriptEditor::redo() { QsciScintilla::redo(); NoteChanges(); }
void TScriptEditor::cut() { QsciScintilla::cut(); NoteChanges(); }
void TScriptEditor::paste() { QsciScintilla::paste(); NoteChanges(); }
// clang-format on

// QScintilla answers an input method from the "paragraph" around the caret, which in a script
// without blank lines is the whole text, copied at every caret move; the caret's line is enough.
QVariant TScriptEditor::inputMethodQuery(Qt::InputMethodQuery query) const
{
    const QList<Qt::InputMethodQuery> ours = {Qt::ImCursorPosition, Qt::ImAnchorPosition, Qt::ImSurroundingText,
                                              Qt::ImTextBeforeCursor, Qt::ImTextAfterCursor};
    if (!ours.contains(query))
        return QsciScintilla::inputMethodQuery(query);
    const long caret = SendScintilla(SCI_GETCURRENTPOS);
    const long anchor = SendScintilla(SCI_GETANCHOR);
    const auto line = static_cast<unsigned long>(SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(caret)));
    const long start = SendScintilla(SCI_POSITIONFROMLINE, line);
    const long end = SendScintilla(SCI_GETLINEENDPOSITION, line);
    QByteArray bytes(static_cast<qsizetype>(end - start) + 1, '\0');
    SendScintilla(SCI_GETTEXTRANGE, start, end, bytes.data());
    bytes.chop(1);
    auto offset = [&](long pos) { return QString::fromUtf8(bytes.left(qBound(0l, pos - start, end - start))).size(); };
    const QString text = QString::fromUtf8(bytes);
    switch (query) {
    case Qt::ImCursorPosition: return offset(caret);
    case Qt::ImAnchorPosition: return anchor >= start && anchor <= end ? offset(anchor) : offset(caret);
    case Qt::ImTextBeforeCursor: return text.left(offset(caret));
    case Qt::ImTextAfterCursor: return text.mid(offset(caret));
    default: return text;
    }
}

void TScriptEditor::ReleaseKeys(const QList<QKeySequence>& keys)
{
    for (QsciCommand* command : standardCommands()->commands()) {
        for (const QKeySequence& key : keys) {
            int code = key[0].toCombined();
            if (command->key() == code)
                command->setKey(0);
            if (command->alternateKey() == code)
                command->setAlternateKey(0);
        }
    }
}

QByteArray TScriptEditor::Bytes() const
{
    const auto length = static_cast<qsizetype>(SendScintilla(SCI_GETLENGTH));
    const auto* text = reinterpret_cast<const char*>(SendScintilla(SCI_GETCHARACTERPOINTER));
    return QByteArray(text, length);
}

void TScriptEditor::SetBytes(const QByteArray& utf8)
{
    SendScintilla(SCI_SETTEXT, 0ul, utf8.constData());
    // Room to type into: without it the first keys after opening a big script make the buffer
    // grow, which copies the whole text (and its styles) while a key waits.
    const unsigned long headroom = std::max<unsigned long>(64 * 1024, static_cast<unsigned long>(utf8.size() / 8));
    SendScintilla(SCI_ALLOCATE, static_cast<unsigned long>(utf8.size()) + headroom);
    NoteChanges();
    SendScintilla(SCI_GOTOPOS, 0ul);
}

}  // namespace tvx
