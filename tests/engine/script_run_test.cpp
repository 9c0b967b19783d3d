// The run loop: echo, the host hook, stopping, history, nested scripts, spooling.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/oracle_script.h"
#include "recording_events.h"
#include "text/text_encoding.h"
#include "test_files.h"

namespace tvx {
namespace {

namespace fs = std::filesystem;
using tvx::testing::TempDir;

std::string run(TVxOracleScript& s, const std::string& text)
{
    s.ClearOutput();
    s.Lines.setText(text);
    s.Run();
    return s.Output.asPlainText();
}


TEST(RunLoop, EchoNumbersContinuationLinesUnderThePrompt)
{
    TVxOracleScript s;
    EXPECT_EQ(run(s, "-- note\nprompt a\nprompt b"), "SQL> -- note\n  2> prompt a\na\nSQL> prompt b\nb\n");
    s.SetInvitation("SCOTT@DB>");
    EXPECT_EQ(run(s, "prompt x"), "SCOTT@DB> prompt x\nx\n");
    s.Lines.setText("rem one\n\nrem two");
    s.Parse();
    ASSERT_EQ(s.Commands.Count(), 2);
    s.ClearOutput();
    s.Run();
    EXPECT_EQ(s.Output.asPlainText(), "SCOTT@DB> rem one\nSCOTT@DB> \n       2> rem two\n");
    // The echo is maroon bold for the prompt, black bold for the line.
    OutputFragment prompt = s.Output.fragment(0), line = s.Output.fragment(1);
    EXPECT_EQ(prompt.color, clMaroon);
    EXPECT_EQ(prompt.styles, fsBold);
    EXPECT_FALSE(prompt.newParagraph);
    EXPECT_EQ(line.color, clBlack);
    EXPECT_TRUE(line.newParagraph);

    s.Echo = false;
    EXPECT_EQ(run(s, "prompt quiet"), "quiet\n");
}

TEST(RunLoop, TimePromptPrefixesTheTimeOfDay)
{
    TVxOracleScript s;
    s.TimePrompt = true;
    std::string out = run(s, "rem a\nrem b");
    ASSERT_GE(out.size(), 14u);
    EXPECT_EQ(out[2], ':');
    EXPECT_EQ(out.substr(8, 6), " SQL> ");
}

TEST(RunLoop, HostTakesCommandsOverAndIsToldAfterEach)
{
    TVxOracleScript s;
    std::vector<int> after;
    s.OnCommand = [](TVxOracleScript& e, bool& handled) { handled = e.CurrentCommand->Kind == 12; };
    s.AfterCommand = [&](TVxOracleScript& e, bool&) { after.push_back(e.CurrentCommand->Kind); };
    EXPECT_EQ(run(s, "prompt taken\nrem kept"), "SQL> prompt taken\nSQL> rem kept\n");
    EXPECT_EQ(after, (std::vector<int>{12, 17}));
    EXPECT_EQ(s.Commands[0].Status, csSucceeded);
}

TEST(RunLoop, StopLetsTheCurrentCommandFinish)
{
    TVxOracleScript s;
    s.Echo = false;
    s.AfterCommand = [](TVxOracleScript& e, bool&) {
        if (e.CurrentCommand == &e.Commands[1]) e.Stopped = true;
    };
    EXPECT_EQ(run(s, "prompt 1\nprompt 2\nprompt 3\nprompt 4\nprompt 5"), "1\n2\n");
    EXPECT_EQ(s.CurrentCommand, &s.Commands[2]);
    // The next run starts afresh.
    s.AfterCommand = nullptr;
    EXPECT_EQ(run(s, "prompt again"), "again\n");
}

TEST(RunLoop, ConsoleErrorsAreRedAndTheRunGoesOn)
{
    TVxOracleScript s;
    s.Echo = false;
    std::string out = run(s, "@no_such_file\nprompt next");
    EXPECT_EQ(out, "Файл no_such_file.sql не найден\nnext\n");
    EXPECT_EQ(s.Output.fragment(0).color, clRed);
    EXPECT_EQ(s.ErrorCount, 0);
}

TEST(RunLoop, HistoryKeepsWholeScriptsAndMovesThroughThem)
{
    TVxOracleScript s;
    s.HistorySave = true;
    run(s, "prompt one");
    run(s, "prompt two\nprompt three");
    run(s, "");
    ASSERT_EQ(s.HistoryCount(), 3);
    EXPECT_EQ(s.HistoryItem(1), "prompt two\r\nprompt three\r\n");
    EXPECT_EQ(s.HistoryIndex, 2);
    s.HistoryPrev();
    EXPECT_EQ(s.HistoryIndex, 1);
    EXPECT_EQ(s.Lines.toVector(), (std::vector<std::string>{"prompt two", "prompt three"}));
    s.HistoryPrev();
    s.HistoryPrev();  // at the first entry nothing happens
    EXPECT_EQ(s.HistoryIndex, 0);
    EXPECT_EQ(s.Lines.toVector(), (std::vector<std::string>{"prompt one"}));
    s.HistoryNext();
    s.HistoryNext();
    s.HistoryNext();  // at the last entry nothing happens
    EXPECT_EQ(s.HistoryIndex, 2);
    EXPECT_TRUE(s.Lines.empty());
}

TEST(NestedScript, FindsTheFileAsTypedBesideTheScriptThatNamesIt)
{
    TempDir dir;
    dir.file("sub/inner.sql", "prompt inner\n@Deeper.SQL\n@deeper\n");
    dir.file("sub/Deeper.SQL", "prompt deeper\n");
    dir.file("notes.txt", "prompt notes\n");
    TVxOracleScript s;
    s.Echo = false;
    s.ScriptDirectory = dir.path();
    // File names are case-sensitive.
    EXPECT_EQ(run(s, "@sub/inner\n@notes.txt\nprompt done"), "inner\ndeeper\nФайл deeper.sql не найден\nnotes\ndone\n");
}

TEST(NestedScript, DoubleAtLooksBesideTheCallingScriptAndArgumentsAreDefinitions)
{
    TempDir dir;
    dir.file("sub/main.sql", "@@part one \"two words\"\n");
    dir.file("sub/part.sql", "prompt &1 and &2\ndefine 1\n");
    dir.file("part.sql", "prompt wrong part\n");
    TVxOracleScript s;
    s.Echo = false;
    s.ScriptDirectory = dir.path();
    // PROMPT takes the arguments' definitions like any console command.
    EXPECT_EQ(run(s, "@sub/main"), "one and two words\n1 = one\n");
    // Definitions are the session's, as in SQL*Plus: the arguments stay defined after the script.
    EXPECT_EQ(s.Defines, (std::vector<std::string>{"1=one", "2=two words"}));
}

TEST(NestedScript, TheChildSharesTheOptionsOfTheRun)
{
    TempDir dir;
    dir.file("child.sql", "prompt child echo &a\nset echo off\nset feedback off\nprompt child\n");
    TVxOracleScript s;
    s.ScriptDirectory = dir.path();
    s.SetInvitation("X>");
    s.Defines = {"A=1"};
    s.Timing = false;
    std::string out = run(s, "@child\nprompt parent");
    // The child echoes with the parent's prompt and options; what it SETs holds for its caller
    // afterwards, as in SQL*Plus, where options belong to the session.
    EXPECT_NE(out.find("X> prompt child echo &a\nchild echo 1\nX> set echo off\n"), std::string::npos) << out;
    EXPECT_NE(out.find("child\nparent\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("X> prompt parent"), std::string::npos) << out;
    EXPECT_FALSE(s.Echo);
    EXPECT_FALSE(s.FeedBack);
    EXPECT_FALSE(s.Timing);
}

TEST(NestedScript, ARecursiveChainStopsAtTheNestingLimit)
{
    TempDir dir;
    dir.file("loop.sql", "prompt round\n@loop\n");
    TVxOracleScript s;
    s.Echo = false;
    s.ScriptDirectory = dir.path();
    std::string out = run(s, "@loop\nprompt survived");
    EXPECT_NE(out.find("Превышена глубина вложенности скриптов (20)"), std::string::npos);
    EXPECT_NE(out.find("survived"), std::string::npos);
}

TEST(NestedScript, Cp1251FileIsReadAsCyrillic)
{
    TempDir dir;
    dir.file("ru.sql", std::string("prompt \xCF\xF0\xE8\xE2\xE5\xF2\n"));  // "Привет" in Windows-1251
    TVxOracleScript s;
    s.Echo = false;
    s.ScriptDirectory = dir.path();
    EXPECT_EQ(run(s, "@ru"), "Привет\n");
}

TEST(Spool, CopiesThePlainTextFromTheCommandAfterSpool)
{
    TempDir dir;
    TVxOracleScript s;
    // The file is named as typed and gets ".lst".
    std::string out = run(s, "spool " + dir.path() + "/Result\nprompt hello\nspool\nspool off\nprompt after");
    const std::string spoolFile = dir.path() + "/Result.lst";
    EXPECT_EQ(out, "SQL> spool " + dir.path() + "/Result\nSQL> prompt hello\nhello\nSQL> spool\nТекущий спулинг в " +
                       spoolFile + "\nSQL> spool off\nSQL> prompt after\nafter\n");
    std::ifstream in(spoolFile, std::ios::binary);
    std::string spooled((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(spooled, "SQL> prompt hello\r\nhello\r\nSQL> spool\r\nТекущий спулинг в " + spoolFile +
                           "\r\nSQL> spool off\r\n");

    // A second run appends.
    run(s, "spool " + dir.path() + "/Result.lst\nprompt again\nspool off");
    std::ifstream again(spoolFile, std::ios::binary);
    std::string both((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
    EXPECT_EQ(both.substr(spooled.size()), "SQL> prompt again\r\nagain\r\nSQL> spool off\r\n");
}

TEST(Spool, ANestedScriptIsSpooledAndItsSpoolCommandsHold)
{
    TempDir dir;
    dir.file("child.sql", "prompt from child\nspool off\n");
    TVxOracleScript s;
    s.Echo = false;
    s.ScriptDirectory = dir.path();
    run(s, "spool " + dir.path() + "/run.lst\nprompt from parent\n@child\nprompt not spooled");
    std::ifstream in(dir.path() + "/run.lst", std::ios::binary);
    std::string spooled((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(spooled, "from parent\r\nfrom child\r\n");
    EXPECT_FALSE(s.Spool);
}

TEST(Spool, AnUnwritableSpoolFileStopsSpoolingWithoutLosingOutput)
{
    TVxOracleScript s;
    s.Echo = false;
    std::string out = run(s, "spool /nonexistent-dir/x\nprompt kept\nprompt also");
    EXPECT_FALSE(s.Spool);
    EXPECT_NE(out.find("kept\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Спулинг остановлен: "), std::string::npos) << out;
    EXPECT_NE(out.find("also\n"), std::string::npos) << out;
}

TEST(Spool, MessagesWithoutSpooling)
{
    TVxOracleScript s;
    s.Echo = false;
    EXPECT_EQ(run(s, "spool\nspool out"), "Нет текущего спулинга\nНет текущего спулинга\n");
    s.Spool = true;
    s.SpoolFile = "/tmp/none.lst";
    std::string out = run(s, "spool out");
    EXPECT_NE(out.find("Ошибка печати текста."), std::string::npos);
    s.Spool = false;
    bool printed = false;
    testing::RecordingEvents events;
    events.onPrint = [&](const std::string& path) {
        printed = path == "/tmp/none.lst";
        return HostAnswer::Done;
    };
    s.SetEvents(&events);
    s.Spool = true;
    s.Output.clear();
    s.Lines.setText("spool out");
    s.Echo = false;
    s.Run();
    EXPECT_TRUE(printed);
    EXPECT_TRUE(s.Spool);
    std::remove("/tmp/none.lst");
}

TEST(Output, RtfOfARunIsExact)
{
    TVxOracleScript s;
    run(s, "prompt {x}");
    auto stream = s.OutputAsRtf();
    std::string rtf((std::istreambuf_iterator<char>(*stream)), std::istreambuf_iterator<char>());
    EXPECT_EQ(rtf,
              std::string(kRtfHeader) +
                  "\\b \\cf3 SQL> \\b0\\ul0\\cf0\\fs20\r\n"
                  "\\b \\cf0 prompt \\{x\\}\\b0\\ul0\\cf0\\fs20\\par\r\n"
                  "\\{x\\}\\b0\\ul0\\cf0\\fs20\\par\r\n"
                  "}");
}

}  // namespace
}  // namespace tvx
