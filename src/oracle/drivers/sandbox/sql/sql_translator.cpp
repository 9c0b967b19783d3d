#include "oracle/drivers/sandbox/sql/sql_translator.h"

#include "oracle/drivers/sandbox/functions/oracle_format.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "oracle/drivers/sandbox/sql/query_block.h"
#include "oracle/drivers/sandbox/sql/sql_rewrite.h"
#include "oracle/drivers/sandbox/sql/translation_rules.h"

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

// Words SQLite reserves that Oracle takes as names; the sandbox never writes them as keywords
// itself except LIMIT, which it adds as a token of its own.
const std::set<std::string>& sqliteOnlyKeywords()
{
    static const std::set<std::string> words = {"NOTHING", "INDEXED", "LIMIT",         "GLOB",       "MATCH",   "REGEXP",
                                                "ISNULL",  "NOTNULL", "AUTOINCREMENT", "DEFERRABLE", "DEFERRED"};
    return words;
}

// Pseudo-columns that SQLite needs as calls.
const std::set<std::string>& pseudoFunctions()
{
    static const std::set<std::string> names = {"SYSDATE",        "SYSTIMESTAMP",      "USER",       "UID",
                                                "CURRENT_DATE",   "LOCALTIMESTAMP",    "CURRENT_TIMESTAMP",
                                                "DBTIMEZONE",     "SESSIONTIMEZONE"};
    return names;
}

// The words rewriteNames acts on: the pseudo-functions and the rest it knows.
std::vector<std::string> nameTriggers()
{
    std::vector<std::string> words(pseudoFunctions().begin(), pseudoFunctions().end());
    for (const char* w : {"DUAL", "NEXTVAL", "CURRVAL", "MINUS", "DATE", "TIMESTAMP", "TABLE", "SYS", "PUBLIC", "CHAR", "BYTE", "NLS_SESSION_PARAMETERS"})
        words.emplace_back(w);
    return words;
}

struct Unsupported {
    const char* first;
    const char* second;  // a word, "(" or "'" (a text literal) that must follow
    const char* construct;
};

const std::vector<Unsupported>& unsupportedConstructs()
{
    static const std::vector<Unsupported> rules = {
        {"PIVOT", "XML", "PIVOT XML"},
        {"MODEL", "(", "MODEL"},
        {"MATCH_RECOGNIZE", "(", "MATCH_RECOGNIZE"},
    };
    return rules;
}

std::vector<std::string> unsupportedTriggers()
{
    std::vector<std::string> words;
    for (const Unsupported& u : unsupportedConstructs()) words.push_back(u.first);
    return words;
}

class Translator {
public:
    Translator(const std::string& text, const std::vector<Token>& tokens, size_t first, size_t last,
               const TranslateOptions& options)
        : text_(text), options_(options)
    {
        toks_.reserve(last - first + 8);
        for (size_t i = first; i < last; ++i) toks_.push_back(convert(tokens[i]));
        if (options.qualifyToken >= first && options.qualifyToken < last) qualify(options.qualifyToken - first);
    }

    // CREATE [UNIQUE] INDEX i ON owner.t -> CREATE INDEX "OWNER".i ON t; other objects get the user's schema.
    void qualify(size_t name)
    {
        std::string owner = options_.currentUser;
        if (isSym(name + 1, ".")) return;
        for (size_t i = name + 1; i + 3 < toks_.size(); ++i) {
            if (isWord(i, "ON") && isSym(i + 2, ".")) {
                owner = toks_[i + 1].kind == TokenKind::QuotedName ? toks_[i + 1].out.substr(1, toks_[i + 1].out.size() - 2)
                                                                   : toks_[i + 1].key;
                toks_.erase(toks_.begin() + static_cast<long>(i + 1), toks_.begin() + static_cast<long>(i + 3));
                break;
            }
            if (isWord(i, "ON") || isWord(i, "AS") || isSym(i, "(")) break;
        }
        toks_[name].out = "\"" + owner + "\"." + toks_[name].out;
    }

    // The rules in the order they run. The phases come in this order because each works on what
    // the one before left: the checks refuse what cannot run before anything is rewritten; the
    // statement forms (parenthesised queries, MERGE and INSERT ALL as scripts) settle what the
    // statement is; names and literals become SQLite's (synonyms first, so that the conversions
    // see the real tables; DATE 'x' last, once the conversions have read it); the clauses of
    // each query block then become SQLite's (joins before hierarchies, which read the joins;
    // ROWNUM after the row limits, which it may extend); the operators last, as calls that take
    // whole operands, once no rewrite looks for an operator any more; the cancel check at the end.
    static const std::vector<TranslationRule<Translator>>& rules()
    {
        using T = Translator;
        static const std::vector<TranslationRule<T>> table = {
            {"unsupported constructs", Phase::Check, unsupportedTriggers(), [](T& t) { t.checkUnsupported(); }},
            {"parenthesized queries", Phase::Statement, {"SELECT", "WITH"}, [](T& t) { rewriteParenthesizedQueries(t.rw_); }},
            // before the select list is split at its FROM: NTH_VALUE(...) FROM LAST has one more
            {"NTH_VALUE", Phase::Statement, {"NTH_VALUE"}, [](T& t) { rewriteNthValue(t.rw_); }},
            {"select list labels", Phase::Statement, {"SELECT", "WITH"}, [](T& t) { t.labelIfQuery(); }},
            {"MERGE and INSERT ALL scripts", Phase::Statement, {"MERGE", "ALL", "FIRST"},
             [](T& t) { t.steps_ = rewriteMerge(t.rw_) || rewriteMultiTableInsert(t.rw_); }},
            {"EXTRACT", Phase::Names, {"EXTRACT"}, [](T& t) { rewriteExtract(t.rw_); }},
            // before the implicit conversions and DATE 'x', which read the literals it makes
            {"INTERVAL", Phase::Names, intervalWords(), [](T& t) { rewriteIntervals(t.rw_); }},
            {"TRIM and CAST", Phase::Names, {"TRIM", "CAST"}, [](T& t) { rewriteTrimAndCast(t.rw_); }},
            {"JSON_TABLE", Phase::Names, {"JSON_TABLE"}, [](T& t) { rewriteJsonTables(t.rw_); }},
            // any name may be a synonym: the INSERT fast path looks each one up
            {"synonyms", Phase::Names, {}, [](T& t) { t.rewriteSynonymNames(); }},
            {"PIVOT", Phase::Names, {"PIVOT"}, [](T& t) { rewritePivot(t.rw_, t.options_.tableColumns, t.options_.currentUser); }},
            {"UNPIVOT", Phase::Names, {"UNPIVOT"}, [](T& t) { rewriteUnpivot(t.rw_, t.options_.tableColumns, t.options_.currentUser); }},
            // a column meets a literal only in a condition or a query
            {"implicit conversions", Phase::Names, {"WHERE", "HAVING", "ON", "WHEN", "SELECT", "SET"},
             [](T& t) { rewriteImplicitConversions(t.rw_, t.options_.columnType, t.options_.currentUser); }},
            {"scalar subqueries", Phase::Names, {"SELECT"}, [](T& t) { rewriteScalarSubqueries(t.rw_); }},
            {"LNNVL and DUMP", Phase::Names, {"LNNVL", "DUMP"}, [](T& t) { rewriteLnnvl(t.rw_); }},
            {"names, pseudo-columns and literals", Phase::Names,
             nameTriggers(),
             [](T& t) { t.rewriteNames(); }},
            {"table clauses", Phase::Names, {"CREATE", "ALTER"}, [](T& t) { t.rewriteTableClauses(); }},
            {"recursive WITH", Phase::Clauses, {"SEARCH", "CYCLE"}, [](T& t) { rewriteRecursiveWith(t.rw_); }},
            {"outer joins (+)", Phase::Clauses, {"+"}, [](T& t) { rewriteOuterJoins(t.rw_); }},
            {"hierarchical queries", Phase::Clauses, {"CONNECT", "START", "LEVEL", "PRIOR", "CONNECT_BY_ROOT", "SYS_CONNECT_BY_PATH"},
             [](T& t) { rewriteHierarchicalQueries(t.rw_); }},
            {"grouping sets", Phase::Clauses, {"ROLLUP", "CUBE", "GROUPING", "GROUPING_ID"}, [](T& t) { rewriteGroupingSets(t.rw_); }},
            {"quantified comparisons", Phase::Clauses, {"ANY", "SOME", "ALL"}, [](T& t) { rewriteQuantifiedComparisons(t.rw_); }},
            {"DDL options", Phase::Clauses, {"CREATE", "DROP"}, [](T& t) { rewriteDdlOptions(t.rw_); }},
            // before the DML aliases, which take the alias off SET alias.column
            {"object attributes and methods", Phase::Clauses, {"."}, [](T& t) { rewriteObjectAccess(t.rw_); }},
            // after the object attributes, whose calls may be its operands
            {"multisets", Phase::Clauses, {"MULTISET", "MEMBER", "SUBMULTISET", "EMPTY", "SET"}, [](T& t) { rewriteMultisets(t.rw_); }},
            {"DML aliases", Phase::Clauses, {"UPDATE", "DELETE"}, [](T& t) { rewriteDmlAlias(t.rw_); }},
            {"row limiting", Phase::Clauses, {"FETCH", "OFFSET"}, [](T& t) { rewriteRowLimiting(t.rw_); }},
            {"JSON conditions", Phase::Clauses, {"JSON"}, [](T& t) { rewriteJsonConditions(t.rw_); }},
            {"LISTAGG", Phase::Clauses, {"LISTAGG"}, [](T& t) { rewriteListagg(t.rw_); }},
            {"WITHIN GROUP and KEEP", Phase::Clauses, {"WITHIN", "KEEP"}, [](T& t) { rewriteWithinGroup(t.rw_); }},
            {"IGNORE NULLS", Phase::Clauses, {"IGNORE", "RESPECT"}, [](T& t) { rewriteIgnoreNulls(t.rw_); }},
            {"RATIO_TO_REPORT", Phase::Clauses, {"RATIO_TO_REPORT"}, [](T& t) { rewriteRatioToReport(t.rw_); }},
            {"NULL ordering", Phase::Clauses, {"ORDER"}, [](T& t) { rewriteNullOrdering(t.rw_); }},
            // pkg.f( : found by the INSERT fast path itself, as a dot two tokens before "("
            {"stored function calls", Phase::Clauses, {}, [](T& t) { rewriteStoredCalls(t.rw_); }},
            {"FOR UPDATE", Phase::Clauses, {"FOR"}, [](T& t) { rewriteForUpdate(t.rw_); }},
            {"DELETE without FROM", Phase::Clauses, {"DELETE"}, [](T& t) { rewriteDeleteWithoutFrom(t.rw_); }},
            {"ROWNUM", Phase::Clauses, {"ROWNUM"}, [](T& t) { rewriteRownum(t.rw_); }},
            // first: a negated operand is one operand of the operators after it
            {"unary minus", Phase::Operators, {"-"}, [](T& t) { rewriteUnaryMinus(t.rw_); }},
            {"division", Phase::Operators, {"/"}, [](T& t) { rewriteDivision(t.rw_); }},
            {"addition and subtraction", Phase::Operators, {"+", "-"}, [](T& t) { rewriteAddition(t.rw_); }},
            {"multiplication", Phase::Operators, {"*"}, [](T& t) { rewriteMultiplication(t.rw_); }},
            {"concatenation", Phase::Operators, {"||"}, [](T& t) { rewriteConcatenation(t.rw_); }},
            {"interval order of arithmetic", Phase::Operators, {"+", "-", "*", "/"}, [](T& t) { collateArithmetic(t.rw_); }},
            {"cancel check", Phase::Final, {}, [](T& t) { t.addCancelCheck(); }},
        };
        return table;
    }

    Translation run()
    {
        for (const auto& rule : rules()) rule.apply(*this);
        return emit();
    }

    void labelIfQuery()
    {
        if (options_.labelColumns && !toks_.empty() && (toks_[0].key == "SELECT" || toks_[0].key == "WITH")) labelSelectList();
    }

    void rewriteSynonymNames()
    {
        if (options_.synonyms) rewriteSynonyms(rw_, *options_.synonyms, options_.ownObject);
    }

private:
    static WTok make(TokenKind kind, std::string key, std::string out, size_t origin, size_t originEnd)
    {
        return WTok{kind, std::move(key), std::move(out), origin, originEnd};
    }

    WTok convert(const Token& t)
    {
        switch (t.kind) {
        case TokenKind::Word:
            // '#' starts a parameter in SQLite: such names (STATISTIC#) are quoted
            if (t.text.find('#') != std::string::npos) return make(t.kind, t.text, "\"" + t.text + "\"", t.begin, t.end);
            // SQLite keywords that are plain names in Oracle (a column LIMIT, an alias NOTHING)
            if (sqliteOnlyKeywords().count(t.text)) return make(TokenKind::QuotedName, "", "\"" + t.text + "\"", t.begin, t.end);
            return make(t.kind, t.text, t.text, t.begin, t.end);
        case TokenKind::QuotedName: return make(t.kind, "", "\"" + t.text + "\"", t.begin, t.end);
        case TokenKind::String: {
            if (t.text.empty()) return make(TokenKind::Word, "NULL", "NULL", t.begin, t.end);
            std::string q = "'";
            for (char c : t.text) {
                if (c == '\'') q += '\'';
                q += c;
            }
            q += '\'';
            return make(t.kind, "", q, t.begin, t.end);
        }
        case TokenKind::Number: return make(t.kind, "", t.text, t.begin, t.end);
        case TokenKind::Bind: return make(t.kind, "", ":" + t.text, t.begin, t.end);
        case TokenKind::Symbol:
            if (t.text == "!=" || t.text == "^=") return make(t.kind, "<>", "<>", t.begin, t.end);
            return make(t.kind, t.text, t.text, t.begin, t.end);
        case TokenKind::End: break;
        }
        return make(TokenKind::End, "", "", t.begin, t.end);
    }

    [[noreturn]] void fail(int code, const std::string& message, size_t i)
    {
        throw TranslationError{code, message, i < toks_.size() ? toks_[i].origin : text_.size()};
    }

    // a word, also one SQLite reserves and the token list carries quoted (DEFERRABLE)
    bool isKeyword(size_t i, const char* w) const
    {
        return isWord(i, w) || (i < toks_.size() && toks_[i].kind == TokenKind::QuotedName &&
                                toks_[i].out == "\"" + std::string(w) + "\"" && text_[toks_[i].origin] != '"');
    }

    bool isWord(size_t i, const char* w) const { return rw_.isWord(i, w); }
    bool isSym(size_t i, const char* s) const { return rw_.isSym(i, s); }
    size_t closeParen(size_t i) const { return rw_.closeParen(i); }
    size_t openParen(size_t i) const { return rw_.openParen(i); }

    // Constructs the sandbox does not run: a clear ORA-03001 naming each, never a parse error of
    // SQLite's that points elsewhere.
    void checkUnsupported()
    {
        for (size_t i = 0; i < toks_.size(); ++i) {
            if (toks_[i].kind != TokenKind::Word || (i > 0 && isSym(i - 1, "."))) continue;
            for (const Unsupported& u : unsupportedConstructs()) {
                if (toks_[i].key != u.first) continue;
                bool follows = std::string(u.second) == "'" ? i + 1 < toks_.size() && toks_[i + 1].kind == TokenKind::String
                                                            : isSym(i + 1, u.second) || isWord(i + 1, u.second);
                if (follows) fail(3001, std::string("unimplemented feature: ") + u.construct + " is not supported by the sandbox database", i);
            }
        }
    }

    // The outer select list: expressions get the label Oracle gives them.
    void labelSelectList()
    {
        size_t sel = toks_.size();
        int depth = 0;
        for (size_t i = 0; i < toks_.size(); ++i) {
            if (isSym(i, "(")) ++depth;
            else if (isSym(i, ")")) --depth;
            else if (depth == 0 && isWord(i, "SELECT")) { sel = i; break; }
        }
        if (sel == toks_.size()) return;
        size_t i = sel + 1;
        if (isWord(i, "DISTINCT") || isWord(i, "UNIQUE") || isWord(i, "ALL")) ++i;
        std::vector<std::pair<size_t, size_t>> items;
        size_t start = i;
        depth = 0;
        size_t caseDepth = 0;
        for (; i <= toks_.size(); ++i) {
            bool atEnd = i == toks_.size();
            if (!atEnd) {
                if (isSym(i, "(")) { ++depth; continue; }
                if (isSym(i, ")")) { --depth; continue; }
                if (isWord(i, "CASE")) ++caseDepth;
                if (isWord(i, "END") && caseDepth > 0) --caseDepth;
            }
            if (atEnd || (depth == 0 && caseDepth == 0 &&
                          (isSym(i, ",") || isWord(i, "FROM") || isWord(i, "INTO") || isWord(i, "UNION") ||
                           isWord(i, "MINUS") || isWord(i, "INTERSECT") || isWord(i, "EXCEPT")))) {
                if (i > start) items.emplace_back(start, i);
                if (atEnd || !isSym(i, ",")) break;
                start = i + 1;
            }
        }
        static const std::set<std::string> textFunctions = {"TO_CHAR", "SUBSTR", "LPAD",    "RPAD",  "UPPER",
                                                            "LOWER",   "TRIM",   "LTRIM",   "RTRIM", "REPLACE",
                                                            "INITCAP", "CHR",    "CONCAT"};
        bool star = false;
        for (auto [b, e] : items) {
            bool text = toks_[b].kind == TokenKind::Word && textFunctions.count(toks_[b].key) && isSym(b + 1, "(");
            int dd = 0;
            for (size_t k = b; k < e; ++k) {
                if (isSym(k, "(")) ++dd;
                else if (isSym(k, ")")) --dd;
                else if (dd == 0 && isSym(k, "||")) text = true;
                if (isSym(k, "*") && (k == b || isSym(k - 1, "."))) star = true;
            }
            textColumns_.push_back(text);
        }
        if (star) textColumns_.clear();
        // insert from the back so earlier indexes stay valid
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
            auto [b, e] = *it;
            if (!needsLabel(b, e)) continue;
            std::string label;
            // seq.NEXTVAL is headed NEXTVAL, as a qualified column is headed by its name
            bool sequence = toks_[e - 1].kind == TokenKind::Word &&
                            (toks_[e - 1].key == "NEXTVAL" || toks_[e - 1].key == "CURRVAL") && e - b >= 3 &&
                            isSym(e - 2, ".");
            if (sequence) label = toks_[e - 1].key;
            for (size_t k = toks_[b].origin; !sequence && k < toks_[e - 1].originEnd; ++k) {
                char c = text_[k];
                if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
                if (c == '"') continue;
                label += c;
            }
            size_t o = toks_[e - 1].originEnd;
            toks_.insert(toks_.begin() + static_cast<long>(e), make(TokenKind::QuotedName, "", "\"" + label + "\"", o, o));
            toks_.insert(toks_.begin() + static_cast<long>(e), make(TokenKind::Word, "AS", "AS", o, o));
        }
    }

    // INTERVAL '1' DAY, ... DAY TO SECOND: the last word is the interval's field, not an alias.
    bool endsIntervalQualifier(size_t b, size_t e) const
    {
        static const std::set<std::string> fields = {"YEAR", "MONTH", "DAY", "HOUR", "MINUTE", "SECOND"};
        if (e - b < 2 || toks_[e - 1].kind != TokenKind::Word || !fields.count(toks_[e - 1].key)) return false;
        return isWord(e - 2, "TO") || (e - b >= 3 && toks_[e - 2].kind == TokenKind::String && isWord(e - 3, "INTERVAL"));
    }

    bool needsLabel(size_t b, size_t e) const
    {
        size_t n = e - b;
        if (n == 1) {
            if (isSym(b, "*")) return false;
            if (toks_[b].kind == TokenKind::QuotedName) return false;
            if (toks_[b].kind == TokenKind::Word)
                return pseudoFunctions().count(toks_[b].key) > 0 || toks_[b].key == "ROWNUM" || toks_[b].key == "LEVEL" ||
                       toks_[b].key == "CONNECT_BY_ISLEAF" || toks_[b].key == "CONNECT_BY_ISCYCLE";
            return true;
        }
        // an explicit or implicit alias; the field ending an interval literal or expression is none
        if (endsIntervalQualifier(b, e)) return true;
        if (toks_[e - 1].kind == TokenKind::QuotedName || (toks_[e - 1].kind == TokenKind::Word && !isClauseWord(toks_[e - 1].key))) {
            const WTok& prev = toks_[e - 2];
            if (prev.kind == TokenKind::Word && prev.key == "AS") return false;
            bool prevIsOperand = prev.kind != TokenKind::Symbol || prev.key == ")";
            // NULL and the END of a CASE end an operand although they are keywords
            bool keywordOperand = prev.kind == TokenKind::Word && (prev.key == "NULL" || prev.key == "END");
            if (prevIsOperand && (keywordOperand || !(prev.kind == TokenKind::Word && isClauseWord(prev.key)))) return false;
        }
        // a qualified column: a.b, a.b.c, a.*
        bool qualified = true;
        for (size_t k = b; k < e; ++k) {
            bool even = (k - b) % 2 == 0;
            if (even && !(toks_[k].kind == TokenKind::Word || toks_[k].kind == TokenKind::QuotedName || isSym(k, "*")))
                qualified = false;
            if (!even && !isSym(k, ".")) qualified = false;
        }
        if (qualified && n % 2 == 1) {
            const WTok& last = toks_[e - 1];
            if (last.kind == TokenKind::Word && (last.key == "NEXTVAL" || last.key == "CURRVAL")) return true;
            return false;
        }
        return true;
    }

    void replace(size_t b, size_t e, std::vector<WTok> with)
    {
        toks_.erase(toks_.begin() + static_cast<long>(b), toks_.begin() + static_cast<long>(e));
        toks_.insert(toks_.begin() + static_cast<long>(b), with.begin(), with.end());
    }

    static std::string quoteLiteral(const std::string& s)
    {
        std::string q = "'";
        for (char c : s) {
            if (c == '\'') q += '\'';
            q += c;
        }
        return q + "'";
    }

    // TABLE(f(args)) -> sbx_pipe_N('F', args): the rows of a stored function returning a
    // collection, through a table-valued function whose columns are the rows' attributes. The
    // arguments stay for the passes after this one.
    // TABLE(alias.column) of a nested table column: its elements as rows, read from each row of
    // the table the alias names (SQLite passes a table-valued function the earlier tables' columns).
    bool nestedTableColumn(size_t i, size_t close)
    {
        if (!options_.columnType) return false;
        std::string alias = toks_[i + 2].key, column = toks_[i + 4].key, table;
        for (size_t k = 1; k + 1 < i && table.empty(); ++k)
            if (toks_[k].kind == TokenKind::Word && toks_[k + 1].kind == TokenKind::Word && toks_[k + 1].key == alias &&
                (isWord(k - 1, "FROM") || isWord(k - 1, "JOIN") || isSym(k - 1, ",")))
                table = toks_[k].key;
        std::string type = table.empty() ? "" : options_.columnType(options_.currentUser, table, column);
        std::string module = type.empty() ? "" : options_.tableFunction(type);
        if (module.empty()) return false;
        size_t o = toks_[i].origin, oe = toks_[close].originEnd;
        std::vector<WTok> with = {make(TokenKind::Word, "", module, o, oe), make(TokenKind::Symbol, "(", "(", o, oe),
                                  make(TokenKind::String, "", quoteLiteral(type + kColumnRows), o, oe),
                                  make(TokenKind::Symbol, ",", ",", o, oe), toks_[i + 2], toks_[i + 3], toks_[i + 4], make(TokenKind::Symbol, ")", ")", o, oe)};
        replace(i, close + 1, with);
        return true;
    }

    bool tableFunction(size_t i)
    {
        // a name part: a word, or one SQLite reserves (MATCH), quoted by now
        auto part = [&](size_t at) -> std::string {
            if (at >= toks_.size()) return {};
            const WTok& t = toks_[at];
            if (t.kind == TokenKind::Word) return t.key;
            std::string bare = t.kind == TokenKind::QuotedName && t.out.size() > 2 ? t.out.substr(1, t.out.size() - 2) : "";
            return sqliteOnlyKeywords().count(bare) ? bare : std::string();
        };
        size_t k = i + 2;
        std::string name = part(k);
        if (name.empty()) return false;
        while (isSym(k + 1, ".") && !part(k + 2).empty()) {
            name += "." + part(k + 2);
            k += 2;
        }
        size_t close = closeParen(i + 1);
        if (isSym(k + 1, ")") && k == i + 4) return nestedTableColumn(i, close);
        if (!isSym(k + 1, "(") || close >= toks_.size() || closeParen(k + 1) + 1 != close) return false;
        std::string module = options_.tableFunction(name);
        if (module.empty()) return false;
        size_t o = toks_[i].origin, oe = toks_[k].originEnd;
        std::vector<WTok> with = {make(TokenKind::Word, "", module, o, oe), make(TokenKind::Symbol, "(", "(", o, oe),
                                  make(TokenKind::String, "", quoteLiteral(name), o, oe)};
        if (!isSym(k + 2, ")")) with.push_back(make(TokenKind::Symbol, ",", ",", o, oe));
        toks_.erase(toks_.begin() + static_cast<long>(close));
        replace(i, k + 2, with);
        return true;
    }

    void rewriteNames()
    {
        for (size_t i = 0; i < toks_.size(); ++i) {
            WTok& t = toks_[i];
            bool afterDot = i > 0 && isSym(i - 1, ".");
            if (t.kind == TokenKind::Word && !afterDot) {
                // SYS.V_$MYSTAT, PUBLIC.X, SYS.DBA_SOURCE -> the session's view
                if ((t.key == "SYS" || t.key == "PUBLIC") && isSym(i + 1, ".") && i + 2 < toks_.size() &&
                    toks_[i + 2].kind == TokenKind::Word) {
                    std::string name = dynamicViewName(toks_[i + 2].key);
                    if (!name.empty() || dictionaryNames().count(toks_[i + 2].key)) {
                        toks_.erase(toks_.begin() + static_cast<long>(i), toks_.begin() + static_cast<long>(i + 2));
                        --i;
                        continue;
                    }
                }
                if (t.key == "NLS_SESSION_PARAMETERS") flags_ |= dynParameter;
                std::string dyn = dynamicViewName(t.key);
                if (!dyn.empty() && !isSym(i + 1, ".")) {
                    t.key = t.out = dyn;
                    flags_ |= dynamicFlag(dyn);
                    continue;
                }
                if (t.key == "TABLE" && isSym(i + 1, "(") && isWord(i + 2, "DBMS_XPLAN") && isSym(i + 3, ".") &&
                    isWord(i + 4, "DISPLAY")) {
                    size_t close = closeParen(i + 1);
                    // dbms_xplan.display(table_name, statement_id, format)
                    size_t k = i + 5;
                    if (isSym(k, "(")) {
                        size_t argClose = closeParen(k);
                        int arg = 0;
                        for (size_t a = k + 1; a < argClose; ++a) {
                            if (isSym(a, ",")) { ++arg; continue; }
                            if (arg == 1 && toks_[a].kind == TokenKind::String) {
                                xplanId_ = text_.substr(toks_[a].origin, toks_[a].originEnd - toks_[a].origin);
                                xplanId_ = xplanId_.substr(1, xplanId_.size() - 2);
                                hasXplanId_ = true;
                            }
                        }
                    }
                    flags_ |= dynXplan;
                    replace(i, std::min(close + 1, toks_.size()),
                            {make(TokenKind::Word, "SBX_XPLAN", "SBX_XPLAN", t.origin, t.originEnd)});
                    continue;
                }
                if (t.key == "TABLE" && isSym(i + 1, "(") && options_.tableFunction && tableFunction(i)) continue;
                if (t.key == "DUAL" && !isSym(i + 1, ".") && !(i > 0 && isWord(i - 1, "AS"))) {
                    bool alias = i + 1 < toks_.size() && toks_[i + 1].kind == TokenKind::Word && !isClauseWord(toks_[i + 1].key);
                    t.out = alias ? "(SELECT 'X' AS DUMMY)" : "(SELECT 'X' AS DUMMY) AS DUAL";
                    continue;
                }
                if (pseudoFunctions().count(t.key) && !isSym(i + 1, "(")) {
                    std::string call = t.key + "()";
                    if (t.key == "CURRENT_DATE") call = "SYSDATE()";
                    if (t.key == "CURRENT_TIMESTAMP" || t.key == "LOCALTIMESTAMP") call = "SYSTIMESTAMP()";
                    bool afterDefault = i > 0 && isWord(i - 1, "DEFAULT");
                    t.out = afterDefault ? "(" + call + ")" : call;
                    continue;
                }
                if (t.key == "MINUS") { t.out = "EXCEPT"; continue; }
                if ((t.key == "DATE" || t.key == "TIMESTAMP") && i + 1 < toks_.size() &&
                    toks_[i + 1].kind == TokenKind::String) {
                    std::string lit = toks_[i + 1].out.substr(1, toks_[i + 1].out.size() - 2);
                    if (lit.size() == 10) lit += " 00:00:00";
                    if (t.key == "TIMESTAMP")
                        if (auto d = parseIsoDate(lit)) lit = isoTimestamp(*d);
                    toks_[i + 1].out = "'" + lit + "'";
                    toks_.erase(toks_.begin() + static_cast<long>(i));
                    --i;
                    continue;
                }
                // seq.NEXTVAL, owner.seq.NEXTVAL
                if (isSym(i + 1, ".") && i + 2 < toks_.size()) {
                    size_t last = 0;
                    std::string owner = options_.currentUser, seq;
                    if (isWord(i + 2, "NEXTVAL") || isWord(i + 2, "CURRVAL")) { last = i + 2; seq = t.key; }
                    else if ((toks_[i + 2].kind == TokenKind::Word) && isSym(i + 3, ".") &&
                             (isWord(i + 4, "NEXTVAL") || isWord(i + 4, "CURRVAL"))) {
                        last = i + 4;
                        owner = t.key;
                        seq = toks_[i + 2].key;
                    }
                    if (last) {
                        std::string fn = toks_[last].key == "NEXTVAL" ? "SBX_NEXTVAL" : "SBX_CURRVAL";
                        std::string out = fn + "(" + quoteLiteral(owner) + "," + quoteLiteral(seq) + ")";
                        replace(i, last + 1, {make(TokenKind::Word, "SBX_SEQ", out, t.origin, toks_[last].originEnd)});
                        continue;
                    }
                }
            }
            // "(10 CHAR)" and "(10 BYTE)" in a type
            if (t.kind == TokenKind::Number && i > 0 && isSym(i - 1, "(") && (isWord(i + 1, "CHAR") || isWord(i + 1, "BYTE")) &&
                isSym(i + 2, ")")) {
                toks_.erase(toks_.begin() + static_cast<long>(i + 1));
            }
        }
    }

    // After LOB (cols) at `store`: STORE AS [SECUREFILE | BASICFILE] [segment] [(parameters)].
    size_t lobStorageEnd(size_t store) const
    {
        size_t k = store + 1;
        if (isWord(k, "AS")) ++k;
        if (isWord(k, "SECUREFILE") || isWord(k, "BASICFILE")) ++k;
        if (k < toks_.size() && !isSym(k, "(") && toks_[k].kind != TokenKind::End && !isSym(k, ";") &&
            (toks_[k].kind == TokenKind::Word || toks_[k].kind == TokenKind::QuotedName) && !isWord(k, "LOB"))
            ++k;
        if (isSym(k, "(")) k = closeParen(k) + 1;
        return k;
    }

    // Storage clauses of CREATE TABLE mean nothing to SQLite; ALTER TABLE ADD (c type) loses
    // its parentheses.
    void rewriteTableClauses()
    {
        bool create = isWord(0, "CREATE");
        bool alter = isWord(0, "ALTER") && isWord(1, "TABLE");
        if (alter) {
            for (size_t i = 2; i < toks_.size(); ++i) {
                if (isWord(i, "MODIFY") || (isWord(i, "RENAME") && isWord(i + 1, "CONSTRAINT")))
                    fail(3001, "unimplemented feature: ALTER TABLE ... " + toks_[i].key + " is not supported by the sandbox database", i);
                if (isWord(i, "ADD") && isSym(i + 1, "(")) {
                    size_t close = closeParen(i + 1);
                    for (size_t k = i + 2; k < close; ++k)
                        if (isSym(k, ",") && k > i + 2)
                            fail(3001, "unimplemented feature: the sandbox database adds one column per ALTER TABLE", k);
                    if (close < toks_.size()) toks_.erase(toks_.begin() + static_cast<long>(close));
                    toks_.erase(toks_.begin() + static_cast<long>(i + 1));
                }
            }
            return;
        }
        if (!create) return;
        // a global temporary table is made as a table; temporary_tables.cpp gives each session its rows
        while (isWord(1, "GLOBAL") || isWord(1, "TEMPORARY")) toks_.erase(toks_.begin() + 1);
        int depth = 0;
        for (size_t i = 0; i < toks_.size(); ++i) {
            if (isSym(i, "(")) { ++depth; continue; }
            if (isSym(i, ")")) { --depth; continue; }
            size_t drop = 0;
            if (isWord(i, "TABLESPACE") || isWord(i, "PCTFREE") || isWord(i, "PCTUSED") || isWord(i, "INITRANS") ||
                isWord(i, "MAXTRANS"))
                drop = 2;
            else if (isWord(i, "STORAGE") && isSym(i + 1, "("))
                drop = closeParen(i + 1) + 1 - i;
            else if (depth == 0 && (isWord(i, "LOGGING") || isWord(i, "NOLOGGING") || isWord(i, "COMPRESS") ||
                                    isWord(i, "NOCOMPRESS") || isWord(i, "MONITORING") || isWord(i, "NOMONITORING")))
                drop = 1;
            else if (isWord(i, "USING") && isWord(i + 1, "INDEX"))
                drop = 2;
            else if (isWord(i, "ENABLE") || (isWord(i, "NOVALIDATE")))
                drop = 1;
            // the catalog keeps a constraint's deferral; SQLite checks every one at once
            else if (isKeyword(i, "DEFERRABLE"))
                drop = 1;
            else if ((isWord(i, "NOT") && isKeyword(i + 1, "DEFERRABLE")) ||
                     (isWord(i, "INITIALLY") && (isKeyword(i + 1, "DEFERRED") || isWord(i + 1, "IMMEDIATE"))))
                drop = 2;
            else if (depth == 0 && isWord(i, "SEGMENT") && isWord(i + 1, "CREATION"))
                drop = 3;
            else if (depth == 0 && isWord(i, "ORGANIZATION") && (isWord(i + 1, "HEAP") || isWord(i + 1, "INDEX")))
                drop = 2;  // an index-organized table is an ordinary table with its primary key index
            // an index-organized table's segments: where rows overflow, and its mapping table
            else if (depth == 0 && (isWord(i, "OVERFLOW") || (isWord(i, "MAPPING") && isWord(i + 1, "TABLE"))))
                drop = isWord(i, "OVERFLOW") ? 1 : 2;
            else if (depth == 0 && (isWord(i, "PCTTHRESHOLD") || isWord(i, "INCLUDING")))
                drop = 2;
            else if (depth == 0 && isWord(i, "ON") && isWord(i + 1, "COMMIT") && (isWord(i + 2, "DELETE") || isWord(i + 2, "PRESERVE")))
                drop = 4;  // ON COMMIT DELETE | PRESERVE ROWS
            else if (depth == 0 && isWord(i, "LOB") && isSym(i + 1, "(") && isWord(closeParen(i + 1) + 1, "STORE"))
                drop = lobStorageEnd(closeParen(i + 1) + 1) - i;
            // NESTED TABLE col STORE AS segment [RETURN AS LOCATOR | VALUE]: the column keeps its elements
            else if (depth == 0 && isWord(i, "NESTED") && isWord(i + 1, "TABLE") && isWord(i + 3, "STORE") && isWord(i + 4, "AS"))
                drop = isWord(i + 6, "RETURN") ? 9 : 6;
            if (drop) {
                toks_.erase(toks_.begin() + static_cast<long>(i), toks_.begin() + static_cast<long>(std::min(i + drop, toks_.size())));
                --i;
            }
        }
        if (isWord(1, "TABLE")) {
            Rewrite rw(toks_);
            rewriteIdentityColumns(rw, options_.currentUser);
            checkColumnValues();
        }
    }

    static std::string quoteName(const std::string& s)
    {
        std::string q = "\"";
        for (char c : s) {
            if (c == '"') q += '"';
            q += c;
        }
        return q + "\"";
    }

    std::string nameAt(size_t i) const
    {
        return toks_[i].kind == TokenKind::QuotedName ? toks_[i].out.substr(1, toks_[i].out.size() - 2) : toks_[i].key;
    }

    // SQLite keeps any value in any column; Oracle refuses text in a NUMBER column (ORA-01722)
    // and a value longer than a VARCHAR2 column (ORA-12899). Each such column gets a CHECK in
    // plain SQL, so other programs can still write the file, named for the error it stands for.
    void checkColumnValues()
    {
        size_t name = 2;
        std::string owner = options_.currentUser;
        if (isSym(3, ".")) {
            owner = nameAt(2);
            name = 4;
        }
        if (name + 1 >= toks_.size() || !isSym(name + 1, "(")) return;
        std::string table = nameAt(name);
        size_t close = closeParen(name + 1);
        static const std::set<std::string> numberTypes = {"NUMBER", "INTEGER", "INT", "SMALLINT", "DECIMAL", "NUMERIC",
                                                          "FLOAT", "REAL", "BINARY_FLOAT", "BINARY_DOUBLE"};
        static const std::set<std::string> textTypes = {"VARCHAR2", "VARCHAR", "NVARCHAR2", "CHAR", "NCHAR"};
        static const std::set<std::string> constraintWords = {"CONSTRAINT", "PRIMARY", "UNIQUE", "FOREIGN", "CHECK"};
        int columnCount = 0;
        for (size_t def = name + 2; def + 1 < close;) {
            size_t end = def;
            for (int depth = 0; end < close && !(depth == 0 && isSym(end, ",")); ++end) {
                if (isSym(end, "(")) ++depth;
                else if (isSym(end, ")")) --depth;
            }
            const WTok& type = toks_[def + 1];
            bool column = (toks_[def].kind == TokenKind::Word && !constraintWords.count(toks_[def].key)) ||
                          toks_[def].kind == TokenKind::QuotedName;
            if (column && ++columnCount > 1000)
                fail(1792, "maximum number of columns in a table or view is 1000", def);
            std::string check;
            std::string col = quoteName(nameAt(def));
            if (column && type.kind == TokenKind::Word && numberTypes.count(type.key)) {
                check = "CONSTRAINT \"" + std::string(kNumberCheck) + "\" CHECK(typeof(" + col + ") <> 'text')";
                // NUMBER(p, s): at most p - s digits before the point (after rounding to s)
                bool decimal = type.key == "NUMBER" || type.key == "NUMERIC" || type.key == "DECIMAL";
                if (decimal && isSym(def + 2, "(") && toks_[def + 3].kind == TokenKind::Number) {
                    long p = std::strtol(toks_[def + 3].out.c_str(), nullptr, 10);
                    long sc = isSym(def + 4, ",") && toks_[def + 5].kind == TokenKind::Number
                                  ? std::strtol(toks_[def + 5].out.c_str(), nullptr, 10)
                                  : (isSym(def + 4, ",") && isSym(def + 5, "-") ? -std::strtol(toks_[def + 6].out.c_str(), nullptr, 10) : 0);
                    check += " CONSTRAINT \"" + std::string(kPrecisionCheck) + "\" CHECK(" + col + " IS NULL OR abs(" + col +
                             ") < 1e" + std::to_string(p - sc) + ")";
                }
            } else if (column && type.kind == TokenKind::Word && textTypes.count(type.key) && isSym(def + 2, "(") &&
                       def + 3 < end && toks_[def + 3].kind == TokenKind::Number) {
                std::string target = "\"" + owner + "\".\"" + table + "\".\"" + nameAt(def) + "\" " + toks_[def + 3].out;
                check = "CONSTRAINT " + quoteName(kLengthCheck + target) + " CHECK(length(" + col + ") <= " +
                        toks_[def + 3].out + ")";
            }
            if (!check.empty()) {
                size_t o = toks_[end - 1].originEnd;
                toks_.insert(toks_.begin() + static_cast<long>(end), make(TokenKind::Word, "CONSTRAINT", check, o, o));
                ++end;
                ++close;
            }
            def = end + 1;
        }
    }

    // UPDATE, DELETE and INSERT ... SELECT check for a break once per row, failing with an
    // ordinary error: an interrupt would roll back the whole transaction.
    void addCancelCheck()
    {
        if (toks_.empty() || steps_) return;
        size_t o = toks_.back().originEnd;
        auto word = [&](const char* w) { return make(TokenKind::Word, w, w, o, o); };
        auto sym = [&](const char* s) { return make(TokenKind::Symbol, s, s, o, o); };
        std::vector<int> d = tokenDepths(rw_);
        // the check goes before a RETURNING list, which ends the statement in SQLite
        size_t tail = toks_.size();
        for (size_t i = 1; i < toks_.size(); ++i)
            if (d[i] == 0 && isWord(i, "RETURNING")) { tail = i; break; }
        auto append = [&](std::initializer_list<WTok> more) {
            toks_.insert(toks_.begin() + static_cast<long>(tail), more);
            tail += more.size();
        };
        if (isWord(0, "UPDATE") || isWord(0, "DELETE")) {
            size_t where = tail;
            for (size_t i = 0; i < tail; ++i)
                if (d[i] == 0 && isWord(i, "WHERE")) { where = i; break; }
            if (where == tail) {
                append({word("WHERE"), word("SBX_GO()")});
            } else {
                toks_.insert(toks_.begin() + static_cast<long>(where + 1), sym("("));
                ++tail;
                append({sym(")"), word("AND"), word("SBX_GO()")});
            }
        } else if (isWord(0, "INSERT")) {
            for (size_t i = 1; i < tail; ++i) {
                if (d[i] == 0 && (isWord(i, "SELECT") || isWord(i, "WITH"))) {
                    toks_.insert(toks_.begin() + static_cast<long>(i), {word("SELECT"), sym("*"), word("FROM"), sym("(")});
                    tail += 4;
                    append({sym(")"), word("WHERE"), word("SBX_GO()")});
                    break;
                }
                if (d[i] == 0 && isWord(i, "VALUES")) break;
            }
        }
    }

    Translation emit()
    {
        Translation t;
        t.sql.reserve(text_.size() + 32);
        t.marks.reserve(toks_.size());
        for (size_t i = 0; i < toks_.size(); ++i) {
            if (i) t.sql += ' ';
            t.marks.push_back({t.sql.size(), toks_[i].origin});
            t.sql += toks_[i].out;
        }
        t.marks.push_back({t.sql.size(), toks_.empty() ? text_.size() : toks_.back().originEnd});
        t.dynamicTables = flags_;
        t.steps = steps_;
        t.textColumns = textColumns_;
        t.xplanStatementId = xplanId_;
        t.hasXplanStatementId = hasXplanId_;
        return t;
    }

    const std::string& text_;
    const TranslateOptions& options_;
    std::vector<WTok> toks_;
    Rewrite rw_{toks_};
    unsigned flags_ = 0;
    std::string xplanId_;
    bool hasXplanId_ = false;
    bool steps_ = false;
    std::vector<bool> textColumns_;
};

}  // namespace

std::vector<TranslationRuleInfo> translationRules()
{
    std::vector<TranslationRuleInfo> info;
    for (const auto& rule : Translator::rules()) info.push_back({rule.name, rule.phase, rule.triggers});
    return info;
}

size_t Translation::originalOffset(size_t outOffset) const
{
    if (identity) return outOffset;
    if (marks.empty()) return 0;
    auto it = std::upper_bound(marks.begin(), marks.end(), outOffset,
                               [](size_t v, const OffsetMark& m) { return v < m.out; });
    if (it == marks.begin()) return marks.front().in;
    return std::prev(it)->in;
}

std::string dynamicViewName(const std::string& name)
{
    std::string n = name;
    if (n.compare(0, 3, "V_$") == 0) n = "V$" + n.substr(3);
    if (n.compare(0, 4, "GV_$") == 0 || n.compare(0, 3, "GV$") == 0) n = "V$" + n.substr(n.find('$') + 1);
    return dynamicNames().count(n) ? n : std::string();
}

namespace {

// Every word and symbol some rule is triggered by.
std::set<std::string> ruleTriggers()
{
    std::set<std::string> words;
    for (const TranslationRuleInfo& rule : translationRules()) words.insert(rule.triggers.begin(), rule.triggers.end());
    return words;
}

// Whether an INSERT ... VALUES statement can run exactly as written: nothing in it needs a
// rewrite. Most statements of a long loading script are such, so this check must be cheap.
bool runsAsWritten(const std::string& text, const std::vector<Token>& tokens, size_t first, size_t last,
                   const SynonymMap* synonyms)
{
    if (first != 0 || last - first < 2 || !tokens[0].is("INSERT")) return false;
    if (synonyms && !synonyms->empty())
        for (size_t i = first; i < last; ++i)
            if (synonyms->count(tokens[i].text) ||
                (i + 2 < last && tokens[i + 1].sym(".") && synonyms->count(tokens[i].text + "." + tokens[i + 2].text)))
                return false;
    static const std::set<std::string> words = ruleTriggers();
    for (size_t i = first; i < last; ++i) {
        const Token& t = tokens[i];
        switch (t.kind) {
        case TokenKind::Word:
            if (t.text.find_first_of("#$") != std::string::npos || words.count(t.text) || sqliteOnlyKeywords().count(t.text))
                return false;
            break;
        case TokenKind::String:
            if (t.text.empty() || text[t.begin] != '\'') return false;
            break;
        case TokenKind::Symbol:
            // != and ^= are the rules' <>
            if (words.count(t.text) || t.text == "!=" || t.text == "^=") return false;
            if (t.text == "." && i + 2 < last && tokens[i + 2].sym("(")) return false;  // pkg.f(x)
            break;
        default: break;
        }
    }
    return true;
}

}  // namespace

Translation translateSql(const std::string& text, const std::vector<Token>& tokens, size_t first, size_t last,
                         const TranslateOptions& options)
{
    if (runsAsWritten(text, tokens, first, last, options.synonyms)) {
        Translation t;
        t.sql = text.substr(0, tokens[last - 1].end);
        t.identity = true;
        return t;
    }
    Translator t(text, tokens, first, last, options);
    return t.run();
}

}  // namespace tvx::oracle::sandbox
