// Queries of the sandbox: running one, describing its columns, fetching its rows as an Oracle
// client shows them, closing the cursor.
#include "oracle/drivers/sandbox/sandbox_connection.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cstring>

#include "oracle/drivers/sandbox/catalog/catalog.h"
#include "oracle/drivers/sandbox/functions/interval_values.h"
#include "oracle/drivers/sandbox/functions/oracle_format.h"
#include "oracle/drivers/sandbox/functions/time_zones.h"
#include "oracle/drivers/sandbox/sandbox_errors.h"
#include "oracle/drivers/sandbox/store/sandbox_lob.h"
#include "oracle/drivers/sandbox/functions/sql_functions.h"
#include "oracle/drivers/sandbox/plsql/composite_values.h"

namespace tvx::oracle::sandbox {

namespace {

const std::vector<bool>& p_textColumns(const Cursor& c)
{
    static const std::vector<bool> none;
    return c.owner ? c.owner->translation.textColumns : none;
}

enum ColumnFlag : unsigned char { cfDate = 1, cfMaybeDate = 2, cfClob = 4, cfBlob = 8, cfTimestamp = 16 };
// A TIMESTAMP column's fractional precision, plus one, in the bits from here (0: not known).
constexpr int kPrecisionShift = 5;
// An INTERVAL column: shown with its leading precision (in the bits from kLeadingShift) and its
// fractional seconds (in the precision bits above).
constexpr uint16_t cfInterval = 1u << 9;
constexpr int kLeadingShift = 10;

}  // namespace

StatementResult SandboxConnection::runQuery(PreparedSql& p, std::shared_ptr<PreparedSql> owner, std::vector<BindVariable>& binds,
                                            Cursor& cursor)
{
    if (p.translation.dynamicTables) refreshDynamicTables(db_, p.translation.dynamicTables, ctx_, sandboxBanner());
    if (p.translation.dynamicTables & dynXplan) refreshXplan(p.translation);
    sqlite3_stmt* st = p.stmt;
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    bindParameters(st, binds, p);
    p.inUse = true;
    cursor.stmt = st;
    cursor.owner = std::move(owner);
    ctx_.interruptible = true;
    int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) cursor.pendingRow = true;
    else if (rc == SQLITE_DONE) cursor.done = true;
    else {
        OracleError e = errorFor(rc, p);
        closeCursor(cursor);
        throw e;
    }
    describeColumns(cursor);
    if (rc == SQLITE_ROW) stats_->value[stConsistentGets]++;
    bool lobColumns = false;
    for (const std::string& t : cursor.lobTable) lobColumns |= !t.empty();
    if (lobColumns) addRowid(p, binds, cursor);
    StatementResult r;
    r.functionCode = 4;
    r.isQuery = true;
    r.columns = cursor.columns;
    return r;
}

// A query of LOB columns from one table also selects the rowid, so that writing a LOB changes
// its row. Queries that cannot carry it keep read-only LOBs.
void SandboxConnection::addRowid(PreparedSql& p, std::vector<BindVariable>& binds, Cursor& cursor)
{
    const std::vector<Token>& t = p.tokens.tokens;
    int depth = 0;
    size_t from = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].sym("(")) ++depth;
        else if (t[i].sym(")")) --depth;
        else if (depth == 0) {
            if (t[i].is("UNION") || t[i].is("INTERSECT") || t[i].is("MINUS") || t[i].is("EXCEPT") || t[i].is("GROUP") ||
                t[i].is("DISTINCT") || t[i].is("UNIQUE"))
                return;
            if (t[i].is("FROM") && from == 0) from = i;
            else if (from && (t[i].sym(",") || t[i].is("JOIN"))) return;
        }
    }
    if (from == 0) return;
    size_t out = std::string::npos;
    for (const OffsetMark& m : p.translation.marks)
        if (m.in == t[from].begin) { out = m.out; break; }
    if (out == std::string::npos) return;
    std::string sql = p.translation.sql.substr(0, out) + ", _ROWID_ " + p.translation.sql.substr(out);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return;
    }
    try {
        bindParameters(st, binds, p);
    } catch (const OracleError&) {
        sqlite3_finalize(st);
        return;
    }
    int rc = sqlite3_step(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        sqlite3_finalize(st);
        return;
    }
    sqlite3_reset(cursor.stmt);
    cursor.stmt = st;
    cursor.pendingRow = rc == SQLITE_ROW;
    cursor.done = rc == SQLITE_DONE;
    std::vector<ColumnInfo> columns = cursor.columns;
    std::vector<uint16_t> flags = cursor.columnFlags;
    describeColumns(cursor);
    cursor.columns = std::move(columns);
    flags.push_back(0);
    cursor.columnFlags = std::move(flags);
    cursor.lobTable.resize(cursor.columns.size());
    cursor.lobColumn.resize(cursor.columns.size());
    cursor.rowidColumn = static_cast<int>(cursor.columns.size());
}

namespace {

// A column whose first row holds an object or a collection: headed NAME(ATTR, ...) as the
// console heads it, as wide as that row's value shows or the heading, whichever is wider.
bool describeComposite(sqlite3_stmt* st, int i, bool pendingRow, const std::string& dateFormat, ColumnInfo& ci)
{
    if (!pendingRow || sqlite3_column_type(st, i) != SQLITE_BLOB) return false;
    std::string_view b(static_cast<const char*>(sqlite3_column_blob(st, i)), static_cast<size_t>(sqlite3_column_bytes(st, i)));
    if (!plsql::isCompositeBlob(b)) return false;
    plsql::PlValue v = plsql::decodeComposite(b);
    ci.name = plsql::compositeHeading(v, ci.name);
    ci.kind = DataKind::String;
    ci.oracleType = 108;
    ci.size = 4000;
    std::string shown = plsql::compositeText(v, dateFormat);
    ci.displayWidth = std::max(charOffset(shown, shown.size()), charOffset(ci.name, ci.name.size()));
    return true;
}

}  // namespace

// An expression's text has no declared size; the first row's value says nothing of the next
// rows', so its size is the most a VARCHAR2 holds, as a server reports for such a column.
constexpr int kUntypedTextSize = 4000;

void SandboxConnection::describeColumns(Cursor& c)
{
    int n = sqlite3_column_count(c.stmt);
    c.columns.clear();
    c.columnFlags.assign(static_cast<size_t>(n), 0);
    c.lobTable.assign(static_cast<size_t>(n), "");
    c.lobColumn.assign(static_cast<size_t>(n), "");
    for (int i = 0; i < n; ++i) {
        ColumnInfo ci;
        const char* name = sqlite3_column_name(c.stmt, i);
        ci.name = name ? name : "";
        const char* decl = sqlite3_column_decltype(c.stmt, i);
        std::string d = decl ? upperAscii(decl) : "";
        size_t paren = d.find('(');
        std::string base = d.substr(0, paren);
        while (!base.empty() && base.back() == ' ') base.pop_back();
        int a = paren == std::string::npos ? 0 : std::atoi(d.c_str() + paren + 1);
        int b = d.find(',') == std::string::npos ? 0 : std::atoi(d.c_str() + d.find(',') + 1);
        uint16_t& flags = c.columnFlags[static_cast<size_t>(i)];
        if (describeComposite(c.stmt, i, c.pendingRow, ctx_.nlsDateFormat, ci)) {
            c.columns.push_back(std::move(ci));
            continue;
        }
        bool surelyText = static_cast<size_t>(i) < p_textColumns(c).size() && p_textColumns(c)[static_cast<size_t>(i)];
        if (base.empty() && surelyText) {
            ci.kind = DataKind::String;
            ci.oracleType = 1;
            ci.displayWidth = 30;
            ci.size = kUntypedTextSize;
        } else if (base.empty()) {
            int type = c.pendingRow ? sqlite3_column_type(c.stmt, i) : SQLITE_NULL;
            if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
                ci.kind = DataKind::Number;
                ci.oracleType = 2;
                ci.displayWidth = 10;
                ci.size = 22;
            } else {
                const unsigned char* t = type == SQLITE_TEXT ? sqlite3_column_text(c.stmt, i) : nullptr;
                std::string_view tv = t ? std::string_view(reinterpret_cast<const char*>(t)) : std::string_view();
                flags |= cfMaybeDate;
                if (looksLikeIsoDate(tv)) {
                    ci.kind = DataKind::Date;
                    ci.oracleType = 12;
                    ci.displayWidth = 9;
                } else {
                    ci.kind = DataKind::String;
                    ci.oracleType = 1;
                    int len = charOffset(tv, tv.size());
                    ci.displayWidth = std::max(1, std::min(len, 4000));
                    ci.size = kUntypedTextSize;
                }
            }
        } else if (base == "CLOB" || base == "NCLOB" || base == "BLOB") {
            bool blob = base == "BLOB";
            ci.kind = blob ? DataKind::Blob : DataKind::Clob;
            ci.oracleType = blob ? 113 : 112;
            ci.displayWidth = 10;
            ci.size = 4000;
            flags |= blob ? cfBlob : cfClob;
            const char* dbn = sqlite3_column_database_name(c.stmt, i);
            const char* tbl = sqlite3_column_table_name(c.stmt, i);
            const char* col = sqlite3_column_origin_name(c.stmt, i);
            if (dbn && tbl && col) {
                c.lobTable[static_cast<size_t>(i)] = std::string("\"") + dbn + "\".\"" + tbl + "\"";
                c.lobColumn[static_cast<size_t>(i)] = std::string("\"") + col + "\"";
            }
        } else if (base == "DATE") {
            ci.kind = DataKind::Date;
            ci.oracleType = 12;
            ci.displayWidth = 9;
            ci.size = 7;
            flags |= cfDate;
        } else if (base.rfind("TIMESTAMP", 0) == 0) {
            ci.kind = DataKind::Date;
            ci.oracleType = 187;
            ci.displayWidth = 28;
            ci.size = 11;
            flags |= cfDate | cfTimestamp;
            int precision = paren == std::string::npos ? 6 : std::min(a, 9);
            flags |= static_cast<uint16_t>((precision + 1) << kPrecisionShift);
        } else if (base == kYearToMonthType || base == kDayToSecondType) {
            bool yearMonth = base == kYearToMonthType;
            ci.kind = DataKind::String;
            ci.oracleType = yearMonth ? 182 : 183;
            ci.size = yearMonth ? 5 : 11;
            ci.displayWidth = yearMonth ? a + 4 : a + 11 + (b > 0 ? b + 1 : 0);
            flags |= static_cast<uint16_t>(cfInterval | (std::min(a, 9) << kLeadingShift) | (std::min(b, 9) << kPrecisionShift));
        } else if (base == "NUMBER" || base == "INTEGER" || base == "INT" || base == "NUMERIC" || base == "FLOAT" ||
                   base == "DECIMAL" || base == "REAL" || base == "SMALLINT" || base == "DOUBLE") {
            ci.kind = DataKind::Number;
            ci.oracleType = 2;
            ci.precision = a;
            ci.scale = b;
            ci.size = 22;
            ci.displayWidth = a > 0 ? std::max(a, 1) : 10;
        } else if (base == "RAW" || base == "LONG RAW") {
            ci.kind = DataKind::Raw;
            ci.oracleType = 23;
            ci.size = a;
            ci.displayWidth = a > 0 ? a * 2 : 10;
        } else {
            ci.kind = DataKind::String;
            ci.oracleType = base.find("CHAR") != std::string::npos && base.find("VAR") == std::string::npos ? 96 : 1;
            ci.size = a > 0 ? a : 4000;
            ci.displayWidth = ci.size;
            // a column of an object type is headed by its attributes, whatever its first row holds
            bool builtIn = paren != std::string::npos || base.find("CHAR") != std::string::npos || base == "LONG" ||
                           base.find("ROWID") != std::string::npos;
            if (!builtIn) {
                std::string heading = plsql::objectColumnHeading(plsqlEngine(), base, ci.name);
                if (!heading.empty()) ci.name = heading;
            }
        }
        c.columns.push_back(std::move(ci));
    }
}

namespace {

// A stored interval as its column's precisions show it.
std::string intervalText(std::string_view stored, uint16_t flags)
{
    if (auto v = parseInterval(stored)) {
        try {
            return formatInterval(*v, (flags >> kLeadingShift) & 15, (flags >> kPrecisionShift) & 15);
        } catch (const FormatError&) {
        }
    }
    return std::string(stored);
}

// A TIMESTAMP WITH TIME ZONE in the session's NLS_TIMESTAMP_TZ_FORMAT, with the digits of
// fraction of its column's precision, else those it was stored with.
std::string zonedTimeText(const SessionContext& ctx, const ZonedTime& z, std::string_view stored, int precision)
{
    size_t digits = precision >= 0 ? static_cast<size_t>(precision) : stored.find(' ', 20) - 20;
    try {
        return formatDate(z.local, withZoneElements(timestampFormatFor(timestampTzFormat(ctx), static_cast<int>(digits)), z));
    } catch (const FormatError&) {
        return std::string(stored);
    }
}

}  // namespace

std::string SandboxConnection::valueText(sqlite3_stmt* st, int i, uint16_t flags)
{
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_NULL: return {};
    case SQLITE_INTEGER: return std::to_string(sqlite3_column_int64(st, i));
    case SQLITE_FLOAT: return formatNumber(sqlite3_column_double(st, i));
    case SQLITE_BLOB: {
        std::string_view b(static_cast<const char*>(sqlite3_column_blob(st, i)), static_cast<size_t>(sqlite3_column_bytes(st, i)));
        if (plsql::isCompositeBlob(b)) return plsql::compositeText(plsql::decodeComposite(b), ctx_.nlsDateFormat);
        return "(BLOB)";
    }
    default: {
        const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
        std::string_view v(t, static_cast<size_t>(sqlite3_column_bytes(st, i)));
        if (flags & cfInterval) return intervalText(v, flags);
        if ((flags & (cfDate | cfMaybeDate)) && v.size() > 27)
            if (auto z = parseZoned(v)) return zonedTimeText(ctx_, *z, v, (flags & cfTimestamp) ? (flags >> kPrecisionShift) - 1 : -1);
        if ((flags & (cfDate | cfMaybeDate)) && v.size() >= 19 && v.size() <= 29 && v[4] == '-') {
            const std::string* shownAs = &ctx_.nlsDateFormat;
            std::string forPrecision;
            // a computed value with a fraction is a timestamp too (TO_TIMESTAMP, SYSTIMESTAMP)
            if (v.size() > 19 && (flags & (cfTimestamp | cfMaybeDate))) {
                int precision = (flags >> kPrecisionShift) - 1;
                forPrecision = timestampFormatFor(ctx_.nlsTimestampFormat, precision < 0 ? 6 : precision);
                shownAs = &forPrecision;
            }
            const std::string& format = *shownAs;
            // Rows of one result often share their dates: the last conversion is reused.
            if (v == lastDate_.stored && format == lastDate_.format)
                return lastDate_.shown;
            if (auto d = parseIsoDate(v)) {
                try {
                    lastDate_ = {std::string(v), format, formatDate(*d, format)};
                    return lastDate_.shown;
                } catch (const FormatError&) {
                }
            }
        }
        return std::string(v);
    }
    }
}

size_t SandboxConnection::fetch(Cursor& c, RowStore& rows, size_t maxRows)
{
    if (!c.stmt || (c.done && !c.pendingRow)) return 0;
    stats_->value[stRoundTrips]++;
    sqlite3_stmt* st = c.stmt;
    const int n = static_cast<int>(c.columns.size());
    const int visible = c.rowidColumn >= 0 ? c.rowidColumn : n;
    size_t count = 0;
    long long bytes = 0;
    char buf[32];
    ctx_.interruptible = true;
    while (count < maxRows) {
        if (!c.pendingRow) {
            int rc = sqlite3_step(st);
            if (rc == SQLITE_DONE) {
                c.done = true;
                break;
            }
            if (rc != SQLITE_ROW) {
                OracleError e = errorFor(rc, *c.owner);
                c.done = true;
                sqlite3_reset(st);
                ctx_.cancelRequested.store(false);
                throw e;
            }
            stats_->value[stConsistentGets]++;
        }
        c.pendingRow = false;
        rows.beginRow();
        for (int i = 0; i < visible; ++i) {
            uint16_t flags = c.columnFlags[static_cast<size_t>(i)];
            if (flags & (cfClob | cfBlob)) {
                int type = sqlite3_column_type(st, i);
                if (type == SQLITE_NULL) {
                    rows.addNull();
                    continue;
                }
                std::string content(reinterpret_cast<const char*>(type == SQLITE_BLOB ? sqlite3_column_blob(st, i)
                                                                                        : sqlite3_column_text(st, i)),
                                    static_cast<size_t>(sqlite3_column_bytes(st, i)));
                LobTarget target;
                if (c.rowidColumn >= 0 && !c.lobTable[static_cast<size_t>(i)].empty()) {
                    target.db = db_;
                    target.table = c.lobTable[static_cast<size_t>(i)];
                    target.column = c.lobColumn[static_cast<size_t>(i)];
                    target.rowid = sqlite3_column_int64(st, c.rowidColumn);
                    target.beforeWrite = [this] { beginIfNeeded(); };
                }
                bool blob = flags & cfBlob;
                auto lob = makeColumnLob(blob ? LobKind::Blob : LobKind::Clob, content, target);
                bytes += static_cast<long long>(content.size());
                rows.addLob(std::move(lob), blob ? std::string_view("(BLOB)") : std::string_view(content));
                continue;
            }
            // one call into the statement per cell: the value's own accessors are far cheaper
            sqlite3_value* value = sqlite3_column_value(st, i);
            switch (sqlite3_value_type(value)) {
            case SQLITE_NULL: rows.addNull(); break;
            case SQLITE_INTEGER: {
                auto res = std::to_chars(buf, buf + sizeof buf, sqlite3_value_int64(value));
                rows.addText(std::string_view(buf, static_cast<size_t>(res.ptr - buf)));
                bytes += res.ptr - buf;
                break;
            }
            case SQLITE_FLOAT: {
                std::string s = formatNumber(sqlite3_value_double(value));
                rows.addText(s);
                bytes += static_cast<long long>(s.size());
                break;
            }
            case SQLITE_TEXT: {
                const char* t = reinterpret_cast<const char*>(sqlite3_value_text(value));
                size_t len = static_cast<size_t>(sqlite3_value_bytes(value));
                // a date, a timestamp, one with its time zone (longer), or an interval
                if (((flags & (cfDate | cfMaybeDate)) && len >= 19 && t[4] == '-') || (flags & cfInterval)) {
                    std::string s = valueText(st, i, flags);
                    rows.addText(s);
                    bytes += static_cast<long long>(s.size());
                } else {
                    rows.addText(std::string_view(t, len));
                    bytes += static_cast<long long>(len);
                }
                break;
            }
            default: {
                std::string s = valueText(st, i, flags);
                rows.addText(s);
                bytes += static_cast<long long>(s.size());
                break;
            }
            }
        }
        ++count;
    }
    stats_->value[stBytesSent] += bytes;
    if (c.done) {
        stats_->value[stSortsMemory] += sqlite3_stmt_status(st, SQLITE_STMTSTATUS_SORT, 1);
        stats_->value[stConsistentGets] += sqlite3_stmt_status(st, SQLITE_STMTSTATUS_FULLSCAN_STEP, 1);
        sqlite3_reset(st);
    }
    return count;
}

void SandboxConnection::closeCursor(Cursor& c)
{
    if (c.stmt) {
        if (!c.done) {
            stats_->value[stSortsMemory] += sqlite3_stmt_status(c.stmt, SQLITE_STMTSTATUS_SORT, 1);
            stats_->value[stConsistentGets] += sqlite3_stmt_status(c.stmt, SQLITE_STMTSTATUS_FULLSCAN_STEP, 1);
        }
        sqlite3_reset(c.stmt);
        if (c.owner && c.owner->stmt != c.stmt) sqlite3_finalize(c.stmt);  // a rowid variant of the query
    }
    if (c.owner) c.owner->inUse = false;
    c = Cursor{};
}

}  // namespace tvx::oracle::sandbox
