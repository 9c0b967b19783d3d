// Names of the dictionary and of the session's dynamic views: SYS.DBA_SOURCE, PUBLIC.X and
// V_$MYSTAT become the views the session fills; TABLE(DBMS_XPLAN.DISPLAY(...)) the plan's rows.
#include <algorithm>
#include <set>

#include "oracle/drivers/sandbox/sql/sql_rewrite.h"

namespace tvx::oracle::sandbox {
namespace {

const std::set<std::string>& dynamicNames()
{
    static const std::set<std::string> names = {"V$PARAMETER", "V$SGA",     "V$MYSTAT",   "V$SESSTAT", "V$STATNAME",
                                                "V$SESSION",   "V$VERSION", "V$DATABASE", "V$INSTANCE"};
    return names;
}

const std::set<std::string>& dictionaryNames()
{
    static const std::set<std::string> names = {
        "ALL_ERRORS",      "USER_ERRORS",      "DBA_ERRORS",       "ALL_SOURCE",       "USER_SOURCE",
        "DBA_SOURCE",      "DBA_TAB_COLUMNS",  "ALL_TAB_COLUMNS",  "USER_TAB_COLUMNS", "DBA_COL_COMMENTS",
        "ALL_COL_COMMENTS", "USER_COL_COMMENTS", "DBA_TAB_COMMENTS", "ALL_TAB_COMMENTS", "USER_TAB_COMMENTS",
        "DBA_TABLES",      "ALL_TABLES",       "USER_TABLES",      "DBA_OBJECTS",      "ALL_OBJECTS",
        "USER_OBJECTS",    "DBA_USERS",        "ALL_USERS",        "USER_USERS",       "DBA_SEQUENCES",
        "ALL_SEQUENCES",   "USER_SEQUENCES",   "DBA_VIEWS",        "ALL_VIEWS",        "USER_VIEWS",
        "DBA_TAB_PRIVS",   "USER_TAB_PRIVS",   "PLAN_TABLE",       "DUAL",             "DBA_CONSTRAINTS",
        "ALL_CONSTRAINTS", "USER_CONSTRAINTS", "DBA_CONS_COLUMNS", "ALL_CONS_COLUMNS", "USER_CONS_COLUMNS",
        "DBA_INDEXES",     "ALL_INDEXES",      "USER_INDEXES",     "DBA_IND_COLUMNS",  "ALL_IND_COLUMNS",
        "USER_IND_COLUMNS", "DBA_TRIGGERS",    "ALL_TRIGGERS",     "USER_TRIGGERS",    "DBA_SYNONYMS",
        "ALL_SYNONYMS",    "USER_SYNONYMS",    "DBA_TABLESPACES",  "USER_TABLESPACES", "DATABASE_PROPERTIES",
        "NLS_SESSION_PARAMETERS"};
    return names;
}

unsigned dynamicFlag(const std::string& name)
{
    if (name == "V$PARAMETER") return dynParameter;
    if (name == "V$SGA") return dynSga;
    if (name == "V$MYSTAT") return dynMyStat;
    if (name == "V$SESSTAT") return dynSesStat;
    if (name == "V$STATNAME") return dynStatName;
    return dynSession;
}

// dbms_xplan.display(table_name, statement_id, format): the statement id's text, as written
void readXplanArguments(const Rewrite& r, size_t open, const std::string& text, Translation& out)
{
    if (!r.isSym(open, "(")) return;
    size_t argClose = r.closeParen(open);
    int arg = 0;
    for (size_t a = open + 1; a < argClose; ++a) {
        if (r.isSym(a, ",")) { ++arg; continue; }
        if (arg == 1 && r.toks[a].kind == TokenKind::String) {
            std::string id = text.substr(r.toks[a].origin, r.toks[a].originEnd - r.toks[a].origin);
            out.xplanStatementId = id.substr(1, id.size() - 2);
            out.hasXplanStatementId = true;
        }
    }
}

}  // namespace

std::string dynamicViewName(const std::string& name)
{
    std::string n = name;
    if (n.compare(0, 3, "V_$") == 0) n = "V$" + n.substr(3);
    if (n.compare(0, 4, "GV_$") == 0 || n.compare(0, 3, "GV$") == 0) n = "V$" + n.substr(n.find('$') + 1);
    return dynamicNames().count(n) ? n : std::string();
}

void rewriteDictionaryNames(Rewrite& r, const std::string& text, Translation& out)
{
    auto& toks = r.toks;
    for (size_t i = 0; i < toks.size(); ++i) {
        if (toks[i].kind != TokenKind::Word || (i > 0 && r.isSym(i - 1, "."))) continue;
        const std::string& key = toks[i].key;
        // SYS.V_$MYSTAT, PUBLIC.X, SYS.DBA_SOURCE -> the session's view
        if ((key == "SYS" || key == "PUBLIC") && r.isSym(i + 1, ".") && i + 2 < toks.size() &&
            toks[i + 2].kind == TokenKind::Word &&
            (!dynamicViewName(toks[i + 2].key).empty() || dictionaryNames().count(toks[i + 2].key))) {
            toks.erase(toks.begin() + static_cast<long>(i), toks.begin() + static_cast<long>(i + 2));
            --i;
            continue;
        }
        if (key == "NLS_SESSION_PARAMETERS") out.dynamicTables |= dynParameter;
        std::string dyn = dynamicViewName(key);
        if (!dyn.empty() && !r.isSym(i + 1, ".")) {
            toks[i].key = toks[i].out = dyn;
            out.dynamicTables |= dynamicFlag(dyn);
            continue;
        }
        if (key == "TABLE" && r.isSym(i + 1, "(") && r.isWord(i + 2, "DBMS_XPLAN") && r.isSym(i + 3, ".") &&
            r.isWord(i + 4, "DISPLAY")) {
            readXplanArguments(r, i + 5, text, out);
            out.dynamicTables |= dynXplan;
            size_t close = r.closeParen(i + 1);
            WTok t{TokenKind::Word, "SBX_XPLAN", "SBX_XPLAN", toks[i].origin, toks[i].originEnd};
            toks.erase(toks.begin() + static_cast<long>(i), toks.begin() + static_cast<long>(std::min(close + 1, toks.size())));
            toks.insert(toks.begin() + static_cast<long>(i), t);
        }
    }
}

}  // namespace tvx::oracle::sandbox
