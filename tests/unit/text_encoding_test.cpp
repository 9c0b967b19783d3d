#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "text/text_encoding.h"

using namespace tvx;
namespace fs = std::filesystem;

namespace {

TEST(Utf8Validation, AcceptsWellFormedOnly) {
    struct Case {
        std::string bytes;
        bool valid;
    } const cases[] = {
        {"", true},
        {"select 1 from dual", true},
        {"Привет, мир", true},
        {"\xF0\x9F\x98\x80", true},       // U+1F600
        {"\xC0\x80", false},              // overlong NUL
        {"\xE0\x80\xAF", false},          // overlong slash
        {"\xED\xA0\x80", false},          // a surrogate
        {"\xF4\x90\x80\x80", false},      // above U+10FFFF
        {"\xD0", false},                  // cut short
        {"\xCF\xF0\xE8\xE2\xE5\xF2", false},  // "Привет" in Windows-1251
        {"a\x80" "b", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
}

TEST(Cp1251, DecodesCyrillicAndPunctuation) {
    EXPECT_EQ(Cp1251ToUtf8("\xCF\xF0\xE8\xE2\xE5\xF2"), "Привет");
    EXPECT_EQ(Cp1251ToUtf8("\xC0\xDF\xE0\xFF"), "АЯая");
    EXPECT_EQ(Cp1251ToUtf8("\xA8\xB8\xB9\x88\x96\xAB\xBB"), "Ёё№€–«»");
    EXPECT_EQ(Cp1251ToUtf8("abc"), "abc");
}

TEST(Cp1251, EncodesWhatTheCodePageHolds) {
    EXPECT_EQ(CodePointToCp1251(U'A'), 'A');
    EXPECT_EQ(CodePointToCp1251(U'Ё'), 0xA8);
    EXPECT_EQ(CodePointToCp1251(U'я'), 0xFF);
    EXPECT_EQ(CodePointToCp1251(U'€'), 0x88);
    EXPECT_EQ(CodePointToCp1251(U'№'), 0xB9);
    EXPECT_EQ(CodePointToCp1251(U'é'), std::nullopt);
    EXPECT_EQ(CodePointToCp1251(U'中'), std::nullopt);
    EXPECT_EQ(CodePointToCp1251(0x98), std::nullopt);  // the unassigned byte
}

TEST(Cp1251, EveryAssignedByteRoundTrips) {
    for (int b = 0; b < 256; ++b) {
        if (b == 0x98) continue;
        const std::string utf8 = Cp1251ToUtf8(std::string(1, static_cast<char>(b)));
        ASSERT_TRUE(IsValidUtf8(utf8)) << b;
        size_t i = 0;
        const char32_t cp = NextCodePoint(utf8, i);
        EXPECT_EQ(i, utf8.size()) << b;
        EXPECT_EQ(CodePointToCp1251(cp), static_cast<unsigned char>(b)) << b;
    }
}

TEST(NextCodePoint, DecodesAndAdvances) {
    const std::string s = "aЖ\xF0\x9F\x98\x80\xFF" "b";
    std::vector<char32_t> cps;
    std::vector<size_t> ends;
    for (size_t i = 0; i < s.size();) {
        cps.push_back(NextCodePoint(s, i));
        ends.push_back(i);
    }
    EXPECT_EQ(cps, (std::vector<char32_t>{U'a', U'Ж', 0x1F600, 0xFF, U'b'}));
    EXPECT_EQ(ends, (std::vector<size_t>{1, 3, 7, 8, 9}));
}

TEST(SplitLines, BreaksAtCrLfLfAndCr) {
    using Lines = std::vector<std::string>;
    struct Case {
        std::string text;
        Lines lines;
    } const cases[] = {
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"a\n", {"a"}},
        {"a\r", {"a"}},
        {"", {}},
        {"\n\n", {"", ""}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitLines(c.text), c.lines) << c.text;
}

class ReadTextFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(::testing::TempDir()) /
               ("tvx_text_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string file(const std::string& name, const std::string& bytes) {
        const fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }

    fs::path dir_;
};

TEST_F(ReadTextFileTest, Utf8WithBom) {
    const TextFile f = ReadTextFile(file("bom.sql", "\xEF\xBB\xBFselect 1;\r\nselect 'Ж' from dual;\r\n"));
    EXPECT_EQ(f.lines, (std::vector<std::string>{"select 1;", "select 'Ж' from dual;"}));
    EXPECT_EQ(f.encoding, TextEncoding::Utf8);
    EXPECT_FALSE(f.binary);
}

TEST_F(ReadTextFileTest, Cp1251WhenNotUtf8) {
    const TextFile f = ReadTextFile(file("cp.sql", "prompt \xCF\xF0\xE8\xE2\xE5\xF2\nselect 1;"));
    EXPECT_EQ(f.lines, (std::vector<std::string>{"prompt Привет", "select 1;"}));
    EXPECT_EQ(f.encoding, TextEncoding::Cp1251);
    EXPECT_FALSE(f.binary);
}

TEST_F(ReadTextFileTest, NulBytesMarkBinary) {
    const TextFile f = ReadTextFile(file("bin.dat", std::string("ab\0cd\nx\0", 8)));
    EXPECT_TRUE(f.binary);
    EXPECT_EQ(f.lines, (std::vector<std::string>{"ab cd", "x "}));
}

TEST_F(ReadTextFileTest, EmptyFileHasNoLines) {
    const TextFile f = ReadTextFile(file("empty.sql", ""));
    EXPECT_TRUE(f.lines.empty());
    EXPECT_FALSE(f.binary);
}

TEST_F(ReadTextFileTest, TenMegabyteLine) {
    const std::string line(10 * 1024 * 1024, 'x');
    const TextFile f = ReadTextFile(file("long.sql", line + "\r\nend"));
    ASSERT_EQ(f.lines.size(), 2u);
    EXPECT_EQ(f.lines[0].size(), line.size());
    EXPECT_EQ(f.lines[1], "end");
}

TEST_F(ReadTextFileTest, MissingFileThrowsReadableError) {
    const std::string path = (dir_ / "missing.sql").string();
    try {
        ReadTextFile(path);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Не удалось открыть файл " + path + ": " + std::strerror(ENOENT));
    }
}

TEST_F(ReadTextFileTest, DirectoryThrows) {
    EXPECT_THROW(ReadTextFile(dir_.string()), std::runtime_error);
}

}  // namespace
