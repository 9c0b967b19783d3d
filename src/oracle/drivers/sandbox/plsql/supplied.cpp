// The supplied packages scripts commonly call: DBMS_OUTPUT, DBMS_LOB, DBMS_STATS,
// DBMS_APPLICATION_INFO, DBMS_LOCK, DBMS_UTILITY and RAISE_APPLICATION_ERROR.
#include <cctype>
#include <chrono>
#include <thread>

#include "oracle/drivers/sandbox/plsql/supplied_args.h"

namespace tvx::oracle::sandbox::plsql {

namespace {

bool dbmsOutput(Engine& e, const std::string& proc, const NamePart& p)
{
    SandboxConnection& c = e.connection();
    if (proc == "PUT_LINE") {
        Args a(e, p, {"A"});
        c.putLine(e.pendingOutput_ + a.text(0));
        e.pendingOutput_.clear();
    } else if (proc == "PUT") {
        e.pendingOutput_ += Args(e, p, {"A"}).text(0);
    } else if (proc == "NEW_LINE") {
        c.putLine(e.pendingOutput_);
        e.pendingOutput_.clear();
    } else if (proc == "ENABLE") {
        Args a(e, p, {"BUFFER_SIZE"});
        c.enableDbmsOutput(static_cast<int>(a.integer(0, 1000000)));
    } else if (proc == "DISABLE") {
    } else if (proc == "GET_LINE") {
        Args a(e, p, {"LINE", "STATUS"});
        std::string line;
        bool got = c.getDbmsOutputLine(line);
        a.out(0, got ? PlValue::text(line) : PlValue());
        a.out(1, PlValue::integer(got ? 0 : 1));
    } else {
        return false;
    }
    return true;
}

}  // namespace

void writeLob(Engine& e, const Args& a, size_t k, const std::string& content)
{
    PlValue v = PlValue::text(content), old = a.value(k);
    if (const auto& ref = old.lob()) {
        e.writeLob(*ref, content);
        v.setLob(ref);
    }
    a.out(k, v);
}

size_t byteOf(const std::string& s, int64_t pos)
{
    int64_t n = 1;
    for (size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
        if (n == pos) return i;
        ++n;
    }
    return s.size() + static_cast<size_t>(std::max<int64_t>(0, pos - n));
}

std::string lobKindOf(Engine& e, const Args& a, size_t k)
{
    const Expr* x = a.expr(k);
    if (!x || x->kind != Expr::Kind::Name || x->parts.size() != 1 || x->parts[0].call) return {};
    Entry* en = e.lookup(x->parts[0].name);
    if (!en || en->kind != Entry::Kind::Var || !en->var.type || en->var.type->base != TypeSpec::Base::Lob) return {};
    return en->var.type->name;
}

namespace {

// s with `amount` characters from `offset` (1-based) replaced by `with`, padded by blanks when
// the offset lies past its end.
std::string overwrite(const std::string& s, int64_t offset, int64_t amount, const std::string& with, char gap = ' ')
{
    std::string out = s;
    size_t from = byteOf(out, offset);
    if (from > out.size()) out.resize(from, gap);
    size_t to = byteOf(out, offset + amount);
    out.replace(from, std::min(to, out.size()) - from, with);
    return out;
}

// A BLOB's amounts and offsets count bytes, each two hexadecimal digits of its value.
int64_t bytesScale(Engine& e, const Args& a) { return lobKindOf(e, a, 0) == "BLOB" ? 2 : 1; }

bool dbmsLob(Engine& e, const std::string& proc, const NamePart& p, PlValue& r)
{
    if (dbmsLobConvert(e, proc, p, r)) return true;
    if (proc == "CALL" || proc == "SESSION" || proc == "LOB_READONLY" || proc == "LOB_READWRITE" || proc == "LOBMAXSIZE") {
        if (proc == "LOBMAXSIZE") r = PlValue::number(18446744073709551615.0);
        else r = PlValue::integer(proc == "CALL" ? 12 : proc == "SESSION" ? 10 : proc == "LOB_READWRITE" ? 1 : 0);
        return true;
    }
    if (proc == "GETLENGTH") {
        Args a(e, p, {"LOB_LOC"});
        PlValue v = a.value(0);
        size_t size = v.isNull() ? 0 : v.asText().size();
        r = v.isNull() ? PlValue() : PlValue::integer(charOffset(v.asText(), size) / bytesScale(e, a));
    } else if (proc == "SUBSTR") {
        Args a(e, p, {"LOB_LOC", "AMOUNT", "OFFSET"});
        int64_t scale = bytesScale(e, a);
        r = e.evalSqlFunction("SUBSTR(:P1, :P2, :P3)", {a.value(0), PlValue::integer((a.integer(2, 1) - 1) * scale + 1),
                                                        PlValue::integer(a.integer(1, 32767) * scale)});
    } else if (proc == "INSTR") {
        Args a(e, p, {"LOB_LOC", "PATTERN", "OFFSET", "NTH"});
        r = e.evalSqlFunction("INSTR(:P1, :P2, :P3, :P4)", {a.value(0), a.value(1), PlValue::integer(a.integer(2, 1)), PlValue::integer(a.integer(3, 1))});
    } else if (proc == "APPEND") {
        Args a(e, p, {"DEST_LOB", "SRC_LOB"});
        writeLob(e, a, 0, a.text(0) + a.text(1));
    } else if (proc == "WRITEAPPEND") {
        Args a(e, p, {"LOB_LOC", "AMOUNT", "BUFFER"});
        std::string buf = a.text(2);
        int64_t scale = bytesScale(e, a);
        writeLob(e, a, 0, a.text(0) + buf.substr(0, byteOf(buf, a.integer(1, static_cast<int64_t>(buf.size())) * scale + 1)));
    } else if (proc == "WRITE") {
        Args a(e, p, {"LOB_LOC", "AMOUNT", "OFFSET", "BUFFER"});
        std::string buf = a.text(3);
        int64_t scale = bytesScale(e, a);
        int64_t amount = a.integer(1, static_cast<int64_t>(buf.size()) / scale) * scale;
        buf = buf.substr(0, byteOf(buf, amount + 1));
        writeLob(e, a, 0, overwrite(a.text(0), (a.integer(2, 1) - 1) * scale + 1, amount, buf, scale == 2 ? '0' : ' '));
    } else if (proc == "TRIM") {
        Args a(e, p, {"LOB_LOC", "NEWLEN"});
        std::string lob = a.text(0);
        writeLob(e, a, 0, lob.substr(0, byteOf(lob, a.integer(1, 0) * bytesScale(e, a) + 1)));
    } else if (proc == "COPY") {
        Args a(e, p, {"DEST_LOB", "SRC_LOB", "AMOUNT", "DEST_OFFSET", "SRC_OFFSET"});
        std::string src = a.text(1);
        src = src.substr(std::min(src.size(), byteOf(src, a.integer(4, 1))));
        int64_t amount = a.integer(2, 0);
        src = src.substr(0, byteOf(src, amount + 1));
        writeLob(e, a, 0, overwrite(a.text(0), a.integer(3, 1), amount, src));
    } else if (proc == "ERASE") {
        // CLOB: the characters become blanks, the length stays
        Args a(e, p, {"LOB_LOC", "AMOUNT", "OFFSET"});
        std::string lob = a.text(0);
        int64_t offset = a.integer(2, 1), amount = a.integer(1, 0);
        size_t from = std::min(byteOf(lob, offset), lob.size()), to = std::min(byteOf(lob, offset + amount), lob.size());
        int64_t erased = 0;
        for (size_t i = from; i < to; ++i) erased += (static_cast<unsigned char>(lob[i]) & 0xC0) != 0x80;
        lob.replace(from, to - from, std::string(static_cast<size_t>(erased), ' '));
        writeLob(e, a, 0, lob);
        a.out(1, PlValue::integer(erased));
    } else if (proc == "READ") {
        Args a(e, p, {"LOB_LOC", "AMOUNT", "OFFSET", "BUFFER"});
        int64_t scale = bytesScale(e, a);
        PlValue part = e.evalSqlFunction("SUBSTR(:P1, :P2, :P3)", {a.value(0), PlValue::integer((a.integer(2, 1) - 1) * scale + 1),
                                                                   PlValue::integer(a.integer(1, 0) * scale)});
        if (part.isNull()) e.raise(1403, "no data found");
        a.out(3, part);
        a.out(1, PlValue::integer(charOffset(part.asText(), part.asText().size()) / scale));
    } else if (proc == "CREATETEMPORARY" || proc == "FREETEMPORARY") {
        Args(e, p, {"LOB_LOC"}).out(0, PlValue());
    } else if (proc == "OPEN" || proc == "CLOSE") {
    } else if (proc == "COMPARE") {
        Args a(e, p, {"LOB_1", "LOB_2"});
        std::string x = a.text(0), y = a.text(1);
        r = PlValue::integer(x == y ? 0 : x < y ? -1 : 1);
    } else if (proc == "ISOPEN" || proc == "ISTEMPORARY") {
        r = PlValue::integer(0);
    } else {
        return false;
    }
    return true;
}

// A name argument of DBMS_STATS as Oracle reads it: upper-cased, or as written inside double
// quotes; anything else is not an identifier (ORA-20001) and never reaches SQL.
std::string statsName(Engine& e, const std::string& s)
{
    auto simple = [](const std::string& n) {
        if (n.empty() || n.size() > 128 || !std::isalpha(static_cast<unsigned char>(n[0]))) return false;
        for (char ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '_' && ch != '$' && ch != '#') return false;
        return true;
    };
    if (s.size() > 2 && s.front() == '"' && s.back() == '"' && s.find('"', 1) == s.size() - 1 && s.size() <= 130)
        return s.substr(1, s.size() - 2);
    if (!simple(s)) e.raise(20001, s + " is an invalid identifier");
    return upperAscii(s);
}

bool dbmsStats(Engine& e, const std::string& proc, const NamePart& p)
{
    SandboxConnection& c = e.connection();
    auto owner = [&](const Args& a) { return a.has(0) && !a.value(0).isNull() ? statsName(e, a.text(0)) : c.user(); };
    if (proc == "GATHER_TABLE_STATS" || proc == "GATHER_INDEX_STATS") {
        Args a(e, p, {"OWNNAME", proc == "GATHER_TABLE_STATS" ? "TABNAME" : "INDNAME"});
        std::string schema = owner(a);
        c.gatherStats(proc == "GATHER_TABLE_STATS" ? "TABLE" : "INDEX", schema, statsName(e, a.text(1)));
        return true;
    }
    if (proc == "GATHER_SCHEMA_STATS") {
        c.gatherStats("SCHEMA", owner(Args(e, p, {"OWNNAME"})), "");
        return true;
    }
    if (proc == "GATHER_DATABASE_STATS") {
        c.gatherStats("DATABASE", "", "");
        return true;
    }
    if (proc == "DELETE_TABLE_STATS" || proc == "DELETE_SCHEMA_STATS") return true;
    return false;
}

bool applicationInfo(Engine& e, const std::string& proc, const NamePart& p)
{
    SessionContext& ctx = e.connection().context();
    if (proc == "SET_CLIENT_INFO") ctx.clientInfo = Args(e, p, {"CLIENT_INFO"}).text(0);
    else if (proc == "SET_MODULE") {
        Args a(e, p, {"MODULE_NAME", "ACTION_NAME"});
        ctx.sessionParameters["module"] = a.text(0);
        ctx.sessionParameters["action"] = a.text(1);
    } else if (proc == "SET_ACTION") ctx.sessionParameters["action"] = Args(e, p, {"ACTION_NAME"}).text(0);
    else if (proc == "READ_CLIENT_INFO") Args(e, p, {"CLIENT_INFO"}).out(0, PlValue::text(ctx.clientInfo));
    else if (proc == "READ_MODULE") {
        Args a(e, p, {"MODULE_NAME", "ACTION_NAME"});
        a.out(0, PlValue::text(ctx.sessionParameters["module"]));
        a.out(1, PlValue::text(ctx.sessionParameters["action"]));
    } else if (proc == "SET_SESSION_LONGOPS") {
    } else return false;
    return true;
}

// Sleeps in short steps so that a break stops it.
void sleepSeconds(Engine& e, double seconds)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
    while (std::chrono::steady_clock::now() < until) {
        e.connection().checkCancel();
        auto left = until - std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(20)));
    }
    e.connection().checkCancel();
}

}  // namespace

bool Engine::supplied(const std::string& pkg, const std::string& proc, const NamePart& p, PlValue& r)
{
    r = PlValue();
    if (pkg.empty()) {
        if (proc != "RAISE_APPLICATION_ERROR") return false;
        Args a(*this, p, {"NUM", "MSG", "KEEPERRORSTACK"});
        int64_t code = a.integer(0, -20000);
        if (code > -20000 || code < -20999)
            raise(21000, "error number argument to raise_application_error of " + std::to_string(code) + " is out of range");
        std::string text = a.text(1).empty() ? " " : a.text(1);
        if (a.has(2) && a.value(2).asBool() && currentError_) {
            // the error being handled stays on the stack, below the new one
            PlError err;
            err.code = static_cast<int>(-code);
            err.message = oracleMessage(err.code, text);
            err.stack = "\n" + currentError_->message + currentError_->stack;
            err.keptStack = err.stack.size();
            throw err;
        }
        raise(static_cast<int>(-code), text);
    }
    if (pkg == "DBMS_OUTPUT") return dbmsOutput(*this, proc, p);
    if (pkg == "DBMS_ERRLOG") return dbmsErrlog(*this, proc, p);
    if (suppliedMore(*this, pkg, proc, p, r)) return true;
    if (pkg == "DBMS_LOB") return dbmsLob(*this, proc, p, r);
    if (pkg == "DBMS_STATS") return dbmsStats(*this, proc, p);
    if (pkg == "DBMS_APPLICATION_INFO") return applicationInfo(*this, proc, p);
    if ((pkg == "DBMS_LOCK" || pkg == "DBMS_SESSION") && proc == "SLEEP") {
        sleepSeconds(*this, Args(*this, p, {"SECONDS"}).value(0).asDouble());
        return true;
    }
    if (pkg == "DBMS_UTILITY") {
        if (proc == "GET_TIME") {
            auto now = std::chrono::steady_clock::now().time_since_epoch();
            r = PlValue::integer(std::chrono::duration_cast<std::chrono::milliseconds>(now).count() / 10 % 2147483647);
            return true;
        }
        if (proc == "FORMAT_ERROR_STACK") {
            r = currentError_ ? PlValue::text(currentError_->message + "\n") : PlValue();
            return true;
        }
        if (proc == "FORMAT_ERROR_BACKTRACE") {
            r = currentError_ && !currentError_->stack.empty() ? PlValue::text(currentError_->stack.substr(1) + "\n") : PlValue();
            return true;
        }
    }
    return false;
}

}  // namespace tvx::oracle::sandbox::plsql
