// LOBs read and written through their locators: a CLOB fetched from a row keeps where it lives,
// so DBMS_LOB's writes change the row (once SELECT ... FOR UPDATE has locked it), and SQL gets
// DBMS_LOB's read functions (GETLENGTH, SUBSTR, INSTR, COMPARE) for its columns.
#include <sqlite3.h>

#include <cstring>

#include "oracle/drivers/sandbox/plsql.h"
#include "oracle/drivers/sandbox/plsql/runtime.h"
#include "oracle/drivers/sandbox/sandbox_errors.h"

namespace tvx::oracle::sandbox::plsql {

void Engine::writeLob(const LobRef& ref, const std::string& content)
{
    if (!ref.locked) raise(22920, "row containing the LOB value is not locked");
    c_.beginIfNeeded();
    std::string sql = "UPDATE " + ref.table + " SET " + ref.column + " = ?1 WHERE rowid = ?2";
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(c_.db(), sql.c_str(), -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text64(st, 1, content.data(), content.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        sqlite3_bind_int64(st, 2, ref.rowid);
        rc = sqlite3_step(st);
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE && rc != SQLITE_OK) throw sqliteError(c_.db(), rc, ErrorContext{});
}

}  // namespace tvx::oracle::sandbox::plsql

namespace tvx::oracle::sandbox {

namespace {

// Byte offset of the character at 1-based position `pos` of UTF-8 text s (s.size() past its end).
size_t byteOf(const std::string& s, long long pos)
{
    long long n = 1;
    for (size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
        if (n == pos) return i;
        ++n;
    }
    return s.size();
}

long long charsIn(const std::string& s, size_t bytes)
{
    long long n = 0;
    for (size_t i = 0; i < bytes && i < s.size(); ++i) n += (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
    return n;
}

std::string textArg(sqlite3_value* v)
{
    const unsigned char* p = sqlite3_value_text(v);
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(sqlite3_value_bytes(v))) : std::string();
}

long long intArg(int argc, sqlite3_value** argv, int k, long long dflt)
{
    return k < argc && sqlite3_value_type(argv[k]) != SQLITE_NULL ? sqlite3_value_int64(argv[k]) : dflt;
}

void getLength(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    std::string s = textArg(argv[0]);
    sqlite3_result_int64(ctx, charsIn(s, s.size()));
}

// SUBSTR(lob, amount = 32767, offset = 1)
void substr(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    long long amount = intArg(argc, argv, 1, 32767), offset = intArg(argc, argv, 2, 1);
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || amount < 1 || offset < 1) return sqlite3_result_null(ctx);
    std::string s = textArg(argv[0]);
    size_t from = byteOf(s, offset), to = byteOf(s, offset + amount);
    if (from >= s.size()) return sqlite3_result_null(ctx);
    sqlite3_result_text(ctx, s.data() + from, static_cast<int>(to - from), SQLITE_TRANSIENT);
}

// INSTR(lob, pattern, offset = 1, nth = 1)
void instr(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || argc < 2 || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    std::string s = textArg(argv[0]), pattern = textArg(argv[1]);
    long long offset = intArg(argc, argv, 2, 1), nth = intArg(argc, argv, 3, 1);
    if (offset < 1 || nth < 1) return sqlite3_result_null(ctx);
    size_t at = byteOf(s, offset);
    for (;;) {
        at = s.find(pattern, at);
        if (at == std::string::npos) return sqlite3_result_int64(ctx, 0);
        if (--nth == 0) return sqlite3_result_int64(ctx, charsIn(s, at) + 1);
        ++at;
    }
}

// COMPARE(lob1, lob2, amount = all, offset1 = 1, offset2 = 1): 0 when equal, -1 / 1 by order
void compare(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (argc < 2 || sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    std::string a = textArg(argv[0]), b = textArg(argv[1]);
    long long amount = intArg(argc, argv, 2, -1);
    a = a.substr(byteOf(a, intArg(argc, argv, 3, 1)));
    b = b.substr(byteOf(b, intArg(argc, argv, 4, 1)));
    if (amount >= 0) {
        a = a.substr(0, byteOf(a, amount + 1));
        b = b.substr(0, byteOf(b, amount + 1));
    }
    int c = a.compare(b);
    sqlite3_result_int(ctx, c < 0 ? -1 : c > 0);
}

}  // namespace

bool registerLobFunction(SandboxConnection& c, const std::string& name)
{
    struct Fn {
        const char* name;
        void (*call)(sqlite3_context*, int, sqlite3_value**);
    };
    static const Fn fns[] = {{"DBMS_LOB.GETLENGTH", getLength}, {"DBMS_LOB.SUBSTR", substr}, {"DBMS_LOB.INSTR", instr},
                             {"DBMS_LOB.COMPARE", compare}};
    for (const Fn& f : fns)
        if (name == f.name)
            return sqlite3_create_function_v2(c.db(), f.name, -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, f.call, nullptr,
                                              nullptr, nullptr) == SQLITE_OK;
    return false;
}

}  // namespace tvx::oracle::sandbox
