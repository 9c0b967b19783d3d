#include "shell/output_pane.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace tvx {

namespace {

constexpr int kMargin = 5;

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

size_t codePoints(std::string_view s)
{
    return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

}  // namespace

QFont TOutputPane::PaneFont()
{
    QFont font("Courier New");
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(13);
    return font;
}

TOutputPane::TOutputPane(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFont(PaneFont());
    charWidth_ = QFontMetrics(PaneFont()).horizontalAdvance('M');
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    QPalette p = viewport()->palette();
    p.setColor(QPalette::Base, Qt::white);
    viewport()->setPalette(p);
    viewport()->setAutoFillBackground(true);
}

uint16_t TOutputPane::FormatOf(int color, int size, unsigned styles)
{
    for (size_t i = 0; i < formats_.size(); ++i)
        if (formats_[i].color == color && formats_[i].size == size && formats_[i].styles == styles)
            return static_cast<uint16_t>(i);
    QFont font = PaneFont();
    font.setPixelSize(pixelsOf(size));
    font.setBold(styles & fsBold);
    font.setItalic(styles & fsItalic);
    font.setUnderline(styles & fsUnderline);
    font.setStrikeOut(styles & fsStrikeOut);
    QFontMetrics metrics(font);
    formats_.push_back({colorOf(color), font, metrics.ascent(), metrics.height(), color, size, styles});
    return static_cast<uint16_t>(formats_.size() - 1);
}

void TOutputPane::OpenLineIfNeeded()
{
    if (lineOpen_)
        return;
    lines_.push_back({static_cast<uint32_t>(text_.size()), 0, static_cast<uint32_t>(runs_.size()), contentHeight_, 0});
    lineOpen_ = true;
}

void TOutputPane::AddText(std::string_view text, uint16_t format)
{
    if (text.empty())
        return;
    OpenLineIfNeeded();
    Line& line = lines_.back();
    if (runs_.size() == line.firstRun || runs_.back().format != format)
        runs_.push_back({static_cast<uint32_t>(text_.size()), format});
    text_.append(text);
    line.length += static_cast<uint32_t>(text.size());
}

void TOutputPane::EndLine(uint16_t format)
{
    OpenLineIfNeeded();
    Line& line = lines_.back();
    int height = 0;
    for (size_t r = line.firstRun; r < runs_.size(); ++r)
        height = std::max(height, formats_[runs_[r].format].height);
    line.height = height > 0 ? height : formats_[format].height;
    contentHeight_ += line.height;
    contentWidth_ = std::max(contentWidth_, static_cast<int>(codePoints({text_.data() + line.offset, line.length})) *
                                                charWidth_ + 2 * kMargin);
    lineOpen_ = false;
}

void TOutputPane::Append(const OutputBatch& batch)
{
    if (batch.empty())
        return;
    // An unfinished last line is measured again as it grows.
    if (lineOpen_)
        contentHeight_ = lines_.back().top;
    for (const auto& item : batch.items) {
        const uint16_t format = FormatOf(item.color, item.size, item.styles);
        std::string_view text = batch.textOf(item);
        while (!text.empty()) {
            const size_t br = text.find_first_of("\r\n");
            AddText(text.substr(0, br), format);
            if (br == std::string_view::npos)
                break;
            EndLine(format);
            const size_t skip = text.compare(br, 2, "\r\n") == 0 ? 2 : 1;
            text.remove_prefix(br + skip);
        }
        if (item.newParagraph)
            EndLine(format);
    }
    if (lineOpen_) {
        Line& line = lines_.back();
        int height = QFontMetrics(PaneFont()).height();
        for (size_t r = line.firstRun; r < runs_.size(); ++r)
            height = std::max(height, formats_[runs_[r].format].height);
        line.height = height;
        contentHeight_ = line.top + height;
    }
    UpdateScrollBars();
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    viewport()->update();
}

void TOutputPane::clear()
{
    text_.clear();
    text_.shrink_to_fit();
    lines_ = {};
    runs_ = {};
    lineOpen_ = false;
    contentHeight_ = contentWidth_ = 0;
    anchor_ = cursor_ = {};
    UpdateScrollBars();
    viewport()->update();
}

void TOutputPane::UpdateScrollBars()
{
    const QSize view = viewport()->size();
    verticalScrollBar()->setRange(0, std::max(0, contentHeight_ + 2 * kMargin - view.height()));
    verticalScrollBar()->setPageStep(view.height());
    verticalScrollBar()->setSingleStep(QFontMetrics(PaneFont()).height());
    horizontalScrollBar()->setRange(0, std::max(0, contentWidth_ - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
    horizontalScrollBar()->setSingleStep(charWidth_);
}

void TOutputPane::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

uint32_t TOutputPane::RunEnd(size_t run, const Line& line) const
{
    const size_t next = run + 1;
    const uint32_t lineEnd = line.offset + line.length;
    return next < runs_.size() && runs_[next].start < lineEnd ? runs_[next].start : lineEnd;
}

QString TOutputPane::LineText(int index) const
{
    const Line& line = lines_[index];
    return QString::fromUtf8(text_.data() + line.offset, line.length);
}

int TOutputPane::LineAt(int y) const
{
    auto it = std::upper_bound(lines_.begin(), lines_.end(), y, [](int v, const Line& l) { return v < l.top; });
    return static_cast<int>(std::max<std::ptrdiff_t>(0, (it - lines_.begin()) - 1));
}

void TOutputPane::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    if (lines_.empty())
        return;
    const int dx = kMargin - horizontalScrollBar()->value();
    const int dy = kMargin - verticalScrollBar()->value();
    const Position from = std::min(anchor_, cursor_), to = std::max(anchor_, cursor_);
    const QColor highlight = palette().color(QPalette::Highlight);
    for (int i = LineAt(-dy); i < lineCount(); ++i) {
        const Line& line = lines_[i];
        const int top = line.top + dy;
        if (top > viewport()->height())
            break;
        int x = dx, column = 0;
        const uint32_t lastRun = i + 1 < lineCount() ? lines_[i + 1].firstRun : static_cast<uint32_t>(runs_.size());
        for (uint32_t r = line.firstRun; r < lastRun; ++r) {
            const Format& f = formats_[runs_[r].format];
            const QString piece = QString::fromUtf8(text_.data() + runs_[r].start, RunEnd(r, line) - runs_[r].start);
            QFontMetrics metrics(f.font);
            const int width = metrics.horizontalAdvance(piece);
            if (from.line >= 0 && !(from == to) && i >= from.line && i <= to.line) {
                const int a = std::clamp((i == from.line ? from.column : 0) - column, 0, int(piece.size()));
                const int b = std::clamp((i == to.line ? to.column : INT_MAX / 2) - column, 0, int(piece.size()));
                if (b > a)
                    painter.fillRect(x + metrics.horizontalAdvance(piece.left(a)), top,
                                     metrics.horizontalAdvance(piece.mid(a, b - a)), line.height, highlight);
            }
            painter.setFont(f.font);
            painter.setPen(f.pen);
            painter.drawText(x, top + line.height - f.height + f.ascent, piece);
            x += width;
            column += static_cast<int>(piece.size());
        }
    }
}

TOutputPane::Position TOutputPane::PositionAt(const QPoint& point) const
{
    if (lines_.empty())
        return {};
    const int y = point.y() - kMargin + verticalScrollBar()->value();
    const int x = point.x() - kMargin + horizontalScrollBar()->value();
    Position p{LineAt(y), 0};
    const Line& line = lines_[p.line];
    const uint32_t lastRun = p.line + 1 < lineCount() ? lines_[p.line + 1].firstRun : static_cast<uint32_t>(runs_.size());
    int left = 0;
    for (uint32_t r = line.firstRun; r < lastRun; ++r) {
        QFontMetrics metrics(formats_[runs_[r].format].font);
        const QString piece = QString::fromUtf8(text_.data() + runs_[r].start, RunEnd(r, line) - runs_[r].start);
        for (QChar c : piece) {
            const int w = metrics.horizontalAdvance(c);
            if (left + w / 2 > x)
                return p;
            left += w;
            ++p.column;
        }
    }
    return p;
}

void TOutputPane::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    anchor_ = cursor_ = PositionAt(event->pos());
    viewport()->update();
}

void TOutputPane::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    cursor_ = PositionAt(event->pos());
    viewport()->update();
}

void TOutputPane::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy))
        copy();
    else if (event->matches(QKeySequence::SelectAll))
        selectAll();
    else
        QAbstractScrollArea::keyPressEvent(event);
}

void TOutputPane::selectAll()
{
    if (lines_.empty())
        return;
    anchor_ = {0, 0};
    cursor_ = {lineCount() - 1, static_cast<int>(LineText(lineCount() - 1).size())};
    viewport()->update();
}

QString TOutputPane::selectedText() const
{
    const Position from = std::min(anchor_, cursor_), to = std::max(anchor_, cursor_);
    if (from.line < 0 || from == to)
        return {};
    QString text;
    for (int i = from.line; i <= to.line; ++i) {
        const QString line = LineText(i);
        const int a = i == from.line ? from.column : 0;
        const int b = i == to.line ? to.column : static_cast<int>(line.size());
        text += line.mid(a, b - a);
        if (i < to.line)
            text += '\n';
    }
    return text;
}

void TOutputPane::copy()
{
    if (QString text = selectedText(); !text.isEmpty())
        QApplication::clipboard()->setText(text);
}

QString TOutputPane::toPlainText() const
{
    QString text;
    text.reserve(static_cast<qsizetype>(text_.size() + lines_.size()));
    for (int i = 0; i < lineCount(); ++i) {
        text += LineText(i);
        if (i + 1 < lineCount() || !lineOpen_)
            text += '\n';
    }
    return text;
}

}  // namespace tvx
