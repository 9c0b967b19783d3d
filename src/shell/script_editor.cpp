#include "shell/script_editor.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qscilexersql.h>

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
    setMarginWidth(0, "00000");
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
    new TConsoleLineColours(this);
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
    auto* self = const_cast<TScriptEditor*>(this);
    const auto length = static_cast<qsizetype>(self->SendScintilla(SCI_GETLENGTH));
    const auto* text = reinterpret_cast<const char*>(self->SendScintilla(SCI_GETCHARACTERPOINTER));
    return QByteArray(text, length);
}

void TScriptEditor::SetBytes(const QByteArray& utf8)
{
    SendScintilla(SCI_SETTEXT, 0ul, utf8.constData());
    // The line numbers keep room for the script's last line.
    setMarginWidth(0, QString(qMax(5, static_cast<int>(QString::number(lines()).size()) + 1), '0'));
    SendScintilla(SCI_GOTOPOS, 0ul);
}

}  // namespace tvx
