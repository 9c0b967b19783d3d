// What the semantic pass asks the schema: stored units, users, and whether SQL knows a name, a
// table's column, or an embedded statement (prepared, never run, with PL/SQL names as binds).
#include <sqlite3.h>

#include "oracle/drivers/sandbox/plsql.h"
#include "oracle/drivers/sandbox/plsql/checker_state.h"
#include "oracle/drivers/sandbox/plsql/conditional_compilation.h"
#include "oracle/drivers/sandbox/plsql/parser.h"

namespace tvx::oracle::sandbox::plsql {

namespace {

std::string column(sqlite3_stmt* st, int k)
{
    const unsigned char* p = sqlite3_column_text(st, k);
    return p ? reinterpret_cast<const char*>(p) : "";
}

// The errors that mean "no such name"; others are left for the run to report.
bool unknownName(int code) { return code == 904 || code == 942 || code == 2289; }

}  // namespace

const StoredUnit* Checker::stored(const std::string& owner, const std::string& n)
{
    std::string key = owner + "." + n;
    auto it = stored_.find(key);
    if (it != stored_.end()) return it->second ? &*it->second : nullptr;
    std::optional<StoredUnit> found;
    sqlite3* db = e_.connection().db();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT object_type, status FROM main.sbx_objects WHERE owner = ?1 AND object_name = ?2 AND "
                       "object_type NOT LIKE '% BODY' ORDER BY object_type",
                       -1, &st, nullptr);
    sqlite3_bind_text(st, 1, owner.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, n.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(st) == SQLITE_ROW) found = StoredUnit{column(st, 0), column(st, 1), nullptr};
    sqlite3_finalize(st);
    if (found && found->status != "VALID" && e_.revalidate(owner, n, found->type)) found->status = "VALID";
    if (found && (found->type == "PACKAGE" || found->type == "TYPE")) {
        sqlite3_prepare_v2(db, "SELECT text FROM main.sbx_source WHERE owner = ?1 AND name = ?2 AND type = ?3 ORDER BY line", -1, &st,
                           nullptr);
        sqlite3_bind_text(st, 1, owner.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, n.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, found->type.c_str(), -1, SQLITE_TRANSIENT);
        std::string source;
        while (sqlite3_step(st) == SQLITE_ROW) source += column(st, 0);
        sqlite3_finalize(st);
        try {
            CcflagsScope flags(storedCcflags(db, owner, n, found->type));
            found->parsed = parseUnit(found->type, source);
        } catch (const ParseError&) {
        }
    }
    auto& slot = stored_[key];
    slot = found;
    return slot ? &*slot : nullptr;
}

bool Checker::isUser(const std::string& n)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(e_.connection().db(), "SELECT 1 FROM main.sbx_users WHERE username = ?1", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, n.c_str(), -1, SQLITE_TRANSIENT);
    bool found = sqlite3_step(st) == SQLITE_ROW;
    sqlite3_finalize(st);
    return found;
}

bool Checker::sqlKnows(const std::string& text)
{
    auto it = sqlKnown_.find(text);
    if (it != sqlKnown_.end()) return it->second;
    bool known = true;
    try {
        e_.connection().prepare("SELECT " + text + " FROM dual");
    } catch (const OracleError& err) {
        known = !unknownName(err.code());
    }
    sqlKnown_[text] = known;
    return known;
}

bool Checker::sqlType(const std::string& anchor, const std::string& attribute)
{
    std::string sql;
    if (attribute == "ROWTYPE") {
        sql = "SELECT * FROM " + anchor + " WHERE 1 = 0";
    } else {
        size_t dot = anchor.rfind('.');
        if (dot == std::string::npos) return false;
        sql = "SELECT " + anchor.substr(dot + 1) + " FROM " + anchor.substr(0, dot) + " WHERE 1 = 0";
    }
    try {
        e_.connection().prepare(sql);
    } catch (const OracleError& err) {
        return !unknownName(err.code());
    }
    return true;
}

// The statement with the PL/SQL names it uses as binds, prepared as the run would send it. A
// missing table or column is reported as Oracle's SQL error at its place in the unit.
void Checker::embeddedSql(const SqlText& q, size_t statementAt)
{
    const auto& t = u_.tokens;
    if (q.end <= q.begin) return;
    // UPDATE ... SET ROW = record: its columns are the record's, known when it runs
    for (size_t k = q.begin; k + 2 < q.end; ++k)
        if (t[k].is("SET") && t[k + 1].is("ROW") && t[k + 2].sym("=")) return;
    std::optional<SqlScope> sqlNames;
    auto scopeOf = [&]() -> SqlScope& {
        if (!sqlNames) sqlNames = e_.sqlScopeOf(u_, q);
        return *sqlNames;
    };
    std::string text;
    std::vector<std::pair<size_t, size_t>> pieces;  // (offset in text, offset in the unit) of each copied run
    size_t pos = t[q.begin].begin;
    int binds = 0;
    auto copyTo = [&](size_t upTo) {
        pieces.emplace_back(text.size(), pos);
        text += u_.text.substr(pos, upTo - pos);
    };
    auto replace = [&](size_t from, size_t lastToken) {
        copyTo(t[from].begin);
        text += ":PLB" + std::to_string(++binds);
        pos = t[lastToken].end;
    };
    auto isWord = [&](size_t k) { return k < q.end && (t[k].kind == TokenKind::Word || t[k].kind == TokenKind::QuotedName); };
    for (size_t k = q.begin; k < q.end; ++k) {
        if (k == q.intoBegin && q.intoEnd > q.intoBegin) {
            copyTo(t[k].begin);
            k = q.intoEnd - 1;
            pos = t[q.intoEnd].begin;
            continue;
        }
        bool afterDot = k > q.begin && t[k - 1].sym(".");
        if (t[k].kind == TokenKind::Bind && u_.type == "TRIGGER" && k + 2 < q.end && t[k + 1].sym(".")) {
            replace(k, k + 2);  // :NEW.column
            k += 2;
            continue;
        }
        if (t[k].is("CURRENT") && k > q.begin && t[k - 1].is("WHERE") && t[k + 1].is("OF") && k + 2 < q.end) {
            const CheckSym* c = lookup(t[k + 2].text);
            if (c && c->kind == CheckSym::Kind::Cursor && !c->forUpdate)
                error(t[k + 2].begin, "PLS-00404: cursor '" + t[k + 2].text + "' must be declared with FOR UPDATE to use with CURRENT OF");
            copyTo(t[k].begin);
            text += "ROWID = :PLB" + std::to_string(++binds);
            pos = t[k + 2].end;
            k += 2;
            continue;
        }
        if (!isWord(k) || afterDot || (k + 1 < q.end && t[k + 1].sym("=>"))) continue;
        bool dotted = k + 2 < q.end && t[k + 1].sym(".") && isWord(k + 2);
        const CheckSym* s = lookup(t[k].text);
        if (s && (s->kind == CheckSym::Kind::Var || s->kind == CheckSym::Kind::Constant || s->kind == CheckSym::Kind::InParam)) {
            SqlScope& names = scopeOf();
            if (k >= names.columnListBegin && k < names.columnListEnd) continue;
            if (names.qualifiers.count(t[k].text) || (!dotted && names.columns.count(t[k].text))) continue;
            size_t last = k;
            if (k + 1 < q.end && t[k + 1].sym("(")) {
                // coll(i): the element
                int depth = 0;
                for (last = k + 1; last < q.end; ++last) {
                    if (t[last].sym("(")) ++depth;
                    if (t[last].sym(")") && --depth == 0) break;
                }
                if (last >= q.end) continue;
            }
            while (last + 2 < q.end && t[last + 1].sym(".") && isWord(last + 2) && !t[last + 3].sym("(")) last += 2;  // rec.field
            replace(k, last);
            k = last;
            continue;
        }
        // ORA_SYSEVENT and the other event attributes: bound as the trigger's values
        if (s && s->kind == CheckSym::Kind::Sub && !dotted && !(k + 1 < q.end && t[k + 1].sym("(")) && ddlEventFunctions().count(t[k].text)) {
            replace(k, k);
            continue;
        }
        if ((s && s->kind != CheckSym::Kind::Sub) || !dotted || (k + 3 < q.end && t[k + 3].sym("("))) continue;
        // label.variable, package.variable
        bool variable = isLabel(t[k].text);
        if (!variable) {
            const Unit* spec = ownPackage() && t[k].text == u_.name ? ownPackage() : nullptr;
            const StoredUnit* su = spec ? nullptr : stored(owner_, t[k].text);
            if (su && su->type == "PACKAGE") spec = su->parsed.get();
            if (spec)
                for (const Declaration& d : spec->decls)
                    if (d.name == t[k + 2].text && (d.kind == Declaration::Kind::Variable || d.kind == Declaration::Kind::Constant))
                        variable = true;
        }
        if (variable) {
            replace(k, k + 2);
            k += 2;
        }
    }
    copyTo(t[q.end - 1].end);
    try {
        e_.connection().prepare(text);
    } catch (const OracleError& err) {
        if (!unknownName(err.code())) return;
        // a function calling itself from its own SQL is not stored yet
        if (err.code() == 904 && err.message().find("\"" + u_.name + "\"") != std::string::npos) return;
        size_t at = statementAt;
        if (err.offset() >= 0) {
            size_t byte = 0;
            for (int chars = 0; byte < text.size() && chars < err.offset(); ++byte)
                if ((static_cast<unsigned char>(text[byte]) & 0xC0) != 0x80) ++chars;
            for (const auto& [inText, inUnit] : pieces)
                if (inText <= byte) at = inUnit + (byte - inText);
        }
        std::string message = err.message().substr(0, err.message().find('\n'));
        error(at, "PL/SQL: " + message);
        error(statementAt, "PL/SQL: SQL Statement ignored");
    }
}

}  // namespace tvx::oracle::sandbox::plsql
