// DBMS_LOB.CONVERTTOBLOB / CONVERTTOCLOB: text and its bytes (UTF-8, the database character set)
// written into a BLOB or CLOB at an offset, the offsets moved past what was read and written.
#include <algorithm>

#include "oracle/drivers/sandbox/plsql/supplied_args.h"

namespace tvx::oracle::sandbox::plsql {
namespace {

struct Span {
    int64_t destOffset, srcOffset;
    double amount;
};

// The offsets and amount of a call, checked as Oracle checks them.
Span spanOf(Engine& e, const Args& a)
{
    PlValue amount = a.value(2);
    Span s{a.integer(3, 0), a.integer(4, 0), amount.isNull() ? -1 : amount.asDouble()};
    if (s.amount < 0 || s.destOffset < 1 || s.srcOffset < 1) e.raise(21560, "argument is null, invalid, or out of range");
    return s;
}

// `from` from the 1-based position `pos` on, at most `amount` units long.
size_t take(size_t size, int64_t pos, double amount)
{
    size_t from = std::min(size, static_cast<size_t>(pos - 1));
    return std::min(size - from, amount >= static_cast<double>(size) ? size : static_cast<size_t>(amount));
}

void finish(const Args& a, const Span& s, size_t written, size_t read)
{
    a.out(3, PlValue::integer(s.destOffset + static_cast<int64_t>(written)));
    a.out(4, PlValue::integer(s.srcOffset + static_cast<int64_t>(read)));
    a.out(7, PlValue::integer(0));  // NO_WARNING: UTF-8 holds every character
}

void toBlob(Engine& e, const NamePart& p)
{
    Args a(e, p, {"DEST_LOB", "SRC_CLOB", "AMOUNT", "DEST_OFFSET", "SRC_OFFSET", "BLOB_CSID", "LANG_CONTEXT", "WARNING"});
    Span s = spanOf(e, a);
    std::string src = a.text(1);
    size_t from = byteOf(src, s.srcOffset);
    size_t chars = take(static_cast<size_t>(charOffset(src, src.size())), s.srcOffset, s.amount);
    std::string bytes = from < src.size() ? src.substr(from, byteOf(src, s.srcOffset + static_cast<int64_t>(chars)) - from) : "";
    std::string dest = unhex(e, a.text(0));
    size_t at = static_cast<size_t>(s.destOffset - 1);
    if (dest.size() < at + bytes.size()) dest.resize(at + bytes.size(), '\0');  // a BLOB's gap holds zero bytes
    dest.replace(at, bytes.size(), bytes);
    writeLob(e, a, 0, hex(dest));
    finish(a, s, bytes.size(), chars);
}

void toClob(Engine& e, const NamePart& p)
{
    Args a(e, p, {"DEST_LOB", "SRC_BLOB", "AMOUNT", "DEST_OFFSET", "SRC_OFFSET", "BLOB_CSID", "LANG_CONTEXT", "WARNING"});
    Span s = spanOf(e, a);
    std::string src = unhex(e, a.text(1));
    size_t n = take(src.size(), s.srcOffset, s.amount);
    std::string text = n ? src.substr(static_cast<size_t>(s.srcOffset - 1), n) : "";
    size_t chars = static_cast<size_t>(charOffset(text, text.size()));
    std::string dest = a.text(0);
    size_t at = byteOf(dest, s.destOffset);
    if (at > dest.size()) dest.resize(at, ' ');  // a CLOB's gap holds blanks
    dest.replace(at, std::min(byteOf(dest, s.destOffset + static_cast<int64_t>(chars)), dest.size()) - at, text);
    writeLob(e, a, 0, dest);
    finish(a, s, chars, n);
}

}  // namespace

bool dbmsLobConvert(Engine& e, const std::string& proc, const NamePart& p, PlValue& r)
{
    if (proc == "DEFAULT_CSID" || proc == "DEFAULT_LANG_CTX" || proc == "NO_WARNING") r = PlValue::integer(0);
    else if (proc == "WARN_INCONVERTIBLE_CHAR") r = PlValue::integer(1);
    else if (proc == "CONVERTTOBLOB") toBlob(e, p);
    else if (proc == "CONVERTTOCLOB") toClob(e, p);
    else return false;
    return true;
}

}  // namespace tvx::oracle::sandbox::plsql
