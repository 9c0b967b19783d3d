#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "text/output_document.h"

using namespace tvx;
using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;

namespace {

constexpr unsigned kAllStyles = fsBold | fsItalic | fsUnderline | fsStrikeOut;

struct RtfCase {
    const char* name;
    std::string text;
    int color;
    bool newParagraph;
    int size;
    unsigned styles;
    std::string rtf;
};

TEST(OutputDocumentRtf, FragmentBytes) {
    const RtfCase cases[] = {
        {"thin spacer", "\r\n", clBlack, false, 4, 0, "\\cf0 \\fs8  \\par \\b0\\ul0\\cf0\\fs20"},
        {"windows path", "C:\\temp\\x.sql", clNavy, true, 10, 0,
         "\\cf2 C:\\\\temp\\\\x.sql\\b0\\ul0\\cf0\\fs20\\par"},
        {"braces", "{a}", clRed, false, 10, 0, "\\cf1 \\{a\\}\\b0\\ul0\\cf0\\fs20"},
        {"prompt", "SQL> ", clMaroon, false, 10, fsBold, "\\b \\cf3 SQL> \\b0\\ul0\\cf0\\fs20"},
        {"default colour", "x", clDefault, true, 10, 0, "x\\b0\\ul0\\cf0\\fs20\\par"},
        {"colour outside the table", "x", 0x00FF00, false, 10, 0, "x\\b0\\ul0\\cf0\\fs20"},
        {"all styles", "x", clBlack, false, 12, kAllStyles, "\\ul \\strike \\i \\b \\cf0 \\fs24 x\\b0\\ul0\\cf0\\fs20"},
        {"italic", "x", clBlack, false, 10, fsItalic, "\\i \\cf0 x\\b0\\ul0\\cf0\\fs20"},
        {"underline and bold", "x", clRed, false, 10, fsUnderline | fsBold, "\\ul \\b \\cf1 x\\b0\\ul0\\cf0\\fs20"},
        {"line breaks", "a\nb\r\nc\rd", clBlack, false, 10, 0,
         "\\cf0 a \\par b \\par c\rd\\b0\\ul0\\cf0\\fs20"},
        {"empty", "", clDefault, false, 10, 0, "\\b0\\ul0\\cf0\\fs20"},
        {"cyrillic", "Привет", clBlack, false, 10, 0, "\\cf0 \xCF\xF0\xE8\xE2\xE5\xF2\\b0\\ul0\\cf0\\fs20"},
        {"code page punctuation", "Ё№€", clDefault, false, 10, 0, "\xA8\xB9\x88\\b0\\ul0\\cf0\\fs20"},
        {"latin outside the code page", "é", clDefault, false, 10, 0, "\\u233?\\b0\\ul0\\cf0\\fs20"},
        {"cjk", "中", clDefault, false, 10, 0, "\\u20013?\\b0\\ul0\\cf0\\fs20"},
        {"signed 16-bit", "\xEF\xBF\xBD", clDefault, false, 10, 0, "\\u-3?\\b0\\ul0\\cf0\\fs20"},
        {"surrogate pair", "\xF0\x9F\x98\x80", clDefault, false, 10, 0, "\\u-10179?\\u-8704?\\b0\\ul0\\cf0\\fs20"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OutputDocument doc;
        doc.write(c.text, c.color, c.newParagraph, c.size, c.styles);
        ASSERT_EQ(doc.size(), 1u);
        EXPECT_EQ(doc.rtfFragment(0), c.rtf);
    }
}

TEST(OutputDocumentRtf, WholeDocument) {
    OutputDocument doc;
    EXPECT_EQ(doc.asRtf(), std::string(kRtfHeader) + "}");

    doc.write("SQL> ", clMaroon, false, 10, fsBold);
    doc.write("select 1 from dual", clBlack, true, 10, fsBold);
    EXPECT_EQ(doc.asRtf(), std::string(kRtfHeader) + "\\b \\cf3 SQL> \\b0\\ul0\\cf0\\fs20\r\n" +
                               "\\b \\cf0 select 1 from dual\\b0\\ul0\\cf0\\fs20\\par\r\n}");
    EXPECT_EQ(kRtfHeader.substr(0, 11), "{\\rtf\\ansi ");
    EXPECT_THAT(std::string(kRtfHeader), HasSubstr("\\fcharset204 Courier New;}\\f0\\fs20"));
}

TEST(OutputDocument, KeepsFragmentsAndAttributes) {
    OutputDocument doc;
    for (int i = 0; i < 1000; ++i)
        doc.write("line " + std::to_string(i), i % 2 ? clNavy : clRed, i % 3 == 0, i % 7 + 4, i % 16);
    ASSERT_EQ(doc.size(), 1000u);
    for (size_t i = 0; i < doc.size(); ++i) {
        const OutputFragment f = doc.fragment(i);
        EXPECT_EQ(f.text, "line " + std::to_string(i));
        EXPECT_EQ(f.color, i % 2 ? clNavy : clRed);
        EXPECT_EQ(f.newParagraph, i % 3 == 0);
        EXPECT_EQ(f.size, static_cast<int>(i % 7 + 4));
        EXPECT_EQ(f.styles, i % 16);
    }
    doc.clear();
    EXPECT_TRUE(doc.empty());
    EXPECT_EQ(doc.asRtf(), std::string(kRtfHeader) + "}");
}

TEST(OutputDocument, AppendCopiesAnotherDocument) {
    OutputDocument parent, child;
    parent.write("parent", clBlack, true, 10, 0);
    child.write("child 1", clNavy, false, 10, fsBold);
    child.write("child 2", clRed, true, 4, 0);
    parent.append(child);
    ASSERT_EQ(parent.size(), 3u);
    EXPECT_EQ(parent.fragment(1).text, "child 1");
    EXPECT_EQ(parent.rtfFragment(2), child.rtfFragment(1));

    parent.append(parent);
    ASSERT_EQ(parent.size(), 6u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(parent.rtfFragment(i + 3), parent.rtfFragment(i));
}

TEST(OutputDocument, PlainText) {
    OutputDocument doc;
    doc.write("SQL> ", clMaroon, false, 10, fsBold);
    doc.write("select 1\r\nfrom dual", clBlack, true, 10, fsBold);
    doc.write("\r\n", clBlack, false, 4, 0);
    doc.write("a\rb\nc", clNavy, true, 10, 0);
    EXPECT_EQ(doc.asPlainText(), "SQL> select 1\nfrom dual\n\na\nb\nc\n");
}

TEST(OutputDocument, Html) {
    OutputDocument doc;
    doc.write("SQL> ", clMaroon, false, 10, fsBold);
    doc.write("a < b & c > \"d\"", clDefault, true, 10, 0);
    doc.write("ошибка", clRed, true, 10, fsItalic | fsUnderline);
    const std::string html = doc.asHtml();
    EXPECT_THAT(html, HasSubstr("<meta charset=\"utf-8\">"));
    EXPECT_THAT(html, HasSubstr("<span style=\"color:#800000;font-weight:bold;\">SQL&gt; </span>"
                                "a &lt; b &amp; c &gt; &quot;d&quot;\n"));
    EXPECT_THAT(html,
                HasSubstr("<span style=\"color:#ff0000;font-style:italic;text-decoration: underline;\">ошибка</span>\n"));
    EXPECT_THAT(html, HasSubstr("</pre>"));
    EXPECT_THAT(html, Not(HasSubstr("\r")));
}

class SpoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(::testing::TempDir()) /
               ("tvx_spool_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        path_ = (dir_ / "out.lst").string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string contents() const {
        std::ifstream in(path_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path dir_;
    std::string path_;
};

TEST_F(SpoolTest, PromptAndEchoShareOneLine) {
    OutputDocument doc;
    doc.write("SQL> ", clMaroon, false, 10, fsBold, &path_);
    doc.write("select 1 from dual", clBlack, true, 10, fsBold, &path_);
    EXPECT_EQ(contents(), "SQL> select 1 from dual\r\n");
    doc.write("\r\n", clBlack, false, 4, 0, &path_);  // a spacer adds its own line end
    doc.write("Выбрано: 1 строка", clNavy, true, 10, 0, &path_);
    EXPECT_EQ(contents(), "SQL> select 1 from dual\r\n\r\nВыбрано: 1 строка\r\n");
    EXPECT_EQ(doc.size(), 4u);
}

TEST_F(SpoolTest, LineEndOnlyWhenFileIsNotEmpty) {
    AppendToFile("", path_, true);
    EXPECT_TRUE(fs::exists(path_));
    EXPECT_EQ(contents(), "");
    AppendToFile("a", path_, false);
    AppendToFile("", path_, true);
    EXPECT_EQ(contents(), "a\r\n");
}

TEST_F(SpoolTest, AppendsToExistingFile) {
    std::ofstream(path_, std::ios::binary) << "first run\r\n";
    AppendToFile("second run", path_, true);
    EXPECT_EQ(contents(), "first run\r\nsecond run\r\n");
}

TEST_F(SpoolTest, UnwritablePathThrowsAndAddsNothing) {
    OutputDocument doc;
    doc.write("kept", clBlack, true, 10, 0);
    const std::string bad = (dir_ / "no such folder" / "out.lst").string();
    try {
        doc.write("lost", clBlack, true, 10, 0, &bad);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_THAT(e.what(), HasSubstr(bad));
    }
    EXPECT_EQ(doc.size(), 1u);
    EXPECT_EQ(doc.asPlainText(), "kept\n");
}

}  // namespace

namespace tvx {
namespace {

TEST(OutputDocumentStream, StreamGivesTheSameBytesAsTheWholeDocument)
{
    OutputDocument doc;
    for (int i = 0; i < 20000; ++i)
        doc.write("строка {" + std::to_string(i) + "}", i % 2 ? clNavy : clRed, i % 3 != 0, i % 7 ? 10 : 4, i % 5 ? 0 : fsBold);
    auto stream = doc.rtfStream();
    std::string streamed((std::istreambuf_iterator<char>(*stream)), std::istreambuf_iterator<char>());
    EXPECT_EQ(streamed, doc.asRtf());
    EXPECT_GT(streamed.size(), 256u * 1024u);  // more than a few read buffers

    OutputDocument empty;
    auto e = empty.rtfStream();
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(*e)), std::istreambuf_iterator<char>()),
              std::string(kRtfHeader) + "}");
}

TEST(OutputDocumentStream, ClearKeepsWorkingAfterManyFragments)
{
    OutputDocument doc;
    std::string big(3 << 20, 'x');  // larger than one arena block
    doc.write(big, clBlack, true, 10, 0);
    doc.write("after", clBlack, true, 10, 0);
    EXPECT_EQ(doc.fragment(0).text, big);
    EXPECT_EQ(doc.fragment(1).text, "after");
    doc.clear();
    EXPECT_TRUE(doc.empty());
    doc.write("again", clBlack, false, 10, 0);
    EXPECT_EQ(doc.asPlainText(), "again");
}

}  // namespace
}  // namespace tvx
