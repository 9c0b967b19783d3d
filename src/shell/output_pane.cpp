#include "shell/output_pane.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "text/tab_stops.h"
#include "text/vx_str_utils.h"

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

// A line's text lies in one block of the arena and starts below 2^20 in it (a longer line has a
// block of its own), so its place packs into 32 bits: 12 for the block, 20 for the offset.
namespace {

constexpr uint32_t kOffsetBits = 20;
constexpr uint32_t kMaxBlocks = 1u << (32 - kOffsetBits);

uint32_t packRef(ChunkedArena::Ref ref)
{
    return (ref.chunk << kOffsetBits) | (ref.offset & ((1u << kOffsetBits) - 1));
}

ChunkedArena::Ref unpackRef(uint32_t packed)
{
    return {packed >> kOffsetBits, packed & ((1u << kOffsetBits) - 1)};
}

}  // namespace

std::string_view TOutputPane::LineBytes(const Line& line) const
{
    return text_.view(unpackRef(line.text), line.length);
}

void TOutputPane::OpenLineIfNeeded()
{
    if (lineOpen_)
        return;
    lines_.push_back({packRef(text_.position()), 0, static_cast<uint32_t>(runs_.size()), contentHeight_});
    lineOpen_ = true;
}

void TOutputPane::AddText(std::string_view text, uint16_t format)
{
    if (text.empty() || text_.position().chunk + 1 >= kMaxBlocks)
        return;  // beyond 4 GB of text nothing more is kept
    OpenLineIfNeeded();
    Line& line = lines_.back();
    if (format != FormatAt(static_cast<int>(lines_.size()) - 1, line.length))
        runs_.push_back({line.length, format});
    ChunkedArena::Ref start = unpackRef(line.text);
    text_.append(start, line.length, text);
    line.text = packRef(start);
    line.length += static_cast<uint32_t>(text.size());
}

uint16_t TOutputPane::FormatAt(int line, uint32_t offset) const
{
    // The last change at or before the offset; the format the line began with otherwise.
    for (uint32_t r = LastRun(line); r > lines_[line].firstRun; --r)
        if (runs_[r - 1].start <= offset)
            return runs_[r - 1].format;
    return lines_[line].firstRun > 0 ? runs_[lines_[line].firstRun - 1].format : kNoFormat;
}

int TOutputPane::TextHeight(int line) const
{
    int height = 0;
    ForEachPiece(line, [&](uint16_t format, std::string_view) { height = std::max(height, formats_[format].height); });
    return height;
}

void TOutputPane::EndLine(uint16_t format)
{
    OpenLineIfNeeded();
    const Line& line = lines_.back();
    const int height = TextHeight(lineCount() - 1);
    contentHeight_ = line.top + (height > 0 ? height : formats_[format].height);
    contentWidth_ = std::max(contentWidth_, static_cast<int>(codePoints(LineBytes(line))) * charWidth_ + 2 * kMargin);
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
        // Tabs (SET TAB ON) are painted as the blanks up to the terminal's stops.
        std::string expanded;
        if (text.find('\t') != std::string_view::npos) {
            expanded = TabsToBlanks(text, OpenLineColumns());
            text = expanded;
        }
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
    if (lineOpen_)
        contentHeight_ = lines_.back().top + std::max(QFontMetrics(PaneFont()).height(), TextHeight(lineCount() - 1));
    UpdateScrollBars();
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    viewport()->update();
}

size_t TOutputPane::OpenLineColumns() const
{
    if (!lineOpen_)
        return 0;
    size_t columns = 0;
    ForEachPiece(lineCount() - 1, [&](uint16_t, std::string_view piece) { columns += Utf8Length(piece); });
    return columns;
}

void TOutputPane::clear()
{
    text_ = {};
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

uint32_t TOutputPane::LastRun(int line) const
{
    return line + 1 < lineCount() ? lines_[line + 1].firstRun : static_cast<uint32_t>(runs_.size());
}

void TOutputPane::ForEachPiece(int line, const std::function<void(uint16_t, std::string_view)>& piece) const
{
    const std::string_view bytes = LineBytes(lines_[line]);
    uint32_t start = 0;
    uint16_t format = FormatAt(line, 0);
    for (uint32_t r = lines_[line].firstRun; r <= LastRun(line); ++r) {
        const uint32_t end = r < LastRun(line) ? runs_[r].start : static_cast<uint32_t>(bytes.size());
        if (end > start && format != kNoFormat)
            piece(format, bytes.substr(start, end - start));
        if (r < LastRun(line)) {
            start = std::max(start, end);
            format = runs_[r].format;
        }
    }
}

int TOutputPane::LineHeight(int line) const
{
    return (line + 1 < lineCount() ? lines_[line + 1].top : contentHeight_) - lines_[line].top;
}

QString TOutputPane::LineText(int index) const
{
    const std::string_view bytes = LineBytes(lines_[index]);
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

int TOutputPane::LineAt(int y) const
{
    // The last line whose top is not below y.
    int low = 0, high = lineCount();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (lines_[middle].top <= y)
            low = middle + 1;
        else
            high = middle;
    }
    return std::max(0, low - 1);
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
        const int top = lines_[i].top + dy;
        if (top > viewport()->height())
            break;
        const int height = LineHeight(i);
        int x = dx, column = 0;
        ForEachPiece(i, [&](uint16_t format, std::string_view bytes) {
            const Format& f = formats_[format];
            const QString piece = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
            QFontMetrics metrics(f.font);
            const int width = metrics.horizontalAdvance(piece);
            if (from.line >= 0 && !(from == to) && i >= from.line && i <= to.line) {
                const int a = std::clamp((i == from.line ? from.column : 0) - column, 0, int(piece.size()));
                const int b = std::clamp((i == to.line ? to.column : INT_MAX / 2) - column, 0, int(piece.size()));
                if (b > a)
                    painter.fillRect(x + metrics.horizontalAdvance(piece.left(a)), top,
                                     metrics.horizontalAdvance(piece.mid(a, b - a)), height, highlight);
            }
            painter.setFont(f.font);
            painter.setPen(f.pen);
            painter.drawText(x, top + height - f.height + f.ascent, piece);
            x += width;
            column += static_cast<int>(piece.size());
        });
    }
}

TOutputPane::Position TOutputPane::PositionAt(const QPoint& point) const
{
    if (lines_.empty())
        return {};
    const int y = point.y() - kMargin + verticalScrollBar()->value();
    const int x = point.x() - kMargin + horizontalScrollBar()->value();
    Position p{LineAt(y), 0};
    int left = 0;
    bool found = false;
    ForEachPiece(p.line, [&](uint16_t format, std::string_view bytes) {
        QFontMetrics metrics(formats_[format].font);
        for (QChar c : QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()))) {
            const int w = metrics.horizontalAdvance(c);
            found = found || left + w / 2 > x;
            if (found)
                return;
            left += w;
            ++p.column;
        }
    });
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

std::vector<TOutputPane::Piece> TOutputPane::Pieces(int line) const
{
    std::vector<Piece> pieces;
    ForEachPiece(line, [&](uint16_t format, std::string_view bytes) {
        const Format& f = formats_[format];
        pieces.push_back({QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())), f.color, f.size, f.styles});
    });
    return pieces;
}

size_t TOutputPane::textBytes() const
{
    size_t bytes = lineOpen_ || lines_.empty() ? 0 : lines_.size();
    if (lineOpen_)
        bytes += lines_.size() - 1;
    for (size_t i = 0; i < lines_.size(); ++i)
        bytes += lines_[i].length;
    return bytes;
}

QString TOutputPane::toPlainText() const
{
    QString text;
    for (int i = 0; i < lineCount(); ++i) {
        text += LineText(i);
        if (i + 1 < lineCount() || !lineOpen_)
            text += '\n';
    }
    return text;
}

}  // namespace tvx
