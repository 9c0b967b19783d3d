#include "engine/command_recognition.h"

#include <array>
#include <utility>
#include <vector>

#include "engine/oracle_command.h"
#include "text/vx_str_utils.h"

namespace tvx {
namespace {

bool oneOf(std::string_view w, std::initializer_list<std::string_view> words)
{
    for (auto x : words)
        if (w == x) return true;
    return false;
}

std::string word(const std::string& n, int i) { return ExtractWord(i, n, " "); }

}  // namespace

namespace {

// SQL*Plus's other command words: the full word and its shortest abbreviation (every spelling
// between the two is the command, as SQL*Plus reads them).
struct SqlplusWord {
    std::string_view full;
    std::string_view shortest;
    int kind;
};
constexpr std::array<SqlplusWord, 30> kSqlplusWords{{
    {"APPEND", "A", ckSqlplus}, {"ARCHIVE", "ARCHIVE", ckSqlplus}, {"ATTRIBUTE", "ATTRIBUTE", ckSqlplus},
    {"BREAK", "BRE", ckBreak}, {"BTITLE", "BTI", ckSqlplus}, {"CHANGE", "C", ckSqlplus},
    {"CLEAR", "CL", ckClear}, {"COMPUTE", "COMP", ckSqlplus}, {"COPY", "COPY", ckSqlplus},
    {"DEL", "DEL", ckSqlplus}, {"EDIT", "ED", ckSqlplus}, {"GET", "GET", ckSqlplus},
    {"HELP", "HELP", ckSqlplus}, {"HOST", "HO", ckSqlplus}, {"INPUT", "I", ckSqlplus},
    {"LIST", "L", ckSqlplus}, {"ORADEBUG", "ORADEBUG", ckSqlplus}, {"PAUSE", "PAU", ckSqlplus},
    {"RECOVER", "RECOVER", ckSqlplus}, {"REPFOOTER", "REPF", ckSqlplus}, {"REPHEADER", "REPH", ckSqlplus},
    {"RUN", "R", ckSqlplus}, {"SAVE", "SAV", ckSqlplus}, {"SHUTDOWN", "SHUTDOWN", ckSqlplus},
    {"STARTUP", "STARTUP", ckSqlplus}, {"STORE", "STORE", ckSqlplus}, {"TIMING", "TIMI", ckSqlplus},
    {"TTITLE", "TTI", ckSqlplus}, {"XQUERY", "XQUERY", ckSqlplus}, {"HISTORY", "HIST", ckSqlplus},
}};

int SqlplusCommandKind(std::string_view w1)
{
    // "!" and "$" are HOST, "?" is HELP, written with or without a blank after them.
    if (!w1.empty() && (w1[0] == '!' || w1[0] == '$' || w1[0] == '?')) return ckSqlplus;
    for (const SqlplusWord& w : kSqlplusWords)
        if (w1.size() >= w.shortest.size() && w1.size() <= w.full.size() && w.full.substr(0, w1.size()) == w1)
            return w.kind;
    return 0;
}

}  // namespace

int ConsoleCommandKind(std::string_view w1, std::string_view w2)
{
    if (w1 == "SET")
        return oneOf(w2, {"CONSTRAINTS", "CONSTRAINT", "ROLE", "TRANSACTION", ""}) ? 0 : ckSet;
    static const std::array<std::pair<int, std::array<std::string_view, 2>>, 21> table{{
        {ckExecute, {"EXECUTE", "EXEC"}},
        {ckShow, {"SHOW", "SHO"}},
        {ckDescribe, {"DESC", "DESCRIBE"}},
        {ckConnect, {"CONN", "CONNECT"}},
        {ckDisconnect, {"DISC", "DISCONNECT"}},
        {ckAtFile, {"", ""}},
        {ckPassword, {"PASSW", "PASSWORD"}},
        {ckSpool, {"SPO", "SPOOL"}},
        {ckDefine, {"DEF", "DEFINE"}},
        {ckUndefine, {"UNDEF", "UNDEFINE"}},
        {ckPrompt, {"PRO", "PROMPT"}},
        {ckExtract, {"EXTR", "EXTRACT"}},
        {ckLob, {"LOB", "LOB"}},
        {ckVariable, {"VAR", "VARIABLE"}},
        {ckPrint, {"PRI", "PRINT"}},
        {ckRemark, {"REM", "REMARK"}},
        // Console commands of install scripts.
        {ckStart, {"STA", "START"}},
        {ckExit, {"EXIT", "QUIT"}},
        {ckWhenever, {"WHENEVER", "WHENEVER"}},
        {ckAccept, {"ACC", "ACCEPT"}},
        {ckColumn, {"COL", "COLUMN"}},
    }};
    for (const auto& [kind, words] : table) {
        if (kind == ckAtFile) {
            if (!w1.empty() && w1[0] == '@') return ckAtFile;
            continue;
        }
        if (w1 == words[0] || w1 == words[1]) return kind;
    }
    return SqlplusCommandKind(w1);
}

bool StartsStatement(std::string_view w1)
{
    // A query in parentheses, a labelled block.
    if (!w1.empty() && (w1[0] == '(' || w1.substr(0, 2) == "<<")) return true;
    size_t end = 0;
    while (end < w1.size() && ((w1[end] >= 'A' && w1[end] <= 'Z') || w1[end] == '_')) ++end;
    const std::string_view w = w1.substr(0, end);
    // The statements of Oracle's SQL Language Reference, and the words that start PL/SQL.
    // The commonest first, as most statements of big scripts are these.
    static constexpr std::array<std::string_view, 31> words{
        "SELECT", "INSERT", "UPDATE", "DELETE", "CREATE", "ALTER", "DROP", "BEGIN", "DECLARE",
        "COMMIT", "WITH", "MERGE", "GRANT", "COMMENT", "ADMINISTER", "ANALYZE", "ASSOCIATE", "AUDIT",
        "CALL", "DISASSOCIATE", "EXPLAIN", "FLASHBACK", "LOCK", "NOAUDIT", "PURGE", "RENAME",
        "REVOKE", "ROLLBACK", "SAVEPOINT", "SET", "TRUNCATE",
    };
    for (auto x : words)
        if (w == x) return true;
    return false;
}

namespace {

// The word number of the unit type after CREATE [OR REPLACE] [EDITIONABLE | NONEDITIONABLE].
int CreateTypeWord(const std::string& n)
{
    int p = JoinWords(n, {2, 3}) == "OR REPLACE" ? 4 : 2;
    const std::string w = word(n, p);
    return w == "EDITIONABLE" || w == "NONEDITIONABLE" ? p + 1 : p;
}

// CREATE [OR REPLACE] [AND {RESOLVE | COMPILE}] [NOFORCE] JAVA {SOURCE | RESOURCE | CLASS}
// [NAMED name]: the word number of the name, or 0 when this is no Java unit.
int JavaNameWord(const std::string& n)
{
    int p = JoinWords(n, {2, 3}) == "OR REPLACE" ? 4 : 2;
    if (word(n, p) == "AND" && oneOf(word(n, p + 1), {"RESOLVE", "COMPILE"})) p += 2;
    if (word(n, p) == "NOFORCE") ++p;
    if (word(n, p) != "JAVA" || !oneOf(word(n, p + 1), {"SOURCE", "RESOURCE", "CLASS"})) return 0;
    return word(n, p + 2) == "NAMED" ? p + 3 : p + 2;
}

}  // namespace

BlockStart PlsqlBlockKind(const std::string& normalized, std::string_view w1)
{
    if (w1 == "DECLARE" || w1 == "BEGIN" || w1.substr(0, 2) == "<<")
        return {ckAnonymousBlock, 0};
    // PL/SQL declarations in a query's WITH clause: a query that ends at "/" like a unit.
    if (w1 == "WITH" && oneOf(StripFinalSemicolon(word(normalized, 2)), {"FUNCTION", "PROCEDURE"}))
        return {ckSelect, 0};
    if (w1 != "CREATE")
        return {};
    if (int java = JavaNameWord(normalized)) return {ckCreateJava, java};
    const int t = CreateTypeWord(normalized);
    std::string type = word(normalized, t);
    static const std::array<std::pair<std::string_view, int>, 6> types{{
        {"FUNCTION", ckCreateFunction}, {"LIBRARY", ckCreateLibrary}, {"PACKAGE", ckCreatePackage},
        {"PROCEDURE", ckCreateProcedure}, {"TRIGGER", ckCreateTrigger}, {"TYPE", ckCreateType},
    }};
    for (const auto& [name, kind] : types)
        if (type == name) return {kind, t + 1};
    return {};
}

SqlKind SqlStatementKind(const std::string& n, std::string_view w1, std::string_view w2)
{
    // A query may begin with its WITH clause or with a parenthesis.
    if (w1 == "SELECT" || w1 == "WITH" || (!w1.empty() && w1[0] == '(')) return {ckSelect, 3};
    if (w1 == "INSERT") return {ckInsert, 3};
    if (w1 == "UPDATE") return {ckUpdate, 3};
    if (w1 == "DELETE") return {ckDelete, 3};
    const bool mview = JoinWords(n, {2, 3}) == "MATERIALIZED VIEW";
    const bool mviewLog = mview && JoinWords(n, {4, 5}) == "LOG ON";
    if (w1 == "ALTER") {
        if (oneOf(w2, {"FUNCTION", "LIBRARY", "PACKAGE", "PROCEDURE", "TRIGGER", "TYPE", "VIEW"})) return {ckAlterCode, 3};
        if (w2 == "TABLE") return {ckAlterTable, 3};
        if (mviewLog) return {ckAlterMViewLog, 6};
        if (mview) return {ckAlterMView, 4};
        return {};
    }
    if (w1 == "CREATE") {
        const int p = CreateTypeWord(n) + 1;
        std::string type = word(n, p - 1);
        if (type == "VIEW") return {ckCreateView, p};
        if (type == "TABLE") return {ckCreateTable, p};
        if (type == "SEQUENCE") return {ckCreateSequence, p};
        if (mviewLog) return {ckCreateMViewLog, 6};
        if (mview) return {ckCreateMView, 4};
        return {ckSql, p};
    }
    if (w1 == "DROP") {
        if (oneOf(w2, {"FUNCTION", "LIBRARY", "PROCEDURE", "TRIGGER", "TYPE", "VIEW", "SEQUENCE", "PACKAGE"}))
            return {ckDropCode, 3};
        if (w2 == "TABLE") return {ckDropTable, 3};
    }
    return {};
}

std::string CommandObjectName(const std::string& n, int kind, int p)
{
    using D = std::vector<std::string>;
    D delimiters;
    switch (kind) {
    case ckCreateFunction: delimiters = {"(", " RETURN"}; break;
    case ckCreateLibrary: delimiters = {" IS", " AS"}; break;
    case ckCreatePackage:
    case ckCreateType: delimiters = {" IS", " AS", " AUTHID"}; break;
    case ckCreateJava: delimiters = {" AS", " IS", " USING", " RESOLVER", " AUTHID"}; break;
    case ckCreateProcedure: delimiters = {"(", " IS", " AS", " AUTHID"}; break;
    case ckCreateTrigger: delimiters = {" BEFORE", " AFTER", " INSTEAD", " FOR"}; break;  // FOR: a compound trigger
    case ckAlterCode: delimiters = {" COMPILE"}; break;
    case ckAlterTable: delimiters = {" ADD", " MODIFY", " DROP"}; break;
    case ckAlterMViewLog:
    case ckAlterMView: delimiters = {" "}; break;
    case ckCreateView: delimiters = {"(", " OF", " AS"}; break;
    case ckCreateTable: delimiters = {"(", " ON"}; break;
    case ckCreateSequence: delimiters = {" "}; break;
    case ckCreateMViewLog:
    case ckCreateMView: delimiters = {" ", ";"}; break;
    case ckDropCode: delimiters = {";", "/", std::string(kEndOfString)}; break;
    case ckDropTable: delimiters = {";", "/", " CASCADE"}; break;
    default: return {};
    }
    int start = word(n, p) == "BODY" ? p + 1 : p;
    return TextUntil(n, delimiters, WordStart(n, start));
}

}  // namespace tvx
