// The stand-in client library: statements, binds, describe, defines and array fetch.
#include <cctype>
#include <cstring>

#include "oracle/drivers/oci/oci_connection.h"
#include "oracle/drivers/oci/oci_date.h"
#include "standin_handles.h"
#include "standin_types.h"

namespace standin {
namespace {

// What OCI_ATTR_STMT_TYPE reports, from the first keyword.
ub2 statementType(const std::string& sql)
{
    static const std::pair<const char*, ub2> keywords[] = {
        {"SELECT", 1}, {"WITH", 1},   {"UPDATE", 2}, {"DELETE", 3}, {"INSERT", 4}, {"CREATE", 5}, {"DROP", 6},
        {"ALTER", 7},  {"BEGIN", 8},  {"DECLARE", 9}, {"CALL", 10}, {"MERGE", 16}};
    size_t i = 0;
    for (;;) {  // blanks, parentheses and comments before the first keyword
        i = sql.find_first_not_of(" \t\r\n(", i);
        if (i == std::string::npos) return 0;
        if (sql.compare(i, 2, "--") == 0) i = sql.find('\n', i);
        else if (sql.compare(i, 2, "/*") == 0) i = sql.find("*/", i) + 2;
        else break;
        if (i == std::string::npos || i == 1) return 0;
    }
    std::string word;
    while (i < sql.size() && std::isalpha(static_cast<unsigned char>(sql[i])))
        word += static_cast<char>(std::toupper(static_cast<unsigned char>(sql[i++])));
    for (const auto& [k, t] : keywords)
        if (word == k) return t;
    return 0;
}

std::string upperName(std::string_view placeholder)
{
    if (!placeholder.empty() && placeholder[0] == ':') placeholder.remove_prefix(1);
    std::string s(placeholder);
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The byte offset of a character offset in a UTF-8 text.
size_t byteOffset(const std::string& text, int chars)
{
    size_t i = 0;
    for (int n = 0; i < text.size() && n < chars; ++n) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    }
    return i;
}

int bindType(ub2 dty)
{
    switch (dty) {
    case kSqltInt: return otInteger;
    case kSqltFlt: return otFloat;
    case kSqltDat: return otDate;
    case kSqltClob: return otCLOB;
    case kSqltBlob: return otBLOB;
    case kSqltLng: return otLong;
    default: return otString;
    }
}

char* element(const BindH& b, size_t i) { return static_cast<char*>(b.valuep) + i * b.size; }

Value valueOf(const BindH& b)
{
    if (b.ind && b.ind[0] == kIndNull) return Value::null();
    const char* p = element(b, 0);
    switch (b.dty) {
    case kSqltInt: {
        int64_t n = 0;
        if (b.size == 8) { std::memcpy(&n, p, 8); }
        else { int32_t k; std::memcpy(&k, p, 4); n = k; }
        return Value::integer(n);
    }
    case kSqltFlt: {
        double d;
        std::memcpy(&d, p, 8);
        return Value::floating(d);
    }
    case kSqltDat: return Value::date(decodeOracleDate(reinterpret_cast<const unsigned char*>(p)));
    case kSqltStr: return Value::text(std::string(p, strnlen(p, static_cast<size_t>(b.size))));
    default: return Value::text(std::string(p, b.alen ? b.alen.get(0) : static_cast<size_t>(b.size)));
    }
}

LobH* lobOf(const BindH& b) { return *static_cast<LobH**>(b.valuep); }

void writeBack(BindH& b, const BindVariable& v)
{
    if (b.dty == kSqltClob || b.dty == kSqltBlob) {
        lobOf(b)->lob = v.lob;
        return;
    }
    if (b.ind) b.ind[0] = v.value.isNull() ? kIndNull : 0;
    if (v.value.isNull()) return;
    char* p = element(b, 0);
    switch (b.dty) {
    case kSqltInt: {
        int64_t n = v.value.asInteger();
        if (b.size == 8) std::memcpy(p, &n, 8);
        else { auto k = static_cast<int32_t>(n); std::memcpy(p, &k, 4); }
        break;
    }
    case kSqltFlt: { double d = v.value.asFloat(); std::memcpy(p, &d, 8); break; }
    case kSqltDat: encodeOracleDate(v.value.asText(), reinterpret_cast<unsigned char*>(p)); break;
    default: {
        std::string t = v.value.asText();
        size_t n = std::min<size_t>(t.size(), static_cast<size_t>(b.size));
        std::memcpy(p, t.data(), n);
        b.alen.set(0, static_cast<ub4>(n));
        if (b.rcode) b.rcode[0] = n < t.size() ? kRcodeTruncated : 0;
    }
    }
}

// Rows the stand-in answers itself, as the server answers a query on DUAL.
class LocalRows : public DriverStatement {
public:
    explicit LocalRows(std::string value) : value_(std::move(value)) {}
    StatementResult execute(const std::string&, std::vector<BindVariable>&) override { return {}; }
    size_t fetch(RowStore& rows, size_t maxRows) override
    {
        if (done_ || maxRows == 0) return 0;
        rows.beginRow();
        rows.addText(value_);
        done_ = true;
        return 1;
    }
    void close() override { done_ = true; }

private:
    std::string value_;
    bool done_ = false;
};

sword getLines(StmtH& s, DriverConnection& connection)
{
    BindH* lines = s.binds.count("LINES") ? s.binds["LINES"].get() : nullptr;
    BindH* count = s.binds.count("NUMLINES") ? s.binds["NUMLINES"].get() : nullptr;
    if (!lines || !count) return kError;
    int32_t wanted;
    std::memcpy(&wanted, count->valuep, 4);
    int32_t n = 0;
    std::string line;
    while (n < wanted && static_cast<ub4>(n) < lines->maxarr && connection.getDbmsOutputLine(line)) {
        size_t len = std::min<size_t>(line.size(), static_cast<size_t>(lines->size));
        std::memcpy(element(*lines, n), line.data(), len);
        lines->alen.set(n, static_cast<ub4>(len));
        lines->ind[n] = line.empty() ? kIndNull : 0;
        ++n;
    }
    std::memcpy(count->valuep, &n, 4);
    if (lines->curele) *lines->curele = static_cast<ub4>(n);
    return kSuccess;
}

// The statements the driver runs on its own behalf, answered from the session.
std::optional<sword> answerOwnStatement(StmtH& s, DriverConnection& connection)
{
    if (s.sql == kGetDbmsOutputSql)
        return getLines(s, connection);
    if (s.sql == kEnableDbmsOutputSql) {
        Value size = valueOf(*s.binds.at("BUFFER_SIZE"));
        connection.enableDbmsOutput(size.isNull() ? 0 : static_cast<int>(size.asInteger()));
        return kSuccess;
    }
    if (s.sql == kAuditSessionIdSql) {
        s.statement = std::make_unique<LocalRows>(connection.auditSessionId());
        ColumnInfo c;
        c.name = "TO_CHAR(USERENV('SESSIONID'))";
        c.size = 40;
        s.result.columns = {c};
        s.result.isQuery = true;
        s.result.functionCode = 3;
        s.cursorOpen = true;
        return kSuccess;
    }
    return std::nullopt;
}

sword run(StmtH& s, void* errhp, DriverConnection& connection)
{
    if (auto own = answerOwnStatement(s, connection))
        return *own;
    std::vector<BindVariable> vars;
    for (auto& [name, b] : s.binds) {
        BindVariable v;
        v.name = name;
        v.type = bindType(b->dty);
        if (v.type == otCLOB || v.type == otBLOB)
            v.lob = lobOf(*b)->lob;
        else
            v.value = valueOf(*b);
        vars.push_back(std::move(v));
    }
    s.statement = connection.newStatement();
    s.result = s.statement->execute(s.sql, vars);
    size_t i = 0;
    for (auto& [name, b] : s.binds)
        writeBack(*b, vars[i++]);
    for (ColumnInfo& c : s.result.columns)
        if (auto type = columnTypeOf(c.name)) c.oracleType = type->code;
    s.rowCount = static_cast<ub8>(s.result.rowsProcessed);
    s.cursorOpen = s.result.isQuery;
    if (s.result.warningFlags & kWarningCompilationErrors)
        return warn(errhp, OracleError::ora(24344, "success with compilation error"));
    return kSuccess;
}

// Hands a value to a dynamically defined column piece by piece, as the client does: it asks the
// callback for a buffer, fills it, and asks again while the value goes on.
bool writePieces(DefineH& d, size_t r, const RowStore& rows, size_t row, size_t column, uint64_t& handed)
{
    const bool null = rows.isNull(row, column);
    std::string_view text = null ? std::string_view() : rows.text(row, column);
    size_t at = 0;
    ub1 piece = kFirstPiece;
    do {
        void* buf = nullptr;
        ub4* alen = nullptr;
        void* ind = nullptr;
        ub2* rcode = nullptr;
        if (d.callback(d.context, &d, static_cast<ub4>(r), &buf, &alen, &piece, &ind, &rcode) != kContinue)
            return false;
        if (!alen || !ind || (!buf && !null)) return false;
        size_t n = std::min<size_t>(*alen, text.size() - at);
        if (n > 0) std::memcpy(buf, text.data() + at, n);
        *alen = static_cast<ub4>(n);
        *static_cast<sb2*>(ind) = null ? kIndNull : 0;
        if (rcode) *rcode = 0;
        at += n;
        handed += n;
        piece = kNextPiece;
    } while (at < text.size());
    return true;
}

// What one fetch call did besides the rows: a truncated value, bytes handed out in pieces.
struct FetchNotes {
    EnvH* env = nullptr;  // owns the object instances a fetch makes
    bool truncated = false;
    uint64_t pieceBytes = 0;
};

// Puts one fetched cell into row `r` of a define's arrays. False when the column cannot be
// fetched into that type.
bool writeCell(DefineH& d, size_t r, const RowStore& rows, size_t row, size_t column, ub1 form, FetchNotes& notes)
{
    if (d.dynamic) return writePieces(d, r, rows, row, column, notes.pieceBytes);
    if (isSpecialDefine(d.dty)) {
        const bool null = rows.isNull(row, column);
        return writeSpecialCell(d, r, null ? std::string_view() : rows.text(row, column), null, notes.env);
    }
    d.rcode[r] = 0;
    if (rows.isNull(row, column)) {
        d.ind[r] = kIndNull;
        d.rlen.set(r, 0);
        return true;
    }
    d.ind[r] = 0;
    if (d.dty == kSqltClob || d.dty == kSqltBlob || d.dty == kSqltBfile) {
        auto lob = rows.lob(row, column);
        if (!lob) return false;
        LobH* h = static_cast<LobH**>(d.valuep)[r];
        h->lob = std::move(lob);
        h->form = form;
        h->readCache.clear();
        h->cachedChar = 0;
        h->opened = false;
        return true;
    }
    std::string_view text = rows.text(row, column);
    size_t room = static_cast<size_t>(d.size) - (d.dty == kSqltStr ? 1 : 0);
    size_t n = std::min(room, text.size());
    char* p = static_cast<char*>(d.valuep) + r * d.size;
    if (n > 0) std::memcpy(p, text.data(), n);
    if (d.dty == kSqltStr) p[n] = 0;
    d.rlen.set(r, static_cast<ub4>(n));
    if (n < text.size()) {
        notes.truncated = true;
        d.rcode[r] = kRcodeTruncated;
        d.ind[r] = text.size() > 32767 ? -2 : static_cast<sb2>(text.size());
    }
    return true;
}

// Rows from the server into the statement's batch: it fills the whole array unless they run out.
size_t fetchFromServer(StmtH& s, size_t wanted)
{
    size_t got = 0;
    while (got < wanted && !s.exhausted) {
        size_t more = s.statement->fetch(s.batch, wanted - got);
        if (more == 0) s.exhausted = true;
        got += more;
    }
    return got;
}

// The first rows of a query travel with the reply to its execute (OCI_ATTR_PREFETCH_ROWS).
void prefetch(StmtH& s)
{
    s.prefetched.reset(s.result.columns.size());
    s.prefetchedNext = 0;
    s.exhausted = false;
    if (!s.cursorOpen || s.prefetchRows == 0) return;
    std::swap(s.batch, s.prefetched);
    s.batch.reset(s.result.columns.size());
    fetchFromServer(s, s.prefetchRows);
    std::swap(s.batch, s.prefetched);
}

// The server parses a statement it does not know yet, or again after a DDL. A query the client
// kept in its statement cache across a DDL has a select list that may no longer be the table's:
// the server refuses it until the client prepares it afresh.
std::optional<sword> parse(StmtH& s, void* errhp)
{
    const uint64_t now = schemaGeneration();
    if (s.parsed && s.parsedAt == now) return std::nullopt;
    if (s.parsed && s.fromCache && s.stmtType == 1) return fail(errhp, 1007, "variable not in select list");
    ++counters().parses;
    s.parsed = true;
    s.parsedAt = now;
    return std::nullopt;
}

bool isDdl(ub2 stmtType) { return stmtType == 5 || stmtType == 6 || stmtType == 7; }

}  // namespace
}  // namespace standin

using namespace standin;

extern "C" {

sword OCIStmtPrepare2(void* svchp, void** stmtp, void* errhp, const char* stmt, ub4 len, const char* key_, ub4 keylen,
                      ub4, ub4)
{
    auto* svc = as<SvcH>(svchp, kHtypeSvcCtx);
    if (!svc || !as<ErrorH>(errhp, kHtypeError)) return kInvalidHandle;
    std::string key = keylen ? std::string(key_, keylen) : std::string(stmt, len);
    if (svc->stmtCacheSize > 0)
        if (StmtH* cached = takeCachedStatement(svc, key)) {
            *stmtp = cached;
            return kSuccess;
        }
    auto* s = new StmtH;
    s->svc = svc;
    s->sql.assign(stmt, len);
    s->stmtType = statementType(s->sql);
    s->cacheKey = std::move(key);
    adopt(svc->env, s);
    *stmtp = s;
    return kSuccess;
}

sword OCIStmtRelease(void* stmtp, void*, const char* key, ub4 keylen, ub4 mode)
{
    auto* s = as<StmtH>(stmtp, kHtypeStmt);
    if (!s) return kInvalidHandle;
    if (keylen) s->cacheKey.assign(key, keylen);
    if ((mode & kStrlsCacheDelete) || !keepCachedStatement(s)) release(s);
    return kSuccess;
}

static sword bindByName(void* stmtp, void** bindp, const char* placeholder, sb4 len, void* valuep, sb8 size,
                        ub2 dty, void* indp, Lengths alen, ub2* rcodep, ub4 maxarr, ub4* curelep)
{
    auto* s = as<StmtH>(stmtp, kHtypeStmt);
    if (!s) return kInvalidHandle;
    auto b = std::make_unique<BindH>();
    b->name = upperName(std::string_view(placeholder, static_cast<size_t>(len)));
    b->valuep = valuep;
    b->size = size;
    b->dty = dty;
    b->ind = static_cast<sb2*>(indp);
    b->alen = alen;
    b->rcode = rcodep;
    b->maxarr = maxarr;
    b->curele = curelep;
    *bindp = b.get();
    s->binds[b->name] = std::move(b);
    return kSuccess;
}

sword OCIBindByName2(void* stmtp, void** bindp, void*, const char* placeholder, sb4 len, void* valuep, sb8 size,
                     ub2 dty, void* indp, ub4* alenp, ub2* rcodep, ub4 maxarr, ub4* curelep, ub4)
{
    return bindByName(stmtp, bindp, placeholder, len, valuep, size, dty, indp, Lengths{alenp, nullptr}, rcodep,
                      maxarr, curelep);
}

sword OCIBindByName(void* stmtp, void** bindp, void*, const char* placeholder, sb4 len, void* valuep, sb4 size,
                    ub2 dty, void* indp, ub2* alenp, ub2* rcodep, ub4 maxarr, ub4* curelep, ub4)
{
    return bindByName(stmtp, bindp, placeholder, len, valuep, size, dty, indp, Lengths{nullptr, alenp}, rcodep,
                      maxarr, curelep);
}

sword OCIStmtExecute(void* svchp, void* stmtp, void* errhp, ub4 iters, ub4, const void*, void*, ub4)
{
    auto* svc = as<SvcH>(svchp, kHtypeSvcCtx);
    auto* s = as<StmtH>(stmtp, kHtypeStmt);
    if (!svc || !s) return kInvalidHandle;
    if (!svc->connection) return fail(errhp, 1012, "not logged on");
    if (sword lost = requireConnected(svc, errhp); lost != kSuccess) return lost;
    if (iters == 0 && s->stmtType != 1) return fail(errhp, 24333, "zero iteration count");
    RoundTrip trip;
    s->cursorOpen = false;
    s->parseErrorOffset = 0;
    s->drop.reset();
    s->rowsDelivered = 0;
    if (DropRule rule; takeDropRule(s->sql, rule)) {
        if (s->stmtType != 1) return dropConnection(svc, errhp, rule.code);
        s->drop = rule;
    }
    if (auto refused = parse(*s, errhp)) return *refused;
    try {
        sword status = run(*s, errhp, *svc->connection);
        noteConnectionState(svc);
        if (isDdl(s->stmtType)) noteSchemaChange();
        prefetch(*s);
        return status;
    } catch (const OracleError& e) {
        noteConnectionState(svc);
        if (e.offset() >= 0) s->parseErrorOffset = static_cast<ub2>(byteOffset(s->sql, e.offset()));
        return fail(errhp, e);
    }
}

sword OCIParamGet(const void* hndlp, ub4 htype, void* errhp, void** parmdpp, ub4 pos)
{
    auto* s = as<StmtH>(hndlp, htype);
    if (!s) return kInvalidHandle;
    if (pos < 1 || pos > s->result.columns.size()) return fail(errhp, 24334, "no descriptor for this position");
    auto* p = new ParamH;
    p->info = s->result.columns[pos - 1];
    p->type = columnTypeOf(p->info.name);
    adopt(s->env, p);
    *parmdpp = p;
    return kSuccess;
}

static sword defineByPos(void* stmtp, void** defnp, void* errhp, ub4 pos, void* valuep, sb8 size, ub2 dty,
                         void* indp, Lengths rlen, ub2* rcodep, ub4 mode)
{
    auto* s = as<StmtH>(stmtp, kHtypeStmt);
    if (!s) return kInvalidHandle;
    if (pos < 1 || pos > s->result.columns.size()) return fail(errhp, 1007, "variable not in select list");
    auto d = std::make_unique<DefineH>();
    d->valuep = valuep;
    d->size = size;
    d->dty = dty;
    d->ind = static_cast<sb2*>(indp);
    d->rlen = rlen;
    d->rcode = rcodep;
    d->dynamic = (mode & kDynamicFetch) != 0;
    *defnp = d.get();
    s->defines[pos] = std::move(d);
    return kSuccess;
}

sword OCIDefineByPos2(void* stmtp, void** defnp, void* errhp, ub4 pos, void* valuep, sb8 size, ub2 dty, void* indp,
                      ub4* rlenp, ub2* rcodep, ub4 mode)
{
    return defineByPos(stmtp, defnp, errhp, pos, valuep, size, dty, indp, Lengths{rlenp, nullptr}, rcodep, mode);
}

sword OCIDefineByPos(void* stmtp, void** defnp, void* errhp, ub4 pos, void* valuep, sb4 size, ub2 dty, void* indp,
                     ub2* rlenp, ub2* rcodep, ub4 mode)
{
    return defineByPos(stmtp, defnp, errhp, pos, valuep, size, dty, indp, Lengths{nullptr, rlenp}, rcodep, mode);
}

sword OCIDefineDynamic(void* defnp, void*, void* octxp, DefineCallbackFn ocbfp)
{
    auto* d = static_cast<DefineH*>(defnp);
    if (!d) return kInvalidHandle;
    if (!d->dynamic) return kInvalidHandle;
    d->context = octxp;
    d->callback = ocbfp;
    return kSuccess;
}

sword OCIStmtFetch2(void* stmtp, void* errhp, ub4 nrows, ub2, sb4, ub4)
{
    auto* s = as<StmtH>(stmtp, kHtypeStmt);
    if (!s) return kInvalidHandle;
    if (sword lost = requireConnected(s->svc, errhp); lost != kSuccess) return lost;
    if (!s->cursorOpen || !s->statement) return fail(errhp, 1002, "fetch out of sequence");
    if (s->defines.empty()) return fail(errhp, 24374, "define not done before fetch or execute and fetch");
    for (auto& [pos, d] : s->defines)
        if (!defineFits(*d, s->result.columns[pos - 1]))
            return fail(errhp, 932, "inconsistent datatypes: expected - got " +
                                        std::to_string(s->result.columns[pos - 1].oracleType));
    const size_t held = s->prefetched.rowCount() - s->prefetchedNext;
    const size_t fromHeld = std::min<size_t>(held, nrows);
    RoundTrip trip(fromHeld < nrows && !s->exhausted);
    if (s->drop && s->rowsDelivered + nrows > s->drop->afterRows) {
        s->cursorOpen = false;
        s->rowsFetched = 0;
        return dropConnection(s->svc, errhp, s->drop->code);
    }
    size_t got = fromHeld;
    s->batch.reset(s->result.columns.size());
    try {
        got += fetchFromServer(*s, nrows - fromHeld);
    } catch (const OracleError& e) {
        s->cursorOpen = false;
        s->rowsFetched = 0;
        noteConnectionState(s->svc);
        return fail(errhp, e);
    }
    s->rowsDelivered += got;
    FetchNotes notes;
    notes.env = s->env;
    for (auto& [pos, d] : s->defines) {
        ub1 form = isNationalColumn(s->result.columns[pos - 1].name) ? kFormNchar : kFormImplicit;
        for (size_t r = 0; r < got; ++r) {
            const bool held = r < fromHeld;
            const RowStore& rows = held ? s->prefetched : s->batch;
            if (!writeCell(*d, r, rows, held ? s->prefetchedNext + r : r - fromHeld, pos - 1, form, notes))
                return d->dynamic ? fail(errhp, 24343, "user defined callback error")
                                  : fail(errhp, 932, "inconsistent datatypes: expected LOB got CHAR");
        }
    }
    s->prefetchedNext += fromHeld;
    s->rowsFetched = static_cast<ub4>(got);
    auto& largest = counters().largestFetchBytes;
    for (uint64_t seen = largest; notes.pieceBytes > seen && !largest.compare_exchange_weak(seen, notes.pieceBytes);) {
    }
    if (got < nrows) {
        s->cursorOpen = false;
        return kNoData;
    }
    return notes.truncated ? warn(errhp, OracleError::ora(24345, "A Truncation or null fetch error occurred")) : kSuccess;
}

}  // extern "C"
