// The output pane: a read-only view of the engine's fragments with their colours, sizes and
// styles. It keeps the text once, in UTF-8, in blocks that never move, with a small record per
// line and per change of type, and paints only the lines in sight, so a run of hundreds of
// thousands of lines appears at once and costs little more memory than its text.
#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <QFont>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "data/output_queue.h"
#include "util/chunked_arena.h"
#include "util/chunked_vector.h"

namespace tvx {

class TOutputPane : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TOutputPane(QWidget* parent);

    // Appends the fragments and scrolls to the end of the text.
    void Append(const OutputBatch& batch);
    // Every line followed by a line break, the last, unfinished one without.
    QString toPlainText() const;
    QString selectedText() const;
    bool hasSelectedText() const { return anchor_.line >= 0 && !(anchor_ == cursor_); }
    // The pieces of one line as they are painted: text, and colour, size and styles as the
    // engine gave them.
    struct Piece {
        QString text;
        int color;
        int size;
        unsigned styles;
    };
    std::vector<Piece> Pieces(int line) const;
    int LineTop(int line) const { return lines_[line].top; }
    int lineCount() const { return static_cast<int>(lines_.size()); }
    // The size of toPlainText() in UTF-8, without building it.
    size_t textBytes() const;
    // The font 10-point text is shown in; other sizes scale from it.
    static QFont PaneFont();

public slots:
    void clear();
    void copy();
    void selectAll();
    // The standard edit actions reach the pane too; it is read-only.
    void cut() {}
    void paste() {}
    void undo() {}

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Format {
        QColor pen;
        QFont font;
        int ascent;
        int height;
        int color;  // as the engine gave them
        int size;
        unsigned styles;
    };
    // A line's height is the distance to the next line's top (to the content's end for the last).
    struct Line {
        uint32_t text;  // its place in text_, packed
        uint32_t length;
        uint32_t firstRun;
        int32_t top;
    };
    // A change of format inside a line (a line begins in the format the last one ended in).
    struct Run {
        uint32_t start;  // from the start of its line
        uint16_t format;
    };
    static constexpr uint16_t kNoFormat = 0xFFFF;
    struct Position {
        int line = -1;
        int column = 0;  // characters
        bool operator<(const Position& o) const { return line != o.line ? line < o.line : column < o.column; }
        bool operator==(const Position& o) const { return line == o.line && column == o.column; }
    };

    uint16_t FormatOf(int color, int size, unsigned styles);
    void AddText(std::string_view text, uint16_t format);
    void EndLine(uint16_t format);
    void OpenLineIfNeeded();
    uint32_t LastRun(int line) const;  // one past the line's last run
    uint16_t FormatAt(int line, uint32_t offset) const;
    // The line's text in pieces of one format each.
    size_t OpenLineColumns() const;  // characters on the unfinished last line
    void ForEachPiece(int line, const std::function<void(uint16_t format, std::string_view text)>& piece) const;
    int TextHeight(int line) const;  // of the tallest format of its text; 0 for an empty line
    int LineHeight(int line) const;
    std::string_view LineBytes(const Line& line) const;
    QString LineText(int line) const;
    int LineAt(int y) const;
    Position PositionAt(const QPoint& point) const;
    void UpdateScrollBars();

    ChunkedArena text_;
    ChunkedVector<Line> lines_;
    ChunkedVector<Run> runs_;
    std::vector<Format> formats_;
    bool lineOpen_ = false;
    int contentHeight_ = 0;
    int contentWidth_ = 0;
    int charWidth_ = 8;
    Position anchor_, cursor_;
};

}  // namespace tvx
