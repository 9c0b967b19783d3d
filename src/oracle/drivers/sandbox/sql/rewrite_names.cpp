// Oracle's own names and literals as SQLite takes them: DUAL, the pseudo-columns that SQLite
// needs as calls, MINUS, DATE and TIMESTAMP literals, seq.NEXTVAL and a length's CHAR | BYTE.
#include "oracle/drivers/sandbox/functions/oracle_format.h"
#include "oracle/drivers/sandbox/functions/time_zones.h"
#include "oracle/drivers/sandbox/sql/query_block.h"
#include "oracle/drivers/sandbox/sql/sql_rewrite.h"

namespace tvx::oracle::sandbox {
namespace {

bool afterDot(const Rewrite& r, size_t i) { return i > 0 && r.isSym(i - 1, "."); }

// One past seq.NEXTVAL or owner.seq.CURRVAL starting at i, 0 when there is none.
size_t sequenceEnd(const Rewrite& r, size_t i)
{
    if (r.toks[i].kind != TokenKind::Word || afterDot(r, i) || !r.isSym(i + 1, ".")) return 0;
    if (r.isWord(i + 2, "NEXTVAL") || r.isWord(i + 2, "CURRVAL")) return i + 3;
    if (i + 2 < r.toks.size() && r.toks[i + 2].kind == TokenKind::Word && r.isSym(i + 3, ".") &&
        (r.isWord(i + 4, "NEXTVAL") || r.isWord(i + 4, "CURRVAL")))
        return i + 5;
    return 0;
}

}  // namespace

const std::set<std::string>& pseudoFunctions()
{
    static const std::set<std::string> names = {"SYSDATE",        "SYSTIMESTAMP",      "USER",       "UID",
                                                "CURRENT_DATE",   "LOCALTIMESTAMP",    "CURRENT_TIMESTAMP",
                                                "DBTIMEZONE",     "SESSIONTIMEZONE"};
    return names;
}

void rewriteDual(Rewrite& r)
{
    for (size_t i = 0; i < r.toks.size(); ++i) {
        if (!r.isWord(i, "DUAL") || afterDot(r, i) || r.isSym(i + 1, ".") || (i > 0 && r.isWord(i - 1, "AS"))) continue;
        bool alias = i + 1 < r.toks.size() && r.toks[i + 1].kind == TokenKind::Word && !isClauseWord(r.toks[i + 1].key);
        r.toks[i].out = alias ? "(SELECT 'X' AS DUMMY)" : "(SELECT 'X' AS DUMMY) AS DUAL";
    }
}

void rewritePseudoColumns(Rewrite& r)
{
    for (size_t i = 0; i < r.toks.size(); ++i) {
        WTok& t = r.toks[i];
        if (t.kind != TokenKind::Word || afterDot(r, i) || !pseudoFunctions().count(t.key) || r.isSym(i + 1, "(")) continue;
        std::string call = t.key + "()";
        if (t.key == "CURRENT_DATE") call = "SYSDATE()";
        if (t.key == "CURRENT_TIMESTAMP" || t.key == "LOCALTIMESTAMP") call = "SBX_" + t.key + "()";
        bool afterDefault = i > 0 && r.isWord(i - 1, "DEFAULT");
        t.out = afterDefault ? "(" + call + ")" : call;
    }
}

void rewriteMinus(Rewrite& r)
{
    for (size_t i = 0; i < r.toks.size(); ++i)
        if (r.isWord(i, "MINUS") && !afterDot(r, i)) r.toks[i].out = "EXCEPT";
}

namespace {

// TIMESTAMP 'YYYY-MM-DD HH:MI:SS[.ff] [zone]' as stored: a zone makes it WITH TIME ZONE.
std::string timestampLiteral(const Rewrite& r, size_t at, const std::string& lit)
{
    size_t blank = lit.size() > 11 ? lit.find(' ', 11) : std::string::npos;
    std::string zone = blank == std::string::npos ? "" : lit.substr(blank + 1);
    auto d = parseIsoDate(lit.substr(0, blank));
    if (!d) return lit;
    if (zone.empty()) return isoTimestamp(*d);
    try {
        return zonedText({*d, zoneName(zone)});
    } catch (const FormatError& e) {
        failAt(r, at, e.code, e.message);
    }
}

}  // namespace

void rewriteDateLiterals(Rewrite& r)
{
    for (size_t i = 0; i + 1 < r.toks.size(); ++i) {
        if (!(r.isWord(i, "DATE") || r.isWord(i, "TIMESTAMP")) || afterDot(r, i) || r.toks[i + 1].kind != TokenKind::String)
            continue;
        std::string lit = r.toks[i + 1].out.substr(1, r.toks[i + 1].out.size() - 2);
        if (lit.size() == 10) lit += " 00:00:00";
        if (r.toks[i].key == "TIMESTAMP") lit = timestampLiteral(r, i + 1, lit);
        r.toks[i + 1].out = "'" + lit + "'";
        r.toks.erase(r.toks.begin() + static_cast<long>(i));
    }
}

void rewriteSequences(Rewrite& r, const std::string& currentUser)
{
    for (size_t i = 0; i < r.toks.size(); ++i) {
        size_t end = sequenceEnd(r, i);
        if (!end) continue;
        bool owned = end == i + 5;
        std::string owner = owned ? r.toks[i].key : currentUser, seq = r.toks[owned ? i + 2 : i].key;
        std::string fn = r.toks[end - 1].key == "NEXTVAL" ? "SBX_NEXTVAL" : "SBX_CURRVAL";
        std::string out = fn + "(" + quoteLiteral(owner) + "," + quoteLiteral(seq) + ")";
        WTok call{TokenKind::Word, "SBX_SEQ", out, r.toks[i].origin, r.toks[end - 1].originEnd};
        replaceTokens(r, i, end, {call});
    }
}

// "(10 CHAR)" and "(10 BYTE)" in a type: SQLite reads the number alone
void rewriteLengthSemantics(Rewrite& r)
{
    for (size_t i = 1; i < r.toks.size(); ++i)
        if (r.toks[i].kind == TokenKind::Number && r.isSym(i - 1, "(") && (r.isWord(i + 1, "CHAR") || r.isWord(i + 1, "BYTE")) &&
            r.isSym(i + 2, ")"))
            r.toks.erase(r.toks.begin() + static_cast<long>(i + 1));
}

}  // namespace tvx::oracle::sandbox
