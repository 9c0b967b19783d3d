// The output pane: the engine's fragments become lines with their formats, whatever way the
// fragments cut the text and however many there are.
#include <QApplication>
#include <QClipboard>

#include <gtest/gtest.h>

#include "data/output_queue.h"
#include "shell/output_pane.h"
#include "text/output_document.h"

namespace tvx::testing {
namespace {

void append(TOutputPane& pane, const std::vector<OutputFragment>& fragments)
{
    OutputQueue queue;
    for (const auto& f : fragments)
        queue.push(f);
    while (!queue.empty())
        pane.Append(queue.take());
}

struct PaneCase {
    const char* name;
    std::vector<OutputFragment> fragments;
    const char* text;
};

TEST(OutputPane, FragmentsBecomeLines)
{
    const PaneCase cases[] = {
        {"paragraphs", {{"one", clNavy, true, 10, 0}, {"two", clNavy, true, 10, 0}}, "one\ntwo\n"},
        {"pieces of one line", {{"SQL> ", clMaroon, false, 10, fsBold}, {"select 1", clBlack, true, 10, fsBold}},
         "SQL> select 1\n"},
        {"line breaks inside", {{"a\r\nb\nc", clBlack, true, 10, 0}}, "a\nb\nc\n"},
        {"spacer", {{"x", clNavy, true, 10, 0}, {"\r\n", clBlack, false, 4, 0}, {"y", clNavy, true, 10, 0}}, "x\n\ny\n"},
        {"unfinished last line", {{"done", clNavy, true, 10, 0}, {"SQL> ", clMaroon, false, 10, fsBold}},
         "done\nSQL> "},
        {"Cyrillic", {{"Привет, мир", clBlack, true, 10, 0}}, "Привет, мир\n"},
        {"tabs at stops of eight", {{"Имя\t1\n\tx", clBlack, true, 10, 0}}, "Имя     1\n        x\n"},
        {"tab after a piece of the line", {{"SQL> ", clMaroon, false, 10, 0}, {"a\tb", clBlack, true, 10, 0}},
         "SQL> a  b\n"},
    };
    for (const auto& c : cases) {
        TOutputPane pane(nullptr);
        append(pane, c.fragments);
        EXPECT_EQ(pane.toPlainText(), QString::fromUtf8(c.text)) << c.name;
        EXPECT_EQ(pane.textBytes(), std::string(c.text).size()) << c.name;
    }
}

TEST(OutputPane, EachPieceKeepsItsFormatAcrossLines)
{
    TOutputPane pane(nullptr);
    append(pane, {{"SQL> ", clMaroon, false, 10, fsBold},
                  {"select", clBlack, true, 10, fsBold},
                  {"row 1", clBlack, true, 10, 0},
                  {"row 2", clBlack, true, 10, 0},
                  {"ORA-00942", clRed, true, 10, 0}});
    ASSERT_EQ(pane.lineCount(), 4);
    const auto first = pane.Pieces(0);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].text, "SQL> ");
    EXPECT_EQ(first[0].color, clMaroon);
    EXPECT_EQ(first[1].text, "select");
    EXPECT_EQ(first[1].styles, unsigned(fsBold));
    // A line that starts in the format the previous one ended in needs no change of its own.
    for (int line : {1, 2}) {
        const auto pieces = pane.Pieces(line);
        ASSERT_EQ(pieces.size(), 1u);
        EXPECT_EQ(pieces[0].color, clBlack);
        EXPECT_EQ(pieces[0].styles, 0u);
    }
    EXPECT_EQ(pane.Pieces(3)[0].color, clRed);
}

TEST(OutputPane, SmallTypeMakesLowerLines)
{
    TOutputPane pane(nullptr);
    append(pane, {{"x", clNavy, true, 10, 0}, {"\r\n", clBlack, false, 4, 0}, {"y", clNavy, true, 10, 0}});
    const int textLine = pane.LineTop(1) - pane.LineTop(0);
    const int spacer = pane.LineTop(2) - pane.LineTop(1);
    EXPECT_GT(textLine, 0);
    EXPECT_GT(spacer, 0);
    EXPECT_LT(spacer, textLine);
}

TEST(OutputPane, ManyLinesSpreadOverBlocksReadBackWhole)
{
    // More than one block of text and of line records.
    std::vector<std::string> lines;
    std::string expected;
    for (int i = 0; i < 60000; ++i) {
        lines.push_back("Строка вывода номер " + std::to_string(i));
        expected += lines.back() + "\n";
    }
    std::vector<OutputFragment> fragments;
    for (const auto& line : lines)
        fragments.push_back({line, clBlack, true, 10, 0});
    TOutputPane pane(nullptr);
    append(pane, fragments);
    EXPECT_EQ(pane.lineCount(), 60000);
    EXPECT_EQ(pane.textBytes(), expected.size());
    EXPECT_EQ(pane.toPlainText(), QString::fromStdString(expected));
}

TEST(OutputPane, SelectAllCopiesTheTextAndClearEmptiesIt)
{
    TOutputPane pane(nullptr);
    append(pane, {{"first", clNavy, true, 10, 0}, {"второй", clNavy, true, 10, 0}});
    pane.selectAll();
    EXPECT_EQ(pane.selectedText(), "first\nвторой");
    pane.copy();
    EXPECT_EQ(QApplication::clipboard()->text(), "first\nвторой");
    pane.clear();
    EXPECT_EQ(pane.toPlainText(), "");
    EXPECT_EQ(pane.selectedText(), "");
}

}  // namespace
}  // namespace tvx::testing
