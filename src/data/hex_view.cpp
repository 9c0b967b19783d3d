#include "data/hex_view.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

namespace tvx {

THexView::THexView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setObjectName("heCell");
    QFont font("Courier New");
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(15);
    setFont(font);
    viewport()->setAutoFillBackground(true);
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Window, Qt::white);
    viewport()->setPalette(palette);
    setFocusPolicy(Qt::StrongFocus);
}

void THexView::SetData(QByteArray data)
{
    data_ = std::move(data);
    verticalScrollBar()->setValue(0);
    UpdateScrollBars();
    viewport()->update();
}

int THexView::RowHeight() const
{
    return fontMetrics().height();
}

QString THexView::RowText(qsizetype row) const
{
    static const char digits[] = "0123456789ABCDEF";
    const qsizetype start = row * 16;
    QString text = QString("0x%1  ").arg(start, 8, 16, QChar('0')).toUpper().replace("0X", "0x");
    QString chars;
    for (qsizetype i = 0; i < 16; ++i) {
        if (start + i < data_.size()) {
            const auto byte = static_cast<unsigned char>(data_[start + i]);
            text += QChar(digits[byte >> 4]);
            text += QChar(digits[byte & 15]);
            text += ' ';
            chars += byte >= 0x20 && byte < 0x7F ? QChar(byte) : QChar('.');
        } else {
            text += "   ";
        }
        if (i == 7)
            text += ' ';
    }
    return text + ' ' + chars;
}

qsizetype THexView::FirstVisibleRow() const
{
    return verticalScrollBar()->value();
}

void THexView::UpdateScrollBars()
{
    const int visible = std::max(1, viewport()->height() / RowHeight());
    const qsizetype rows = RowCount();
    verticalScrollBar()->setRange(0, static_cast<int>(std::max<qsizetype>(0, rows - visible)));
    verticalScrollBar()->setPageStep(visible);
    verticalScrollBar()->setSingleStep(1);
    const int width = fontMetrics().horizontalAdvance(RowText(0)) + 8;
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

void THexView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.setFont(font());
    const int height = RowHeight();
    const int ascent = fontMetrics().ascent();
    const int x = 4 - horizontalScrollBar()->value();
    const qsizetype first = FirstVisibleRow();
    const int shown = viewport()->height() / height + 1;
    for (int i = 0; i < shown && first + i < RowCount(); ++i) {
        const QString text = RowText(first + i);
        painter.setPen(QColor(0, 0, 128));
        painter.drawText(x, i * height + ascent, text.left(10));
        painter.setPen(Qt::black);
        painter.drawText(x + fontMetrics().horizontalAdvance(text.left(12)), i * height + ascent, text.mid(12));
    }
}

void THexView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void THexView::keyPressEvent(QKeyEvent* event)
{
    QScrollBar* bar = verticalScrollBar();
    switch (event->key()) {
    case Qt::Key_Home: bar->setValue(0); break;
    case Qt::Key_End: bar->setValue(bar->maximum()); break;
    case Qt::Key_PageDown: bar->setValue(bar->value() + bar->pageStep()); break;
    case Qt::Key_PageUp: bar->setValue(bar->value() - bar->pageStep()); break;
    case Qt::Key_Down: bar->setValue(bar->value() + 1); break;
    case Qt::Key_Up: bar->setValue(bar->value() - 1); break;
    default: QAbstractScrollArea::keyPressEvent(event); return;
    }
}

}  // namespace tvx
