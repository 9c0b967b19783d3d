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

int ConsoleCommandKind(std::string_view w1, std::string_view w2)
{
    if (w1 == "SET")
        return oneOf(w2, {"CONSTRAINTS", "CONSTRAINT", "ROLE", "TRANSACTION", ""}) ? 0 : ckSet;
    static const std::array<std::pair<int, std::array<std::string_view, 2>>, 15> table{{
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
    }};
    for (const auto& [kind, words] : table) {
        if (kind == ckAtFile) {
            if (!w1.empty() && w1[0] == '@') return ckAtFile;
            continue;
        }
        if (w1 == words[0] || w1 == words[1]) return kind;
    }
    if (w1 == "REM" || w1 == "REMARK") return ckRemark;
    return 0;
}

BlockStart PlsqlBlockKind(const std::string& normalized, std::string_view w1)
{
    if (w1 == "DECLARE" || w1 == "BEGIN")
        return {ckAnonymousBlock, 0};
    if (w1 != "CREATE")
        return {};
    int p = JoinWords(normalized, {2, 3}) == "OR REPLACE" ? 5 : 3;
    std::string type = word(normalized, p - 1);
    static const std::array<std::pair<std::string_view, int>, 6> types{{
        {"FUNCTION", ckCreateFunction}, {"LIBRARY", ckCreateLibrary}, {"PACKAGE", ckCreatePackage},
        {"PROCEDURE", ckCreateProcedure}, {"TRIGGER", ckCreateTrigger}, {"TYPE", ckCreateType},
    }};
    for (const auto& [name, kind] : types)
        if (type == name) return {kind, p};
    return {};
}

SqlKind SqlStatementKind(const std::string& n, std::string_view w1, std::string_view w2)
{
    if (w1 == "SELECT") return {ckSelect, 3};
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
        int p = JoinWords(n, {2, 3}) == "OR REPLACE" ? 5 : 3;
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
    case ckCreateProcedure: delimiters = {"(", " IS", " AS", " AUTHID"}; break;
    case ckCreateTrigger: delimiters = {" BEFORE", " AFTER", " INSTEAD"}; break;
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
