// Reading the words of the statements the sandbox runs itself, and running its own small
// statements on the catalog.
#pragma once

#include <sqlite3.h>

#include <charconv>
#include <limits>
#include <string>
#include <utility>

#include "oracle/drivers/sandbox/sandbox_connection.h"
#include "oracle/drivers/sandbox/sandbox_errors.h"

namespace tvx::oracle::sandbox {

// A cursor over the tokens of one statement with Oracle-style errors at the current token.
class Words : public TokenCursor {
public:
    explicit Words(const PreparedSql& p) : TokenCursor(p.tokens.tokens), p_(p) {}

    [[noreturn]] void fail(int code, const std::string& message) const
    {
        throw OracleError::ora(code, message, charOffset(p_.text, peek().begin));
    }
    void expect(const char* w, int code, const std::string& message)
    {
        if (!accept(w)) fail(code, message);
    }
    // An identifier, upper-cased unless quoted.
    std::string name(int code = 903, const std::string& message = "invalid table name")
    {
        const Token& t = peek();
        if (t.kind != TokenKind::Word && t.kind != TokenKind::QuotedName) fail(code, message);
        ++i_;
        return t.text;
    }
    // [owner.]name
    std::pair<std::string, std::string> qualified(const std::string& defaultOwner, int code = 903,
                                                  const std::string& message = "invalid table name")
    {
        std::string a = name(code, message);
        if (acceptSym(".")) return {a, name(code, message)};
        return {defaultOwner, a};
    }
    // A password: an identifier or a quoted name, as written.
    std::string password()
    {
        const Token& t = peek();
        if (t.kind != TokenKind::Word && t.kind != TokenKind::QuotedName && t.kind != TokenKind::Number)
            fail(988, "missing or invalid password(s)");
        ++i_;
        return t.kind == TokenKind::Word ? std::string(p_.text.substr(t.begin, t.end - t.begin)) : t.text;
    }
    long long integer()
    {
        bool negative = acceptSym("-");
        const Token& t = peek();
        if (t.kind != TokenKind::Number) fail(2017, "integer value required");
        ++i_;
        long long v = 0;
        auto [end, ec] = std::from_chars(t.text.data(), t.text.data() + t.text.size(), v);
        if (ec == std::errc::result_out_of_range) fail(1426, "numeric overflow");
        if (ec != std::errc() || end != t.text.data() + t.text.size()) fail(2017, "integer value required");
        return negative ? -v : v;
    }
    // A sequence limit: Oracle takes up to 28 digits, more than a 64-bit integer holds. Such a
    // value comes back clamped (no sequence gets that far) with the digits as written in `text`.
    long long limit(std::string& text)
    {
        size_t at = i_;
        bool negative = acceptSym("-");
        const Token& t = peek();
        long long v = 0;
        bool huge = t.kind == TokenKind::Number && t.text.size() <= 28 &&
                    t.text.find_first_not_of("0123456789") == std::string::npos &&
                    std::from_chars(t.text.data(), t.text.data() + t.text.size(), v).ec == std::errc::result_out_of_range;
        text.clear();
        if (!huge) {
            i_ = at;
            return integer();
        }
        ++i_;
        text = (negative ? "-" : "") + t.text;
        return negative ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max();
    }
    std::string string()
    {
        const Token& t = peek();
        if (t.kind != TokenKind::String) fail(1780, "string literal required");
        ++i_;
        return t.text;
    }
    void end() const
    {
        if (!atEnd()) fail(933, "SQL command not properly ended");
    }

private:
    const PreparedSql& p_;
};

struct Stmt {
    sqlite3_stmt* st = nullptr;
    Stmt(sqlite3* db, const char* sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) throw sqliteError(db, SQLITE_ERROR, ErrorContext{});
    }
    ~Stmt() { sqlite3_finalize(st); }
    Stmt& text(int i, const std::string& v)
    {
        sqlite3_bind_text(st, i, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Stmt& integer(int i, long long v)
    {
        sqlite3_bind_int64(st, i, v);
        return *this;
    }
    bool row()
    {
        int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) throw sqliteError(sqlite3_db_handle(st), rc, ErrorContext{});
        return false;
    }
    void run() { while (row()) {} }
};

inline StatementResult done(int functionCode)
{
    StatementResult r;
    r.functionCode = functionCode;
    return r;
}

inline bool userExists(sqlite3* db, const std::string& user)
{
    Stmt s(db, "SELECT 1 FROM main.sbx_users WHERE username = ?1");
    s.text(1, user);
    return s.row();
}


}  // namespace tvx::oracle::sandbox
