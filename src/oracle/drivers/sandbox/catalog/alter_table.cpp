#include "oracle/drivers/sandbox/catalog/alter_table.h"

#include <sqlite3.h>

#include "oracle/drivers/sandbox/catalog/catalog.h"
#include "oracle/drivers/sandbox/catalog/column_definition.h"
#include "oracle/drivers/sandbox/catalog/column_types.h"
#include "oracle/drivers/sandbox/catalog/column_nullability.h"
#include "oracle/drivers/sandbox/catalog/constraint_catalog.h"
#include "oracle/drivers/sandbox/catalog/identity_columns.h"
#include "oracle/drivers/sandbox/catalog/temporary_tables.h"
#include "oracle/drivers/sandbox/plsql.h"
#include "oracle/drivers/sandbox/sandbox_connection.h"
#include "oracle/drivers/sandbox/sandbox_errors.h"
#include "oracle/drivers/sandbox/sql/create_table_as.h"
#include "oracle/drivers/sandbox/store/sandbox_store.h"
#include "oracle/drivers/sandbox/catalog/schema_text.h"
#include "oracle/drivers/sandbox/sql/sql_translator.h"

namespace tvx::oracle::sandbox {
namespace {

bool isName(const Token& t) { return t.kind == TokenKind::Word || t.kind == TokenKind::QuotedName; }

std::string columnList(const std::vector<std::string>& cols, const char* prefix = "")
{
    std::string s;
    for (const std::string& c : cols) {
        if (!s.empty()) s += ", ";
        s += prefix + quoteSqlName(c);
    }
    return s;
}

// The table clause SQLite keeps for foreign key `def`.
std::string foreignKeyClause(const ConstraintDef& def)
{
    std::string clause = "CONSTRAINT " + quoteSqlName(def.name) + " FOREIGN KEY (" + columnList(def.columns) +
                         ") REFERENCES " + quoteSqlName(def.refTable) + " (" + columnList(def.refColumns) + ")";
    if (def.deleteRule != "NO ACTION") clause += " ON DELETE " + def.deleteRule;
    if (def.deferral == "DEFERRED") clause += " DEFERRABLE INITIALLY DEFERRED";
    return clause;
}

// Takes foreign key `fk` out of table owner.child: out of its text (where it may have no name) and
// out of the catalog.
void dropChildForeignKey(sqlite3* db, const std::string& owner, const std::string& child, const ConstraintDef& fk)
{
    std::string sql = tableSql(db, owner, child);
    std::string edited = withoutConstraint(sql, fk.name);
    if (edited == sql) edited = withoutReference(sql, fk.columns, fk.refTable);
    if (edited != sql) replaceTableSql(db, owner, child, edited);
    forgetConstraint(db, owner, fk.name);
}

// Whether a query finds a row.
bool anyRow(sqlite3* db, const std::string& sql)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        std::string m = sqlite3_errmsg(db);
        sqlite3_finalize(st);
        throw OracleError::ora(904, "invalid identifier in constraint (" + m + ")");
    }
    bool found = sqlite3_step(st) == SQLITE_ROW;
    sqlite3_finalize(st);
    return found;
}

std::string notNullCheckName(const std::string& owner, const std::string& table, const std::string& column)
{
    return std::string(kNotNullCheck) + quoteSqlName(owner) + "." + quoteSqlName(table) + "." + quoteSqlName(column);
}

class ConstraintDdl {
public:
    ConstraintDdl(SandboxConnection& c, const PreparedSql& p) : c_(c), db_(c.db()), p_(p), t_(p.tokens.tokens) {}

    // ALTER TABLE [owner.]name: positions `i_` at the action.
    void readTarget()
    {
        i_ = 2;
        owner_ = c_.user();
        table_ = name();
        if (t_[i_].sym(".")) {
            ++i_;
            owner_ = table_;
            table_ = name();
        }
        tableAt_ = i_ - 1;
        try {
            tableSql(db_, owner_, table_);
        } catch (const OracleError&) {
            failAt(tableAt_, 942, "table or view does not exist");
        }
    }

    // Column items of ADD as statements of their own, each with its name, type and DEFAULT: its
    // inline constraints are added after it, as out-of-line ones (SQLite adds no key column).
    std::vector<std::string> columnAdds()
    {
        std::vector<std::string> adds;
        if (!t_[i_].is("ADD")) return adds;
        for (auto [b, e] : addItems()) {
            size_t k = b;
            if (parseConstraint(p_.text, t_, k, "")) continue;
            if (!isName(t_[b])) failAt(b, 904, "invalid identifier");
            if (hasColumn(table_, t_[b].text)) failAt(b, 1430, "column being added already exists in table");
            std::string text = columnText(b, e);
            addedColumns_.push_back(t_[b].text);
            adds.push_back("ALTER TABLE " + quoteSqlName(owner_) + "." + quoteSqlName(table_) + " ADD " + text);
        }
        return adds;
    }

    // Takes the first `count` added columns out again after the statement failed: Oracle adds
    // all or nothing.
    void dropAddedColumns(size_t count)
    {
        for (const std::string& col : std::vector<std::string>(addedColumns_.begin(), addedColumns_.begin() + static_cast<long>(count))) {
            std::vector<BindVariable> none;
            Cursor cursor;
            try {
                c_.execute("ALTER TABLE " + quoteSqlName(owner_) + "." + quoteSqlName(table_) + " DROP COLUMN " + quoteSqlName(col),
                           none, cursor);
            } catch (const OracleError&) {
                // kept: a trigger or view of the user's names it
            }
        }
    }

    void run()
    {
        const Token& action = t_[i_];
        if (action.is("ADD")) add();
        else if (action.is("DROP")) drop();
        else if (action.is("ENABLE") || action.is("DISABLE")) changeState(i_ + 1, action.is("ENABLE"));
        else if (action.is("MODIFY")) modify();
        else if (action.is("RENAME")) rename();
        else fail(1735, "invalid ALTER TABLE option");
    }

private:
    struct InlineConstraint {
        ConstraintDef def;
        size_t at;     // its first token
        bool notNull;  // NOT NULL: the column's own
    };

    struct DefaultFill {
        std::string column, type, expression;
        size_t at;  // its DEFAULT
    };

    [[noreturn]] void failAt(size_t i, int code, const std::string& message) const
    {
        throw OracleError::ora(code, message, charOffset(p_.text, t_[std::min(i, t_.size() - 1)].begin));
    }
    [[noreturn]] void fail(int code, const std::string& message) const { failAt(i_, code, message); }

    std::string name()
    {
        if (!isName(t_[i_])) fail(903, "invalid table name");
        return t_[i_++].text;
    }

    std::string qualifiedName(const std::string& n) const { return owner_ + "." + n; }

    // The items of the parenthesised list at `open`: [begin, end) token ranges.
    std::vector<std::pair<size_t, size_t>> items(size_t open) const
    {
        std::vector<std::pair<size_t, size_t>> out;
        size_t b = open + 1;
        int depth = 0;
        for (size_t k = open + 1; k < t_.size(); ++k) {
            if (t_[k].sym("(")) ++depth;
            else if (t_[k].sym(")") && depth-- == 0) {
                if (k > b) out.emplace_back(b, k);
                break;
            } else if (depth == 0 && t_[k].sym(",")) {
                out.emplace_back(b, k);
                b = k + 1;
            }
        }
        return out;
    }

    // ADD (item, ...) or ADD item: [begin, end) token ranges.
    std::vector<std::pair<size_t, size_t>> addItems() const
    {
        size_t i = i_ + 1;
        if (t_[i].sym("(")) return items(i);
        size_t end = i;
        while (end < t_.size() && t_[end].kind != TokenKind::End && !t_[end].sym(";")) ++end;
        return {{i, end}};
    }

    // Whether an inline constraint starts at `k`.
    bool startsInline(size_t k) const
    {
        const Token& w = t_[k];
        return w.is("CONSTRAINT") || w.is("NOT") || w.is("NULL") || w.is("CHECK") || w.is("UNIQUE") || w.is("PRIMARY") ||
               w.is("REFERENCES");
    }

    // The column item [b, e) up to its inline constraints, which are kept for add().
    std::string columnText(size_t b, size_t e)
    {
        size_t k = b + 1, defaultAt = 0;
        for (int depth = 0; k < e; ++k) {
            if (depth == 0 && startsInline(k) && !t_[k - 1].is("DEFAULT")) break;
            if (depth == 0 && t_[k].is("DEFAULT") && !t_[k - 1].is("BY")) defaultAt = k;
            depth += t_[k].sym("(") ? 1 : t_[k].sym(")") ? -1 : 0;
        }
        bool hasDefault = defaultAt != 0 && defaultAt + 1 < k;
        bool hasRows = anyRow(db_, "SELECT 1 FROM " + quoteSqlName(owner_) + "." + quoteSqlName(table_));
        std::vector<InlineConstraint> found;
        for (size_t j = k; j < e;) {
            if (t_[j].is("NULL")) { ++j; continue; }
            size_t at = j, kind = t_[j].is("CONSTRAINT") ? j + 2 : j;
            auto def = parseConstraint(p_.text, t_, j, t_[b].text);
            if (!def) failAt(j, 907, "missing right parenthesis");
            found.push_back({*def, at, t_[kind].is("NOT")});
        }
        for (const InlineConstraint& c : found)
            if (c.notNull && !hasDefault && hasRows) failAt(b, 1758, "table must be empty to add mandatory (NOT NULL) column");
        inline_.insert(inline_.end(), found.begin(), found.end());
        if (!hasDefault) return p_.text.substr(t_[b].begin, t_[k - 1].end - t_[b].begin);
        // the rows there take the default as an UPDATE would store it (SQLite fills them only
        // with a constant, and unchecked)
        std::string type = defaultAt > b + 1 ? p_.text.substr(t_[b + 1].begin, t_[defaultAt - 1].end - t_[b + 1].begin) : "";
        fills_.push_back({t_[b].text, type, p_.text.substr(t_[defaultAt + 1].begin, t_[k - 1].end - t_[defaultAt + 1].begin), defaultAt});
        return p_.text.substr(t_[b].begin, t_[defaultAt - 1].end - t_[b].begin);
    }

    void add()
    {
        for (auto [b, e] : addItems()) {
            size_t k = b;
            auto def = parseConstraint(p_.text, t_, k, "");
            if (!def) continue;  // a column: added before
            if (k < e) failAt(k, 907, "missing right parenthesis");
            addConstraint(*def, b);
        }
        for (const DefaultFill& f : fills_) fillDefault(f);
        for (InlineConstraint& c : inline_) {
            if (c.notNull) modifyNullability(db_, owner_, table_, c.def.columns[0], true, c.def.name, charOffset(p_.text, t_[c.at].begin));
            else addConstraint(c.def, c.at);
        }
    }

    // Sets the new column of every row to its default, in the form of its type, with the
    // user's triggers not firing; then the column keeps the default.
    void fillDefault(const DefaultFill& f)
    {
        std::string target = quoteSqlName(owner_) + "." + quoteSqlName(table_), col = quoteSqlName(f.column);
        std::string value = translatedCondition(f.expression, f.at + 1);
        ValueFix fix = valueFixFor(f.type, f.column);
        int triggers = 1;
        sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, -1, &triggers);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
        int rc = sqlite3_exec(db_, ("UPDATE " + target + " SET " + col + " = " + value).c_str(), nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK && !fix.set.empty())
            rc = sqlite3_exec(db_, ("UPDATE " + target + " SET " + col + " = " + fix.set).c_str(), nullptr, nullptr, nullptr);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, triggers, nullptr);
        if (rc != SQLITE_OK) {
            ErrorContext ec;
            ec.text = &p_.text;
            ec.tokens = &t_;
            ec.owner = c_.user();
            OracleError e = sqliteError(db_, rc, ec);
            throw OracleError(e.code(), e.message(), charOffset(p_.text, t_[f.at + 1].begin));
        }
        redefineColumn(db_, owner_, table_, {f.column, "", f.expression}, charOffset(p_.text, t_[f.at].begin));
    }

    void addConstraint(ConstraintDef& def, size_t at)
    {
        if (def.type == 'R') resolveReference(def, at);
        for (const std::string& col : def.columns)
            if (!hasColumn(table_, col)) failAt(at, 904, "\"" + col + "\": invalid identifier");
        if (def.type == 'P')
            for (const ConstraintDef& other : constraintsOf(db_, owner_, table_))
                if (other.type == 'P') failAt(at, 2260, "table can have only one primary key");
        if (!def.name.empty() && findConstraint(db_, owner_, def.name))
            failAt(at, 2264, "name already used by an existing constraint");
        recordConstraint(db_, owner_, table_, def);
        if (def.enabled) enable(def, at);
    }

    bool hasColumn(const std::string& table, const std::string& column) const
    {
        return anyRow(db_, "SELECT 1 FROM pragma_table_info(" + quoteSqlText(table) + ", " + quoteSqlText(owner_) +
                               ") WHERE name = " + quoteSqlText(column));
    }

    void resolveReference(ConstraintDef& def, size_t at)
    {
        try {
            tableSql(db_, owner_, def.refTable);
        } catch (const OracleError&) {
            failAt(at, 942, "table or view does not exist");
        }
        if (def.refColumns.empty()) {
            for (const ConstraintDef& k : constraintsOf(db_, owner_, def.refTable))
                if (k.type == 'P') def.refColumns = k.columns;
            if (def.refColumns.empty()) failAt(at, 2268, "referenced table does not have a primary key");
        }
        if (def.refColumns.size() != def.columns.size())
            failAt(at, 2256, "number of referencing columns must match referenced columns");
        if (uniqueKeyName(db_, owner_, def.refTable, def.refColumns).empty())
            failAt(at, 2270, "no matching unique or primary key for this column-list");
    }

    void enable(const ConstraintDef& def, size_t at)
    {
        std::string sql = tableSql(db_, owner_, table_);
        std::string target = quoteSqlName(owner_) + "." + quoteSqlName(table_);
        std::string cname = qualifiedName(def.name);
        if (def.type == 'C') {
            std::string cond = translatedCondition(def.condition, at);
            if (anyRow(db_, "SELECT 1 FROM " + target + " WHERE NOT (" + cond + ")"))
                failAt(at, 2293, "cannot validate (" + cname + ") - check constraint violated");
            sql = withTableClause(sql, "CONSTRAINT " + quoteSqlName(def.name) + " CHECK (" + cond + ")");
        } else if (def.type == 'R') {
            std::string match, notNull;
            for (size_t k = 0; k < def.columns.size(); ++k) {
                if (k) { match += " AND "; notNull += " AND "; }
                match += "p." + quoteSqlName(def.refColumns[k]) + " = c." + quoteSqlName(def.columns[k]);
                notNull += "c." + quoteSqlName(def.columns[k]) + " IS NOT NULL";
            }
            if (anyRow(db_, "SELECT 1 FROM " + target + " c WHERE " + notNull + " AND NOT EXISTS (SELECT 1 FROM " +
                                quoteSqlName(owner_) + "." + quoteSqlName(def.refTable) + " p WHERE " + match + ")"))
                failAt(at, 2298, "cannot validate (" + cname + ") - parent keys not found");
            sql = withTableClause(sql, foreignKeyClause(def));
        } else {
            enableKey(def, at, sql);
        }
        replaceTableSql(db_, owner_, table_, sql);
    }

    // A primary key or unique constraint is a unique index; a primary key also keeps NULL out.
    void enableKey(const ConstraintDef& def, size_t at, std::string& sql)
    {
        std::string target = quoteSqlName(owner_) + "." + quoteSqlName(table_);
        std::string cname = qualifiedName(def.name);
        if (def.type == 'P') {
            std::string anyNull;
            for (const std::string& col : def.columns) {
                anyNull += (anyNull.empty() ? "" : " OR ") + quoteSqlName(col) + " IS NULL";
                if (isOnNullIdentity(db_, owner_, table_, col)) continue;  // its trigger fills a NULL after the checks
                sql = withTableClause(sql, "CONSTRAINT " + quoteSqlName(notNullCheckName(owner_, table_, col)) + " CHECK (" +
                                               quoteSqlName(col) + " IS NOT NULL)");
            }
            if (anyRow(db_, "SELECT 1 FROM " + target + " WHERE " + anyNull))
                failAt(at, 1449, "column contains NULL values; cannot alter to NOT NULL");
        }
        std::string existing = uniqueKeyName(db_, owner_, table_, def.columns);
        if (!existing.empty() && existing != def.name && !findConstraint(db_, owner_, existing)) {
            setConstraintIndex(db_, owner_, def.name, existing, false);
            return;
        }
        if (anyRow(db_, "SELECT 1 FROM " + quoteSqlName(owner_) + ".sqlite_master WHERE type = 'index' AND name = " +
                            quoteSqlText(def.name))) {
            if (existing == def.name) {
                setConstraintIndex(db_, owner_, def.name, def.name, false);
                return;
            }
            failAt(at, 955, "name is already used by an existing object");
        }
        std::string create = "CREATE UNIQUE INDEX " + quoteSqlName(owner_) + "." + quoteSqlName(def.name) + " ON " +
                             quoteSqlName(table_) + " (" + columnList(def.columns) + ")";
        if (sqlite3_exec(db_, create.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            if (def.type == 'P') failAt(at, 2437, "cannot validate (" + cname + ") - primary key violated");
            failAt(at, 2299, "cannot validate (" + cname + ") - duplicate keys found");
        }
        setConstraintIndex(db_, owner_, def.name, def.name, true);
    }

    std::string translatedCondition(const std::string& condition, size_t at) const
    {
        TokenList list = tokenize(condition);
        TranslateOptions opt;
        opt.currentUser = owner_;
        opt.labelColumns = false;
        try {
            return translateSql(condition, list.tokens, 0, list.tokens.size() - 1, opt).sql;
        } catch (const TranslationError& e) {
            failAt(at, e.code, e.message);
        }
    }

    void disable(const ConstraintDef& def, size_t at)
    {
        std::string sql = tableSql(db_, owner_, table_);
        std::string edited = withoutConstraint(sql, def.name);
        if (def.type == 'P' || def.type == 'U') {
            auto [index, own] = constraintIndex(db_, owner_, def.name);
            bool ownIndex = own && !index.empty();
            if (!ownIndex && edited != sql)
                failAt(at, 3001, "unimplemented feature: a key declared in CREATE TABLE cannot be disabled in the sandbox database");
            if (ownIndex) c_.exec("DROP INDEX " + quoteSqlName(owner_) + "." + quoteSqlName(index));
            for (const std::string& col : def.columns) edited = withoutConstraint(edited, notNullCheckName(owner_, table_, col));
        } else if (edited == sql) {
            failAt(at, 3001, "unimplemented feature: a constraint without a name of its own cannot be disabled in the sandbox database");
        }
        if (edited != sql) replaceTableSql(db_, owner_, table_, edited);
    }

    // CONSTRAINT name | PRIMARY KEY | UNIQUE (cols) at `i`: the constraint's name.
    std::string constraintNameAt(size_t& i) const
    {
        if (t_[i].is("CONSTRAINT") && isName(t_[i + 1])) {
            i += 2;
            if (!findConstraint(db_, owner_, t_[i - 1].text)) failAt(i - 1, 2443, "Cannot drop constraint  - nonexistent constraint");
            return t_[i - 1].text;
        }
        std::vector<std::string> cols;
        char type = 0;
        if (t_[i].is("PRIMARY") && t_[i + 1].is("KEY")) {
            type = 'P';
            i += 2;
        } else if (t_[i].is("UNIQUE") && t_[i + 1].sym("(")) {
            type = 'U';
            for (auto [b, e] : items(i + 1)) cols.push_back(t_[b].text);
            i += 2 * cols.size() + 2;
        } else {
            failAt(i, 2250, "missing or invalid constraint name");
        }
        for (const ConstraintDef& c : constraintsOf(db_, owner_, table_))
            if (c.type == type && (type == 'P' || c.columns == cols)) return c.name;
        failAt(i, type == 'P' ? 2441 : 2442, type == 'P' ? "Cannot drop nonexistent primary key" : "Cannot drop nonexistent unique key");
    }

    void changeState(size_t i, bool enabled)
    {
        while (t_[i].is("VALIDATE") || t_[i].is("NOVALIDATE")) ++i;
        size_t at = i;
        setState(constraintNameAt(i), enabled, at);
    }

    void setState(const std::string& cname, bool enabled, size_t at)
    {
        auto def = findConstraint(db_, owner_, cname);
        if (def->enabled == enabled) return;
        if (enabled) enable(*def, at);
        else disable(*def, at);
        setConstraintState(db_, owner_, cname, enabled);
    }

    void drop()
    {
        size_t i = i_ + 1;
        size_t at = i;
        std::string cname = constraintNameAt(i);
        bool cascade = t_[i].is("CASCADE");
        auto def = findConstraint(db_, owner_, cname);
        if (def->type == 'P' || def->type == 'U') {
            for (auto& [child, fk] : referencesTo(db_, owner_, table_)) {
                if (fk.refColumns != def->columns) continue;
                if (!cascade) failAt(at, 2273, "this unique/primary key is referenced by some foreign keys");
                dropForeignKey(child, fk);
            }
        }
        if (def->enabled) disable(*def, at);
        forgetConstraint(db_, owner_, cname);
    }

    void dropForeignKey(const std::string& child, const ConstraintDef& fk) { dropChildForeignKey(db_, owner_, child, fk); }

    // MODIFY [(] column GENERATED ... AS IDENTITY (START WITH ...) [)]
    bool modifyIdentity(size_t i)
    {
        if (t_[i].sym("(")) ++i;
        if (!isName(t_[i]) || !t_[i + 1].is("GENERATED")) return false;
        std::string column = t_[i].text;
        size_t k = i + 1;
        auto spec = parseIdentity(t_, k);
        if (!spec) failAt(i + 1, 30673, "column to be modified is not an identity column");
        if (!anyRow(db_, "SELECT 1 FROM main.sbx_identity WHERE owner = " + quoteSqlText(owner_) + " AND table_name = " +
                             quoteSqlText(table_) + " AND column_name = " + quoteSqlText(column)))
            failAt(i, 30673, "column to be modified is not an identity column");
        restartIdentity(db_, owner_, table_, column, *spec);
        if (c_.context().store) {
            std::lock_guard lock(c_.context().store->sequenceMutex);
            c_.context().store->sequenceLast.erase(owner_ + "." + identitySequenceName(table_, column));
        }
        return true;
    }

    void modify()
    {
        size_t i = i_ + 1;
        if (modifyIdentity(i)) return;
        if (!(t_[i].is("CONSTRAINT") || t_[i].is("PRIMARY") || t_[i].is("UNIQUE"))) return modifyColumns(i);
        size_t at = i;
        std::string cname = constraintNameAt(i);
        while (i < t_.size() && !t_[i].is("ENABLE") && !t_[i].is("DISABLE")) ++i;
        if (i < t_.size() - 1) setState(cname, t_[i].is("ENABLE"), at);
    }

    // MODIFY col [type] [DEFAULT expr] [[CONSTRAINT name] [NOT] NULL], or a parenthesised list of them
    void modifyColumns(size_t i)
    {
        bool list = t_[i].sym("(");
        for (i += list ? 1 : 0;; ++i) {
            if (!isName(t_[i])) failAt(i, 904, "invalid identifier");
            size_t column = i++;
            ColumnRedefinition change;
            change.column = t_[column].text;
            change.type = textUntil(i, false);
            if (t_[i].is("DEFAULT") && (change.defaultValue = textUntil(++i, true))->empty()) failAt(i, 936, "missing expression");
            int offset = charOffset(p_.text, t_[column].begin);
            if (change.type.empty() && !change.defaultValue && !t_[i].is("CONSTRAINT") && !t_[i].is("NOT") && !t_[i].is("NULL"))
                failAt(i, 905, "missing keyword");
            if (!change.type.empty() || change.defaultValue) redefineColumn(db_, owner_, table_, change, offset);
            modifyNullabilityAt(i, change.column, offset);
            if (!list || !t_[i].sym(",")) break;
        }
        if (list && !t_[i].sym(")")) failAt(i, 907, "missing right parenthesis");
    }

    // The text of the tokens from `i` up to the item's end or its [CONSTRAINT name] [NOT] NULL (a
    // DEFAULT expression may begin with NULL); a type also stops at DEFAULT.
    std::string textUntil(size_t& i, bool expression)
    {
        size_t from = i;
        for (int depth = 0; i < t_.size() && t_[i].kind != TokenKind::End; ++i) {
            if (depth == 0 && (t_[i].sym(",") || t_[i].sym(")"))) break;
            if (depth == 0 && (t_[i].is("CONSTRAINT") || (t_[i].is("NOT") && t_[i + 1].is("NULL")) ||
                               (t_[i].is("NULL") && (!expression || i > from)) || (!expression && t_[i].is("DEFAULT"))))
                break;
            depth += t_[i].sym("(") ? 1 : t_[i].sym(")") ? -1 : 0;
        }
        return i == from ? std::string() : p_.text.substr(t_[from].begin, t_[i - 1].end - t_[from].begin);
    }

    void modifyNullabilityAt(size_t& i, const std::string& column, int offset)
    {
        std::string cname;
        if (t_[i].is("CONSTRAINT") && isName(t_[i + 1])) cname = t_[i + 1].text, i += 2;
        bool notNull = t_[i].is("NOT") && t_[i + 1].is("NULL");
        if (!notNull && !t_[i].is("NULL")) {
            if (!cname.empty()) failAt(i, 905, "missing keyword");
            return;
        }
        i += notNull ? 2 : 1;
        modifyNullability(db_, owner_, table_, column, notNull, cname, offset);
    }

    void rename()
    {
        size_t i = i_ + 1;
        if (!t_[i].is("CONSTRAINT")) failAt(i, 3001, "unimplemented feature: this ALTER TABLE ... RENAME is not supported by the sandbox database");
        size_t at = i;
        std::string from = constraintNameAt(i);
        if (!t_[i].is("TO") || !isName(t_[i + 1])) failAt(i, 2250, "missing or invalid constraint name");
        std::string to = t_[i + 1].text;
        if (findConstraint(db_, owner_, to)) failAt(i + 1, 2264, "name already used by an existing constraint");
        auto def = findConstraint(db_, owner_, from);
        if (def->enabled && (def->type == 'C' || def->type == 'R')) {
            // the rule keeps working under its new name
            disable(*def, at);
            ConstraintDef renamed = *def;
            renamed.name = to;
            enable(renamed, at);
        }
        renameConstraint(db_, owner_, from, to);
    }

    SandboxConnection& c_;
    std::vector<InlineConstraint> inline_;
    std::vector<DefaultFill> fills_;
    std::vector<std::string> addedColumns_;
    sqlite3* db_;
    const PreparedSql& p_;
    const std::vector<Token>& t_;
    size_t i_ = 0;
    size_t tableAt_ = 0;
    std::string owner_, table_;
};

}  // namespace

namespace {

// ALTER TABLE t ENABLE | DISABLE ALL TRIGGERS
bool alterAllTriggers(SandboxConnection& c, const PreparedSql& p)
{
    const std::vector<Token>& t = p.tokens.tokens;
    size_t i = p.kind.nameToken;
    std::string owner = c.user(), table = t[i].text;
    if (t[i + 1].sym(".")) {
        owner = table;
        table = t[i + 2].text;
        i += 2;
    }
    if (i + 3 >= t.size() || !(t[i + 1].is("ENABLE") || t[i + 1].is("DISABLE")) || !t[i + 2].is("ALL") || !t[i + 3].is("TRIGGERS"))
        return false;
    c.commitWork(false);
    c.inOwnTransaction([&] { setTableTriggersEnabled(c, owner, table, t[i + 1].is("ENABLE")); });
    return true;
}

}  // namespace

StatementResult alterTable(SandboxConnection& c, PreparedSql& p)
{
    if (alterAllTriggers(c, p)) {
        StatementResult r;
        r.functionCode = p.kind.functionCode;
        return r;
    }
    ConstraintDdl ddl(c, p);
    ddl.readTarget();
    std::vector<std::string> adds = ddl.columnAdds();
    size_t added = 0;
    try {
        for (const std::string& add : adds) {
            std::vector<BindVariable> none;
            Cursor cursor;
            c.execute(add, none, cursor);
            ++added;
        }
        c.commitWork(false);
        c.inOwnTransaction([&] { ddl.run(); });
    } catch (const OracleError&) {
        ddl.dropAddedColumns(added);
        throw;
    }
    StatementResult r;
    r.functionCode = p.kind.functionCode;
    return r;
}

namespace {

// The table a CREATE or ALTER TABLE names: owner, name and the index of the name's last token.
std::tuple<std::string, std::string, size_t> tableOf(SandboxConnection& c, const PreparedSql& p)
{
    const std::vector<Token>& t = p.tokens.tokens;
    size_t i = p.kind.nameToken;
    if (t[i + 1].sym(".")) return {t[i].text, t[i + 2].text, i + 2};
    return {c.user(), t[i].text, i};
}

bool isAlterTable(const PreparedSql& p) { return p.tokens.tokens[0].is("ALTER") && p.kind.objectType == "TABLE"; }

void recordCreatedTable(SandboxConnection& c, const PreparedSql& p)
{
    const std::vector<Token>& t = p.tokens.tokens;
    auto [owner, table, i] = tableOf(c, p);
    if (!t[i + 1].sym("(")) return refreshTypeTriggers(c.db(), owner, table);
    size_t close = i + 1;
    for (int depth = 0; close < t.size(); ++close) {
        if (t[close].sym("(")) ++depth;
        else if (t[close].sym(")") && --depth == 0) break;
    }
    createIdentities(c.db(), owner, table, t, i + 1, close);
    refreshTypeTriggers(c.db(), owner, table);
    std::string sql = tableSql(c.db(), owner, table);
    for (ConstraintDef& def : constraintsOfCreate(p.text, t, i + 1, close)) {
        if (def.type == 'R' && def.refColumns.empty())
            for (const ConstraintDef& k : constraintsOf(c.db(), owner, def.refTable))
                if (k.type == 'P') def.refColumns = k.columns;
        if (def.type == 'R' && def.refTable == table && def.refColumns.empty())
            for (const ConstraintDef& k : constraintsOfCreate(p.text, t, i + 1, close))
                if (k.type == 'P') def.refColumns = k.columns;
        recordConstraint(c.db(), owner, table, def);
        if (def.type == 'P' || def.type == 'U') setConstraintIndex(c.db(), owner, def.name, def.name, false);
        if (def.type == 'R' && !def.refColumns.empty()) sql = withReferencedColumns(sql, def.refTable, columnList(def.refColumns));
        // SQLite checks a foreign key at commit when its own clause says so
        if (def.type == 'R' && def.deferral == "DEFERRED" && !def.refColumns.empty()) {
            std::string without = withoutConstraint(sql, def.name);
            if (without == sql) without = withoutReference(sql, def.columns, def.refTable);
            sql = withTableClause(without, foreignKeyClause(def));
        }
        // SQLite lets NULL into a primary key that is not an INTEGER one
        if (def.type == 'P')
            for (const std::string& col : def.columns)
                sql = withTableClause(sql, "CONSTRAINT " + quoteSqlName(notNullCheckName(owner, table, col)) + " CHECK (" +
                                               quoteSqlName(col) + " IS NOT NULL)");
    }
    if (sql != tableSql(c.db(), owner, table)) replaceTableSql(c.db(), owner, table, sql);
}

}  // namespace

// SQLite refuses to rename a table or column while any view of the schema is broken (Oracle
// leaves such views invalid and renames): they are dropped for the rename and made again after.
void setBrokenViewsAside(SandboxConnection& c, const std::string& owner)
{
    c.exec("CREATE TEMP TABLE IF NOT EXISTS sbx_views_aside(sql TEXT)");
    sqlite3_stmt* st = nullptr;
    std::vector<std::pair<std::string, std::string>> broken;
    std::string q = "SELECT name, sql FROM " + quoteSqlName(owner) + ".sqlite_master WHERE type = 'view'";
    if (sqlite3_prepare_v2(c.db(), q.c_str(), -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::string name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            std::string probe = "SELECT * FROM " + quoteSqlName(owner) + "." + quoteSqlName(name);
            sqlite3_stmt* view = nullptr;
            if (sqlite3_prepare_v2(c.db(), probe.c_str(), -1, &view, nullptr) != SQLITE_OK)
                broken.emplace_back(name, reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
            sqlite3_finalize(view);
        }
    }
    sqlite3_finalize(st);
    for (auto& [name, sql] : broken) {
        c.exec("INSERT INTO temp.sbx_views_aside VALUES (" + quoteSqlText(sql) + ")");
        c.exec("DROP VIEW " + quoteSqlName(owner) + "." + quoteSqlName(name));
    }
}

void restoreViewsAside(SandboxConnection& c, const std::string& owner)
{
    std::vector<std::string> views;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(c.db(), "SELECT sql FROM temp.sbx_views_aside", -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW) views.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    if (views.empty()) return;
    c.exec("DELETE FROM temp.sbx_views_aside");
    for (std::string sql : views) {
        // "CREATE VIEW name" as SQLite keeps it: made again in the owner's schema
        size_t at = upperAscii(sql).find("VIEW ") + 5;
        c.exec(sql.substr(0, at) + quoteSqlName(owner) + "." + sql.substr(at));
    }
}

// DROP TABLE: foreign keys of other tables that reference it go with CASCADE CONSTRAINTS, and
// stop the drop without it.
void dropReferences(SandboxConnection& c, const PreparedSql& p)
{
    const std::vector<Token>& t = p.tokens.tokens;
    auto [owner, table, i] = tableOf(c, p);
    bool cascade = false;
    for (size_t k = i + 1; k + 1 < t.size(); ++k)
        if (t[k].is("CASCADE")) cascade = true;
    for (auto& [child, fk] : referencesTo(c.db(), owner, table)) {
        if (child == table) continue;
        if (!cascade)
            throw OracleError::ora(2449, "unique/primary keys in table referenced by foreign keys",
                                   charOffset(p.text, t[i].begin));
        dropChildForeignKey(c.db(), owner, child, fk);
    }
}

// The row hooks of the user's triggers name every column, so SQLite could drop none: they go
// and afterTableDdl makes them again.
void dropTriggerHooks(SandboxConnection& c, const std::string& owner, const std::string& table)
{
    std::vector<std::string> hooks;
    std::string q = "SELECT name FROM " + quoteSqlName(owner) + ".sqlite_master WHERE type = 'trigger' AND tbl_name = " +
                    quoteSqlText(table) + " AND (name LIKE 'sbx$trg$%' OR name LIKE 'sbx$rows$%')";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(c.db(), q.c_str(), -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW) hooks.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    for (const std::string& h : hooks) c.exec("DROP TRIGGER " + quoteSqlName(owner) + "." + quoteSqlName(h));
}

void beforeTableDdl(SandboxConnection& c, const PreparedSql& p)
{
    const std::vector<Token>& t = p.tokens.tokens;
    if (t[0].is("DROP") && p.kind.objectType == "TABLE") dropReferences(c, p);
    if (!isAlterTable(p)) return;
    auto [owner, table, i] = tableOf(c, p);
    dropTypeTriggers(c.db(), owner, table);  // a column they name could not be dropped
    bool rename = false, drop = false;
    for (size_t k = i + 1; k < t.size(); ++k) {
        if (t[k].is("RENAME")) rename = true;
        if (t[k].is("DROP")) drop = true;
    }
    if (drop) dropTriggerHooks(c, owner, table);
    if (rename) setBrokenViewsAside(c, owner);
}

// CREATE VIEW: the view must read what it names (ORA-00942, ORA-00904) unless made with FORCE.
void checkCreatedView(SandboxConnection& c, const PreparedSql& p)
{
    const std::vector<Token>& t = p.tokens.tokens;
    for (size_t k = 1; k < p.kind.nameToken; ++k)
        if (t[k].is("FORCE")) return;
    auto [owner, view, i] = tableOf(c, p);
    std::string q = "SELECT * FROM " + quoteSqlName(owner) + "." + quoteSqlName(view);
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(c.db(), q.c_str(), -1, &st, nullptr);
    sqlite3_finalize(st);
    if (rc == SQLITE_OK) return;
    std::string msg = sqlite3_errmsg(c.db());
    size_t colon = msg.find(": ");
    std::string name = colon == std::string::npos ? std::string() : upperAscii(msg.substr(colon + 2));
    if (name.find('.') != std::string::npos) name = name.substr(name.rfind('.') + 1);
    int at = 0;
    for (const Token& tok : t)
        if (tok.begin > t[i].end && (tok.kind == TokenKind::Word || tok.kind == TokenKind::QuotedName) && upperAscii(tok.text) == name) {
            at = charOffset(p.text, tok.begin);
            break;
        }
    if (msg.rfind("no such table", 0) == 0) throw OracleError::ora(942, "table or view does not exist", at);
    if (msg.rfind("no such column", 0) == 0) throw OracleError::ora(904, "\"" + name + "\": invalid identifier", at);
    throw OracleError::ora(4063, "view \"" + owner + "." + view + "\" has errors", at);
}

void afterTableDdl(SandboxConnection& c, const PreparedSql& p)
{
    const std::vector<Token>& t = p.tokens.tokens;
    if (t[0].is("CREATE") && p.kind.objectType == "TABLE") {
        typeCreatedTableColumns(c, p);
        recordCreatedTable(c, p);
        recordTemporaryTable(c, p);
    }
    if (t[0].is("CREATE") && p.kind.objectType == "VIEW") checkCreatedView(c, p);
    if (!isAlterTable(p)) return;
    auto [owner, table, i] = tableOf(c, p);
    if (t[i + 1].is("RENAME") && t[i + 2].is("TO") && t.size() > i + 3) {
        std::string renamed = t[i + 3].text;
        c.exec("UPDATE main.sbx_constraints SET table_name = " + quoteSqlText(renamed) + " WHERE owner = " +
               quoteSqlText(owner) + " AND table_name = " + quoteSqlText(table));
        c.exec("UPDATE main.sbx_cons_columns SET table_name = " + quoteSqlText(renamed) + " WHERE owner = " +
               quoteSqlText(owner) + " AND table_name = " + quoteSqlText(table));
        c.exec("UPDATE main.sbx_constraints SET r_table = " + quoteSqlText(renamed) + " WHERE owner = " +
               quoteSqlText(owner) + " AND r_table = " + quoteSqlText(table));
        table = renamed;
    }
    restoreViewsAside(c, owner);
    refreshTypeTriggers(c.db(), owner, table);
    c.exec("UPDATE main.sbx_triggers SET table_name = " + quoteSqlText(table) + " WHERE table_owner = " + quoteSqlText(owner) +
           " AND table_name = " + quoteSqlText(std::get<1>(tableOf(c, p))));
    refreshTriggerHooks(c, owner, table);  // the row hooks pass every column
}

void forgetDroppedTable(SandboxConnection& c, const std::string& owner, const std::string& table)
{
    forgetTableConstraints(c.db(), owner, table);
    dropIdentities(c.db(), owner, table);
    forgetTemporaryTable(c.db(), owner, table);
    c.markNamesChanged();
}

}  // namespace tvx::oracle::sandbox
