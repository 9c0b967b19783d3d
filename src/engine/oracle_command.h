// One command cut from a script, and the collection of them. A command keeps only the range of
// script lines it came from; its texts are derived from those lines when asked for, so a script
// of a million statements costs little more than its own text.
#pragma once

#include <deque>
#include <memory>
#include <cstdint>
#include <string>

#include "engine/script_lines.h"
#include "engine/script_scanner.h"

namespace tvx {

class TVxOracleScript;
class TVxOracleCommands;

// Command kinds. Console commands are below 1000, PL/SQL units 1000 to 1007, SQL from 2000.
enum CommandKind : int {
    ckSet = 1, ckShow = 2, ckDescribe = 3, ckConnect = 4, ckAtFile = 5, ckExecute = 6, ckDisconnect = 7,
    ckPassword = 8, ckSpool = 9, ckDefine = 10, ckUndefine = 11, ckPrompt = 12, ckExtract = 13, ckLob = 14,
    ckVariable = 15, ckPrint = 16, ckRemark = 17,
    // Console commands of install scripts, after the first seventeen whose numbers stay.
    ckStart = 18, ckExit = 19, ckWhenever = 20, ckAccept = 21, ckColumn = 22,
    // Every other SQL*Plus command: skipped with a note; CLEAR; a line that starts no command.
    ckSqlplus = 23, ckClear = 24, ckUnknown = 25, ckBreak = 26,
    ckAnonymousBlock = 1000, ckCreateFunction = 1001, ckCreateLibrary = 1002, ckCreatePackage = 1003,
    ckCreateProcedure = 1004, ckCreateTrigger = 1005, ckCreateType = 1006, ckCreateJava = 1007,
    ckSql = 2000, ckSelect = 2001, ckInsert = 2002, ckUpdate = 2003, ckDelete = 2004,
    ckAlterCode = 2101, ckAlterTable = 2102, ckAlterMViewLog = 2103, ckAlterMView = 2104,
    ckCreateView = 2201, ckCreateTable = 2202, ckCreateSequence = 2203, ckCreateMViewLog = 2204, ckCreateMView = 2205,
    ckDropCode = 2301, ckDropTable = 2302,
};

inline bool IsConsoleKind(int kind) { return kind < 1000; }
inline bool IsPlsqlKind(int kind) { return kind >= 1000 && kind <= ckCreateJava; }
inline bool IsDataKind(int kind) { return kind >= ckSelect && kind <= ckDelete; }

enum CommandStatus : unsigned char { csSucceeded = 0, csFailed = 1, csCompiledWithErrors = 2 };

class TVxOracleCommand {
public:
    int Kind = 0;
    std::string ObjectName;
    TVxOracleScript* Script = nullptr;
    int Line = -1;  // 0-based index of the first line that contributed text
    unsigned char Status = csSucceeded;
    // Ended by a "." line (or a blank line under SQLBLANKLINES OFF): echoed, not run, as SQL*Plus
    // keeps such a statement in its buffer; a "/" line right after runs it.
    bool Buffered = false;

    // The command's lines as they stand in the script, each followed by CR LF.
    std::string SourceText() const;
    // The lines as the script has them, whatever SetSource gave (the text before substitution).
    std::string ScriptSourceText() const;
    // The normalized text (comments removed, single spaces, a-z upper-cased) without its final semicolon.
    std::string NormalizedText() const;
    // The normalized text with letter case kept: what console commands take their values from
    // (file names, passwords, calls, prompts). Its words stand where those of NormalizedText do.
    std::string TypedText() const;
    // TypedText from the start of word n (1-based); word n of TypedText.
    std::string TypedFrom(int word) const;
    std::string TypedWord(int word) const;
    // The first 58 characters of the normalized text, plus "..." when it reaches 58.
    std::string Caption() const;
    // What is executed or interpreted: the normalized text for a console command, the source
    // for a PL/SQL unit, the source without its final semicolon for SQL; or what SetText gave.
    std::string Text() const;
    void SetText(std::string text) { textOverride_ = std::make_unique<std::string>(std::move(text)); }
    // Takes the source lines (CR LF after each) in place of the script's for every text above:
    // a console command after substitution. Empty: the script's lines again.
    void SetSource(std::string source)
    {
        sourceOverride_ = source.empty() ? nullptr : std::make_unique<std::string>(std::move(source));
    }

    std::string OwnerPart() const;
    std::string NamePart() const;
    // ObjectName with its letter case as typed (quoted names keep theirs).
    std::string TypedObjectName() const;

private:
    friend class TVxOracleCommands;
    friend class TVxOracleScript;
    friend class CommandSplitter;
    // The normalized text with its final semicolon, rebuilt from the lines.
    std::string AccumulatedText(bool keepCase = false) const;

    // Kept small: a script of a million statements has a million of these.
    const TVxOracleCommands* owner_ = nullptr;
    uint32_t firstSourceLine_ = 0;
    uint32_t lastSourceLine_ = 0;  // inclusive
    ScanState startState_;  // the scanner's state where the first source line begins
    uint8_t namePosition_ = 0;  // the word where ObjectName begins (0: none)
    std::unique_ptr<std::string> textOverride_;
    std::unique_ptr<std::string> sourceOverride_;
};

class TVxOracleCommands {
public:
    explicit TVxOracleCommands(TVxOracleScript* owner) : owner_(owner) {}
    TVxOracleCommand& Add();
    void Clear() { items_.clear(); }
    int Count() const { return static_cast<int>(items_.size()); }
    TVxOracleCommand& operator[](int index) { return items_[index]; }
    const TVxOracleCommand& operator[](int index) const { return items_[index]; }

    // The lines the commands were cut from (shared with the engine's Lines until they change).
    const ScriptLines& SourceLines() const { return lines_; }
    void SetSourceLines(const ScriptLines& lines) { lines_ = lines; }

private:
    TVxOracleScript* owner_;
    std::deque<TVxOracleCommand> items_;  // stable addresses for CurrentCommand
    ScriptLines lines_;

    friend class TVxOracleScript;
};

// Normalizes one script line: comments removed (the scanner's state carried in `state`), tabs
// made blanks, runs of blanks collapsed, trimmed, a-z upper-cased.
std::string NormalizeLine(std::string_view line, ScanState& state);
// The same with letter case kept.
std::string NormalizeLineKeepingCase(std::string_view line, ScanState& state);
// Whether a normalized console-command line ends in "-" (with a blank before it or not): the
// command goes on on the next line.
bool EndsWithContinuation(std::string_view normalized);
// N := (N + " " + n) with leading blanks removed; an empty line adds nothing.
void AccumulateNormalized(std::string& accumulated, std::string_view normalizedLine);

}  // namespace tvx
