// Cutting the script's lines into commands. One pass over the lines with the state kept in one
// place: the scanner's state (comments, literals, q-quotes, quoted names) carried from line to
// line, and what the pending command is so far (nothing yet, SQL, a unit ending at "/", or a
// console command going on after a final "-").
#include "engine/command_recognition.h"
#include "engine/oracle_script.h"
#include "text/vx_str_utils.h"

namespace tvx {

class CommandSplitter {
public:
    CommandSplitter(TVxOracleCommands& commands, bool sqlBlankLines)
        : commands_(commands), lines_(commands.SourceLines()), sqlBlankLines_(sqlBlankLines)
    {
    }

    void run()
    {
        const size_t count = lines_.size();
        for (size_t i = 0; i < count; ++i)
            line(i, i + 1 == count);
    }

private:
    enum class Pending { Nothing, Sql, Unit, Console };

    void line(size_t i, bool last)
    {
        const ScanState before = scan_;
        const std::string normalized = NormalizeLine(lines_[i], scan_);
        if (normalized == "/" && !before.inText()) {
            if (n_.empty() && buffered_) {
                commands_[commands_.Count() - 1].Buffered = false;  // "/" runs what the buffer holds
                buffered_ = false;
                haveSource_ = false;
                return;
            }
            finish(i == 0 ? 0 : i - 1);  // the "/" line is no part of the command
            return;
        }
        // A "." line, or a blank line under SQLBLANKLINES OFF, ends a statement without running it.
        const bool blank = !sqlBlankLines_ && pending_ == Pending::Sql && Trim(lines_[i]).empty();
        if (!before.inText() && !n_.empty() && (blank || (normalized == "." && pending_ != Pending::Console))) {
            finish(i - 1);
            commands_[commands_.Count() - 1].Buffered = true;
            buffered_ = true;
            return;
        }
        if (normalized == ";" && n_.empty()) {
            haveSource_ = false;  // a lone ";" runs nothing
            return;
        }
        if (!haveSource_) {
            haveSource_ = true;
            sourceFirst_ = i;
            sourceStart_ = before;
        }
        AccumulateNormalized(n_, normalized);
        if (n_.empty())
            return;
        if (firstLine_ == -1)
            firstLine_ = static_cast<int>(i);
        if (w1_.empty())
            w1_ = StripFinalSemicolon(ExtractWord(1, n_, " "));
        if (w2_.empty())
            w2_ = StripFinalSemicolon(ExtractWord(2, n_, " "));
        if (pending_ != Pending::Unit && classify(i, normalized, last))
            return;
        if (last && (pending_ != Pending::Console))
            finish(i);
    }

    // Decides what the pending command is after line i; true when the line was dealt with.
    bool classify(size_t i, const std::string& normalized, bool last)
    {
        // Only SET's second word can still turn a pending statement into a console command; no
        // other word that starts SQL is a console command's.
        const bool first = firstLine_ == static_cast<int>(i);
        const bool sqlWord = w1_ != "SET" && (pending_ == Pending::Sql || (first && StartsStatement(w1_)));
        if (int console = sqlWord ? 0 : ConsoleCommandKind(w1_, w2_)) {
            kind_ = console;
            pending_ = Pending::Console;
            scan_.endConsoleLine();
            if (!last && EndsWithContinuation(normalized))
                return true;
            finish(i);
            return true;
        }
        if (first && !sqlWord && !StartsStatement(w1_)) {
            // SQL*Plus rejects such a line alone (SP2-0734); the next line starts afresh.
            kind_ = ckUnknown;
            scan_.endConsoleLine();
            finish(i);
            return true;
        }
        pending_ = Pending::Sql;
        const BlockStart bs = PlsqlBlockKind(n_, w1_);
        if (bs.kind) {
            kind_ = bs.kind;
            namePosition_ = bs.namePosition;
            pending_ = Pending::Unit;
        } else if (n_.back() == ';' && !scan_.inText()) {
            finish(i);
            return true;
        }
        return false;
    }

    void finish(size_t lastSourceLine)
    {
        if (!n_.empty()) {
            TVxOracleCommand& c = commands_.Add();
            c.Line = firstLine_;
            c.firstSourceLine_ = static_cast<uint32_t>(sourceFirst_);
            c.lastSourceLine_ = static_cast<uint32_t>(lastSourceLine);
            c.startState_ = sourceStart_;
            if (kind_ == 0) {
                const SqlKind sk = SqlStatementKind(n_, w1_, w2_);
                kind_ = sk.kind;
                namePosition_ = sk.namePosition;
            }
            c.Kind = kind_;
            c.ObjectName = CommandObjectName(n_, kind_, namePosition_);
            c.namePosition_ = static_cast<uint8_t>(namePosition_);
            buffered_ = false;
            if (kind_ == ckSet) noteSqlBlankLines();
        }
        n_.clear();
        w1_.clear();
        w2_.clear();
        kind_ = namePosition_ = 0;
        firstLine_ = -1;
        pending_ = Pending::Nothing;
        haveSource_ = false;
    }

    // SET SQLBLANKLINES changes how the lines after it are cut.
    void noteSqlBlankLines()
    {
        const std::string value = StripFinalSemicolon(ExtractWord(3, n_, " "));
        if (w2_.size() >= 5 && std::string_view("SQLBLANKLINES").substr(0, w2_.size()) == w2_ &&
            (value == "ON" || value == "OFF"))
            sqlBlankLines_ = value == "ON";
    }

    TVxOracleCommands& commands_;
    const ScriptLines& lines_;
    bool sqlBlankLines_;
    bool buffered_ = false;  // the last command cut was left in the buffer, not run
    ScanState scan_;
    Pending pending_ = Pending::Nothing;
    std::string n_;         // the normalized text of the pending command
    std::string w1_, w2_;   // its first two words, without a final semicolon
    int kind_ = 0, namePosition_ = 0, firstLine_ = -1;
    bool haveSource_ = false;  // whether a line belongs to the pending command's source
    size_t sourceFirst_ = 0;
    ScanState sourceStart_;
};

void TVxOracleScript::Parse()
{
    Commands.Clear();
    Commands.SetSourceLines(Lines);
    CommandSplitter(Commands, SqlBlankLines).run();
}

}  // namespace tvx
