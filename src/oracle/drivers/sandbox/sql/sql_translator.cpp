#include "oracle/drivers/sandbox/sql/sql_translator.h"

#include <algorithm>
#include <set>

#include "oracle/drivers/sandbox/sql/query_block.h"
#include "oracle/drivers/sandbox/sql/sql_rewrite.h"
#include "oracle/drivers/sandbox/sql/translation_rules.h"

namespace tvx::oracle::sandbox {
namespace {

std::vector<std::string> pseudoColumnWords() { return {pseudoFunctions().begin(), pseudoFunctions().end()}; }

std::vector<std::string> unsupportedTriggers()
{
    std::vector<std::string> words;
    for (const UnsupportedConstruct& u : unsupportedConstructs()) words.push_back(u.first);
    return words;
}

// The pipeline: the statement's tokens, the rules of the table run over them in order, and the
// SQLite text they come to with the offsets it maps back by.
class Translator {
public:
    Translator(const std::string& text, const std::vector<Token>& tokens, size_t first, size_t last,
               const TranslateOptions& options)
        : text_(text), options_(options)
    {
        toks_.reserve(last - first + 8);
        for (size_t i = first; i < last; ++i) toks_.push_back(convert(tokens[i]));
        if (options.qualifyToken >= first && options.qualifyToken < last)
            qualifyObjectName(rw_, options.qualifyToken - first, options.currentUser);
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
            {"unsupported constructs", Phase::Check, unsupportedTriggers(), [](T& t) { checkUnsupported(t.rw_); }, {"MODEL", "MATCH_RECOGNIZE"}},
            {"conditions as values", Phase::Check, {"SELECT"}, [](T& t) { checkSelectConditions(t.rw_); }},
            {"partitioned outer joins", Phase::Check, {"PARTITION"}, [](T& t) { checkPartitionedOuterJoins(t.rw_); }},
            // first: the query it holds is the called function's, translated when it is opened
            {"CURSOR expressions", Phase::Statement, {"CURSOR"}, [](T& t) { rewriteCursorExpressions(t.rw_, t.text_); }},
            {"parenthesized queries", Phase::Statement, {"SELECT", "WITH"}, [](T& t) { rewriteParenthesizedQueries(t.rw_); }},
            // before the select list is split at its FROM: NTH_VALUE(...) FROM LAST has one more
            {"NTH_VALUE", Phase::Statement, {"NTH_VALUE"}, [](T& t) { rewriteNthValue(t.rw_); }},
            {"select list labels", Phase::Statement, {"SELECT", "WITH"},
             [](T& t) { if (t.options_.labelColumns) labelSelectList(t.rw_, t.text_, t.result_.textColumns); }},
            {"MERGE and INSERT ALL scripts", Phase::Statement, {"MERGE", "ALL", "FIRST"},
             [](T& t) { t.result_.steps = rewriteMerge(t.rw_) || rewriteMultiTableInsert(t.rw_); }},
            {"EXTRACT", Phase::Names, {"EXTRACT"}, [](T& t) { rewriteExtract(t.rw_); }},
            // before the implicit conversions and DATE 'x', which read the literals it makes
            {"INTERVAL", Phase::Names, intervalWords(), [](T& t) { rewriteIntervals(t.rw_); }},
            {"TRIM and CAST", Phase::Names, {"TRIM", "CAST"}, [](T& t) { rewriteTrimAndCast(t.rw_); }},
            // an INSERT whose only value is a call: found by the INSERT fast path itself
            {"object instances", Phase::Names, {"NEW"}, [](T& t) { rewriteObjectInstances(t.rw_, t.options_); }},
            {"JSON_TABLE", Phase::Names, {"JSON_TABLE"}, [](T& t) { rewriteJsonTables(t.rw_); }},
            // any name may be a synonym: the INSERT fast path looks each one up
            {"synonyms", Phase::Names, {}, [](T& t) {
                 if (t.options_.synonyms) rewriteSynonyms(t.rw_, *t.options_.synonyms, t.options_.ownObject);
             }},
            {"PIVOT", Phase::Names, {"PIVOT"}, [](T& t) { rewritePivot(t.rw_, t.options_.tableColumns, t.options_.currentUser); }, {"PIVOT"}},
            {"UNPIVOT", Phase::Names, {"UNPIVOT"}, [](T& t) { rewriteUnpivot(t.rw_, t.options_.tableColumns, t.options_.currentUser); }, {"UNPIVOT"}},
            // a column meets a literal only in a condition or a query
            {"implicit conversions", Phase::Names, {"WHERE", "HAVING", "ON", "WHEN", "SELECT", "SET"},
             [](T& t) { rewriteImplicitConversions(t.rw_, t.options_.columnType, t.options_.currentUser); }},
            {"scalar subqueries", Phase::Names, {"SELECT"}, [](T& t) { rewriteScalarSubqueries(t.rw_); }},
            {"LNNVL and DUMP", Phase::Names, {"LNNVL", "DUMP"}, [](T& t) { rewriteLnnvl(t.rw_); }},
            // SYS.X and TABLE(DBMS_XPLAN.DISPLAY) before the table functions, which would take them
            {"dictionary views", Phase::Names, {"SYS", "PUBLIC", "NLS_SESSION_PARAMETERS", "TABLE"},
             [](T& t) { rewriteDictionaryNames(t.rw_, t.text_, t.result_); }},
            {"table functions", Phase::Names, {"TABLE"}, [](T& t) { rewriteTableFunctions(t.rw_, t.options_); }},
            {"DUAL", Phase::Names, {"DUAL"}, [](T& t) { rewriteDual(t.rw_); }},
            {"sequences", Phase::Names, {"NEXTVAL", "CURRVAL"}, [](T& t) { rewriteSequences(t.rw_, t.options_.currentUser); }},
            {"pseudo-columns", Phase::Names, pseudoColumnWords(), [](T& t) { rewritePseudoColumns(t.rw_); }},
            {"MINUS", Phase::Names, {"MINUS"}, [](T& t) { rewriteMinus(t.rw_); }, {"MINUS"}},
            {"DATE and TIMESTAMP literals", Phase::Names, {"DATE", "TIMESTAMP"}, [](T& t) { rewriteDateLiterals(t.rw_); }},
            {"AT TIME ZONE", Phase::Names, {"AT"}, [](T& t) { rewriteAtTimeZone(t.rw_); }},
            // after the literals, pseudo-columns and AT TIME ZONE, whose zoned values it marks
            {"time zone order", Phase::Names, {"TIMESTAMP", "FROM_TZ", "TO_TIMESTAMP_TZ", "AT", "SYSTIMESTAMP", "CURRENT_TIMESTAMP"},
             [](T& t) { collateZonedValues(t.rw_); }},
            {"time zone types", Phase::Names, {"ZONE"}, [](T& t) { rewriteTimeZoneTypes(t.rw_); }},
            {"length semantics", Phase::Names, {"CHAR", "BYTE"}, [](T& t) { rewriteLengthSemantics(t.rw_); }},
            {"table clauses", Phase::Names, {"CREATE", "ALTER"},
             [](T& t) { rewriteTableClauses(t.rw_, t.text_, t.options_.currentUser); }},
            {"recursive WITH", Phase::Clauses, {"SEARCH", "CYCLE"}, [](T& t) { rewriteRecursiveWith(t.rw_); }},
            {"outer joins (+)", Phase::Clauses, {"+"}, [](T& t) { rewriteOuterJoins(t.rw_); }},
            {"hierarchical queries", Phase::Clauses, {"CONNECT", "START", "LEVEL", "PRIOR", "CONNECT_BY_ROOT", "SYS_CONNECT_BY_PATH"},
             [](T& t) { rewriteHierarchicalQueries(t.rw_); }, {"CONNECT", "START"}},
            {"grouping sets", Phase::Clauses, {"ROLLUP", "CUBE", "GROUPING", "GROUPING_ID"}, [](T& t) { rewriteGroupingSets(t.rw_); }},
            {"quantified comparisons", Phase::Clauses, {"ANY", "SOME", "ALL"}, [](T& t) { rewriteQuantifiedComparisons(t.rw_); }},
            {"DDL options", Phase::Clauses, {"CREATE", "DROP"}, [](T& t) { rewriteDdlOptions(t.rw_); }},
            // before the object attributes, which read TREAT(...).attribute as a call's
            {"TREAT and IS OF", Phase::Clauses, {"TREAT", "OF"}, [](T& t) { rewriteObjectTypes(t.rw_); }},
            // before the DML aliases, which take the alias off SET alias.column
            {"object attributes and methods", Phase::Clauses, {"."}, [](T& t) { rewriteObjectAccess(t.rw_); }},
            // after the object attributes, whose alias.column.attribute it must not take for a column
            {"object ordering", Phase::Clauses, {"ORDER", "GROUP", "=", "<>", "<", ">", "<=", ">="},
             [](T& t) { rewriteObjectOrder(t.rw_, t.options_); }},
            // after the object attributes, whose calls may be its operands
            {"multisets", Phase::Clauses, {"MULTISET", "MEMBER", "SUBMULTISET", "EMPTY", "SET"}, [](T& t) { rewriteMultisets(t.rw_); }},
            {"DML aliases", Phase::Clauses, {"UPDATE", "DELETE"}, [](T& t) { rewriteDmlAlias(t.rw_); }},
            {"row limiting", Phase::Clauses, {"FETCH", "OFFSET"}, [](T& t) { rewriteRowLimiting(t.rw_); }, {"FETCH", "OFFSET"}},
            {"JSON conditions", Phase::Clauses, {"JSON"}, [](T& t) { rewriteJsonConditions(t.rw_); }},
            {"LISTAGG", Phase::Clauses, {"LISTAGG"}, [](T& t) { rewriteListagg(t.rw_); }},
            {"COLLECT", Phase::Clauses, {"COLLECT"}, [](T& t) { rewriteCollect(t.rw_); }},
            {"WITHIN GROUP and KEEP", Phase::Clauses, {"WITHIN", "KEEP"}, [](T& t) { rewriteWithinGroup(t.rw_); }},
            {"IGNORE NULLS", Phase::Clauses, {"IGNORE", "RESPECT"}, [](T& t) { rewriteIgnoreNulls(t.rw_); }},
            {"RATIO_TO_REPORT", Phase::Clauses, {"RATIO_TO_REPORT"}, [](T& t) { rewriteRatioToReport(t.rw_); }},
            {"NULL ordering", Phase::Clauses, {"ORDER"}, [](T& t) { rewriteNullOrdering(t.rw_); }, {"ORDER"}},
            // pkg.f( : found by the INSERT fast path itself, as a dot two tokens before "("
            {"stored function calls", Phase::Clauses, {}, [](T& t) { rewriteStoredCalls(t.rw_); }},
            {"FOR UPDATE", Phase::Clauses, {"FOR"}, [](T& t) { rewriteForUpdate(t.rw_); }, {"FOR"}},
            {"DELETE without FROM", Phase::Clauses, {"DELETE"}, [](T& t) { rewriteDeleteWithoutFrom(t.rw_); }},
            {"ROWNUM", Phase::Clauses, {"ROWNUM"}, [](T& t) { rewriteRownum(t.rw_); }},
            // first: a negated operand is one operand of the operators after it
            {"unary minus", Phase::Operators, {"-"}, [](T& t) { rewriteUnaryMinus(t.rw_); }},
            {"division", Phase::Operators, {"/"}, [](T& t) { rewriteDivision(t.rw_); }},
            {"addition and subtraction", Phase::Operators, {"+", "-"}, [](T& t) { rewriteAddition(t.rw_); }},
            {"multiplication", Phase::Operators, {"*"}, [](T& t) { rewriteMultiplication(t.rw_); }},
            {"concatenation", Phase::Operators, {"||"}, [](T& t) { rewriteConcatenation(t.rw_); }},
            {"interval order of arithmetic", Phase::Operators, {"+", "-", "*", "/"}, [](T& t) { collateArithmetic(t.rw_); }},
            // a choice is sorted in a query and compared in a condition or a CASE
            {"interval order of choices", Phase::Operators, {"SELECT", "WHERE", "HAVING", "ON", "WHEN"},
             [](T& t) { collateChoices(t.rw_); }},
            {"cancel check", Phase::Final, {}, [](T& t) { if (!t.result_.steps) addCancelCheck(t.rw_); }},
        };
        return table;
    }

    Translation run()
    {
        for (const auto& rule : rules()) rule.apply(*this);
        return emit();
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
            return make(t.kind, "", quoteLiteral(t.text), t.begin, t.end);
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

    Translation emit()
    {
        Translation t = std::move(result_);
        t.sql.reserve(text_.size() + 32);
        t.marks.reserve(toks_.size());
        for (size_t i = 0; i < toks_.size(); ++i) {
            if (i) t.sql += ' ';
            t.marks.push_back({t.sql.size(), toks_[i].origin});
            t.sql += toks_[i].out;
        }
        t.marks.push_back({t.sql.size(), toks_.empty() ? text_.size() : toks_.back().originEnd});
        return t;
    }

    const std::string& text_;
    const TranslateOptions& options_;
    std::vector<WTok> toks_;
    Rewrite rw_{toks_};
    Translation result_;  // what the rules learn besides the text: dynamic tables, text columns ...
};

}  // namespace

std::vector<TranslationRuleInfo> translationRules()
{
    std::vector<TranslationRuleInfo> info;
    for (const auto& rule : Translator::rules()) info.push_back({rule.name, rule.phase, rule.triggers, rule.clauses});
    return info;
}

const std::vector<std::string>& plainClauseWords()
{
    static const std::vector<std::string> words = {
        "SELECT", "WITH",  "FROM",  "INTO", "WHERE", "GROUP", "HAVING", "UNION",   "INTERSECT", "EXCEPT", "WINDOW",
        "JOIN",   "INNER", "LEFT",  "RIGHT", "FULL", "CROSS", "NATURAL", "OUTER", "ON",        "USING",  "SET",
        "VALUES", "RETURNING"};
    return words;
}

const std::set<std::string>& clauseWords()
{
    static const std::set<std::string> words = [] {
        std::set<std::string> all(plainClauseWords().begin(), plainClauseWords().end());
        for (const auto& rule : Translator::rules()) all.insert(rule.clauses.begin(), rule.clauses.end());
        return all;
    }();
    return words;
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
    // VALUES (t(...)): one call may be a whole instance for an object table's columns
    if (last - first > 6 && tokens[last - 1].sym(")") && tokens[last - 2].sym(")"))
        for (size_t i = first; i + 4 < last; ++i)
            if (tokens[i].is("VALUES") && tokens[i + 1].sym("(") && tokens[i + 2].kind == TokenKind::Word && tokens[i + 3].sym("("))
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
