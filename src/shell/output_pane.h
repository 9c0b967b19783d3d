// The output pane: a read-only view of the engine's fragments with their colours, sizes and
// styles. It keeps the text once, in UTF-8, with a small record per line and per change of
// type, and paints only the lines in sight, so a run of hundreds of thousands of lines appears
// at once and costs little more memory than its text.
#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <QFont>
#include <cstdint>
#include <string>
#include <vector>

#include "data/output_queue.h"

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
    int lineCount() const { return static_cast<int>(lines_.size()); }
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
    struct Line {
        uint32_t offset;  // into text_
        uint32_t length;
        uint32_t firstRun;
        int32_t top;
        int32_t height;
    };
    struct Run {
        uint32_t start;  // into text_
        uint16_t format;
    };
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
    uint32_t RunEnd(size_t run, const Line& line) const;
    QString LineText(int line) const;
    int LineAt(int y) const;
    Position PositionAt(const QPoint& point) const;
    void UpdateScrollBars();

    std::string text_;
    std::vector<Line> lines_;
    std::vector<Run> runs_;
    std::vector<Format> formats_;
    bool lineOpen_ = false;
    int contentHeight_ = 0;
    int contentWidth_ = 0;
    int charWidth_ = 8;
    Position anchor_, cursor_;
};

}  // namespace tvx
