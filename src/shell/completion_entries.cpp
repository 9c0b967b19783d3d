#include "shell/completion_entries.h"

#include <QFile>

#include "text/text_encoding.h"

namespace tvx {

namespace {

QByteArray resource(const QString& name)
{
    QFile file(":/tarvex/" + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

QList<CompletionEntry> ReadEntries(const QByteArray& bytes, bool cp1251)
{
    QString text;
    if (cp1251) {
        const std::string utf8 = Cp1251ToUtf8(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
        text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    } else {
        text = QString::fromUtf8(bytes);
    }
    QStringList lines = text.split('\n');
    for (QString& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    QList<CompletionEntry> entries;
    for (qsizetype i = 0; i + 1 < lines.size(); i += 2)
        entries.append({lines[i], lines[i + 1]});
    return entries;
}

QList<CompletionEntry> CommandEntries()
{
    return ReadEntries(resource("COMMANDS"), true) + ReadEntries(resource("CONSOLE_COMMANDS"), false);
}

QList<CompletionEntry> ConstructEntries()
{
    return ReadEntries(resource("CONSTRUCTS"), false);
}

QList<CompletionEntry> Narrowed(const QList<CompletionEntry>& entries, const QString& word)
{
    QList<CompletionEntry> result;
    for (const CompletionEntry& entry : entries)
        if (entry.insert.startsWith(word, Qt::CaseInsensitive))
            result.append(entry);
    return result;
}

QString ExpandInsertText(const QString& insert, int column, const QString& eol)
{
    QString text = insert;
    if (text.contains("#13#10"))
        text.replace("#13#10", eol + QString(column, ' '));
    if (text.contains("#32"))
        text.replace("#32", " ");
    return text;
}

int PlaceholderOffset(const QString& expanded)
{
    for (qsizetype i = 0; i < expanded.size(); ++i)
        if (expanded[i] >= QChar(0x0430) && expanded[i] <= QChar(0x044F))
            return static_cast<int>(i);
    return -1;
}

DisplayParts DisplayHtml(const QString& display)
{
    const qsizetype split = display.indexOf("\\column{}");
    DisplayParts parts;
    QString rest = display;
    if (split >= 0) {
        parts.category = display.left(split).trimmed();
        rest = display.mid(split + 9);
    }
    rest = rest.toHtmlEscaped();
    rest.replace("\\style{+B}", "<b>").replace("\\style{-B}", "</b>");
    parts.html = rest;
    return parts;
}

}  // namespace tvx
