// The entries of the editor's two completion lists and the rules that turn an entry into text:
// the command list (the "COMMANDS" resource, then the console commands the engine knows beyond
// it) and the constructs list. Display texts carry the list's markup: "\column{}" ends the
// category, "\style{+B}" and "\style{-B}" switch bold on and off.
#pragma once

#include <QList>
#include <QString>

namespace tvx {

struct CompletionEntry {
    QString insert;   // with "#13#10" for a line break and "#32" for a blank
    QString display;
};

QList<CompletionEntry> CommandEntries();
QList<CompletionEntry> ConstructEntries();

// Pairs of lines: insert text, display text. `cp1251`: the bytes are Windows-1251.
QList<CompletionEntry> ReadEntries(const QByteArray& bytes, bool cp1251);

// The entries whose insert text begins with `word`, letter case ignored.
QList<CompletionEntry> Narrowed(const QList<CompletionEntry>& entries, const QString& word);

// The insert text as it goes into the editor for a word that begins in 1-based `column`: each
// "#13#10" a line break (`eol`) followed by `column` blanks, each "#32" a blank.
QString ExpandInsertText(const QString& insert, int column, const QString& eol = "\n");

// Offset in `expanded` of its first lower-case Cyrillic letter (а..я), -1 when there is none.
int PlaceholderOffset(const QString& expanded);

// The display text as HTML for the list: two parts, the category and the rest.
struct DisplayParts {
    QString category;
    QString html;
};
DisplayParts DisplayHtml(const QString& display);

}  // namespace tvx
