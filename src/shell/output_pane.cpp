#include "shell/output_pane.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

namespace tvx {

namespace {

QColor colorOf(int value)
{
    if (value == clDefault)
        return Qt::black;
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// The document's 10-point type is shown 13 pixels high, as the pane's own font.
int pixelsOf(int points)
{
    return points == 10 ? 13 : qMax(1, qRound(points * 1.3));
}

QTextCharFormat formatOf(int color, int size, unsigned styles)
{
    QTextCharFormat format;
    format.setForeground(colorOf(color));
    QFont font = TOutputPane::PaneFont();
    font.setPixelSize(pixelsOf(size));
    font.setBold(styles & fsBold);
    font.setItalic(styles & fsItalic);
    font.setUnderline(styles & fsUnderline);
    font.setStrikeOut(styles & fsStrikeOut);
    format.setFont(font);
    return format;
}

}  // namespace

QFont TOutputPane::PaneFont()
{
    QFont font("Courier New");
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(13);
    return font;
}

TOutputPane::TOutputPane(QWidget* parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setFont(PaneFont());
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    document()->setDocumentMargin(5);
    setUndoRedoEnabled(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    setPalette(p);
}

void TOutputPane::Append(const OutputBatch& batch)
{
    if (batch.empty())
        return;
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    QString run;
    QTextCharFormat runFormat;
    long long runKey = -1;  // colour, size and styles of the run being gathered
    auto flush = [&] {
        if (!run.isEmpty())
            cursor.insertText(run, runFormat);
        run.clear();
    };
    for (const auto& item : batch.items) {
        long long key = (static_cast<long long>(static_cast<uint32_t>(item.color)) << 24) |
                        (static_cast<long long>(static_cast<uint16_t>(item.size)) << 8) | item.styles;
        if (key != runKey) {
            flush();
            runFormat = formatOf(item.color, item.size, item.styles);
            runKey = key;
        }
        std::string_view text = batch.textOf(item);
        if (text.find('\r') == std::string_view::npos) {
            run += QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        } else {
            QString piece = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
            piece.replace("\r\n", "\n");
            piece.replace('\r', '\n');
            run += piece;
        }
        if (item.newParagraph)
            run += '\n';
    }
    flush();
    cursor.endEditBlock();
    setTextCursor(cursor);
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

}  // namespace tvx
