// What the supplied packages share: their arguments by name or position, RAW as hex text.
#pragma once

#include "oracle/drivers/sandbox/plsql/runtime.h"

namespace tvx::oracle::sandbox::plsql {

// The arguments of one call by parameter name (named notation) or position.
class Args {
public:
    Args(Engine& e, const NamePart& p, std::initializer_list<const char*> names) : e_(e), p_(p), names_(names) {}

    const Expr* expr(size_t k) const
    {
        for (const Arg& a : p_.args)
            if (!a.name.empty() && k < names_.size() && a.name == names_[k]) return a.value.get();
        if (k < p_.args.size() && p_.args[k].name.empty()) return p_.args[k].value.get();
        return nullptr;
    }
    bool has(size_t k) const { return expr(k) != nullptr; }
    PlValue value(size_t k) const
    {
        const Expr* x = expr(k);
        return x ? e_.eval(*x) : PlValue();
    }
    std::string text(size_t k) const { return value(k).asText(e_.dateFormat()); }
    int64_t integer(size_t k, int64_t dflt) const
    {
        PlValue v = value(k);
        return v.isNull() ? dflt : v.asInteger();
    }
    void out(size_t k, PlValue v) const
    {
        const Expr* x = expr(k);
        if (!x) e_.raise(6550, "PLS-00306: wrong number or types of arguments in call to '" + p_.name + "'");
        e_.assign(*x, std::move(v));
    }

private:
    Engine& e_;
    const NamePart& p_;
    std::vector<const char*> names_;
};

inline std::string hex(const std::string& bytes)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

inline std::string unhex(Engine& e, const std::string& h)
{
    auto val = [&](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        e.raise(6502, "PL/SQL: numeric or value error: hex to raw conversion error");
    };
    std::string out;
    size_t k = h.size() % 2;
    if (k) out += static_cast<char>(val(h[0]));
    for (; k + 1 < h.size(); k += 2) out += static_cast<char>(val(h[k]) * 16 + val(h[k + 1]));
    return out;
}

// The supplied packages beyond the first few (supplied_*.cpp): true when pkg.proc is one.
bool suppliedMore(Engine& e, const std::string& pkg, const std::string& proc, const NamePart& p, PlValue& r);
// The new content of the LOB argument k: the variable gets it, and a LOB of a row writes it through.
void writeLob(Engine& e, const Args& a, size_t k, const std::string& content);
// Byte offset of the 1-based character position pos in UTF-8 text s.
size_t byteOf(const std::string& s, int64_t pos);
// The LOB type argument k is declared with when it is a plain variable: "BLOB", "CLOB" ...; empty
// otherwise. A BLOB's value is hexadecimal text, two digits a byte.
std::string lobKindOf(Engine& e, const Args& a, size_t k);
// DBMS_LOB.CONVERTTOBLOB / CONVERTTOCLOB and the constants they take.
bool dbmsLobConvert(Engine& e, const std::string& proc, const NamePart& p, PlValue& r);
// DBMS_ERRLOG.CREATE_ERROR_LOG.
bool dbmsErrlog(Engine& e, const std::string& proc, const NamePart& p);

}  // namespace tvx::oracle::sandbox::plsql
