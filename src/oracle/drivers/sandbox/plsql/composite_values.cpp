/*
 * Turns PL/SQL objects and collections into one self-describing byte string and back, and renders
 * them as console text. An encoding starts with the fixed magic prefix, then either a MAP sort key
 * or the byte 0x01, then the value itself, written recursively with one tag byte per value. The
 * sort key comes before the value so that comparing two BLOBs byte by byte compares their keys
 * first. Reader walks the same layout in the same order and throws when a length runs past the
 * end.
 */
#include "oracle/drivers/sandbox/plsql/composite_values.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "oracle/drivers/sandbox/functions/oracle_format.h"

namespace tvx::oracle::sandbox::plsql {
namespace {

// NUL first: no text SQL keeps starts so; the rest names the format.
constexpr std::string_view kMagic("\0\xC7OB", 4);

// Big-endian: the most significant byte goes first, so comparing the eight bytes in order gives
// the same result as comparing the numbers unsigned.
void putU64(std::string& out, uint64_t v)
{
    for (int k = 7; k >= 0; --k) out += static_cast<char>((v >> (8 * k)) & 0xFF);
}

// An 8-byte length followed by the raw bytes, so the reader needs no terminator and the text may
// hold any byte.
void putText(std::string& out, const std::string& s)
{
    putU64(out, s.size());
    out += s;
}

// A MAP value whose bytes sort as the values do: numbers by their sign-adjusted bits, texts
// and dates by their bytes, NULL after everything.
void putSortKey(std::string& out, const PlValue& k)
{
    // Negative doubles get every bit flipped and others get only the sign bit set, so the unsigned
    // big-endian bytes follow numeric order. Example: 1.0 (0x3FF0…) becomes 0xBFF0… and -1.0
    // (0xBFF0…) becomes 0x400F…, so -1 sorts below 1.
    if (k.isNumeric()) {
        double d = k.asDouble();
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        bits = (bits >> 63) ? ~bits : bits | (uint64_t{1} << 63);
        out += '\x10';
        putU64(out, bits);
    } else if (k.kind() == PlValue::Kind::Text || k.kind() == PlValue::Kind::Date) {
        // Texts and dates end with a NUL rather than a length prefix, because a length prefix
        // would order keys by length before content.
        out += k.kind() == PlValue::Kind::Text ? '\x20' : '\x30';
        out += k.rawText();
        out += '\0';
    } else {
        out += '\xFF';
    }
}

void putValue(std::string& out, const PlValue& v)
{
    switch (v.kind()) {
    // The signed integer is stored as its two's-complement bits, and Reader::value casts it back,
    // so negative values survive the round trip.
    case PlValue::Kind::Integer: out += 'i'; putU64(out, static_cast<uint64_t>(v.asInteger())); return;
    case PlValue::Kind::Number: {
        double d = v.asDouble();
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        out += 'f';
        putU64(out, bits);
        return;
    }
    case PlValue::Kind::Text: out += 't'; putText(out, v.rawText()); return;
    case PlValue::Kind::Date: out += 'd'; putText(out, v.rawText()); return;
    case PlValue::Kind::Boolean: out += v.asBool() ? 'T' : 'F'; return;
    case PlValue::Kind::Record: {
        const Record& r = *v.rec();
        // An atomically null object and an uninitialized collection leave the switch and are
        // written as 'n', the same tag as any other unhandled kind.
        if (r.atomicNull) break;
        out += 'o';
        putText(out, r.objectType);
        putU64(out, r.values.size());
        for (size_t k = 0; k < r.values.size(); ++k) {
            putText(out, r.names[k]);
            putValue(out, r.values[k]);
        }
        return;
    }
    case PlValue::Kind::Collection: {
        const Collection& c = *v.coll();
        if (!c.initialized) break;
        out += 'c';
        putText(out, c.typeName);
        // Flag bit 1 records dense and bit 2 records keyed by text. Reader::collection restores
        // both.
        out += static_cast<char>((c.dense ? 1 : 0) | (c.byText ? 2 : 0));
        putU64(out, c.size());
        c.forEach([&](const CollectionKey& key, const PlValue& item) {
            // Each key is written as an ordinary 'i' or 't' value ahead of its item, so the reader
            // decodes keys and items with the same value().
            if (const auto* i = std::get_if<int64_t>(&key)) putValue(out, PlValue::integer(*i));
            else putValue(out, PlValue::text(std::get<std::string>(key)));
            putValue(out, item);
        });
        return;
    }
    default: break;
    }
    out += 'n';
}

struct Reader {
    std::string_view in;
    size_t at = 0;

    // Throws when fewer than n bytes remain after `at`.
    void need(size_t n) const
    {
        if (at + n > in.size()) throw std::runtime_error("damaged object value");
    }
    uint64_t u64()
    {
        need(8);
        uint64_t v = 0;
        for (int k = 0; k < 8; ++k) v = (v << 8) | static_cast<unsigned char>(in[at++]);
        return v;
    }
    std::string text()
    {
        uint64_t n = u64();
        need(n);
        std::string s(in.substr(at, n));
        at += n;
        return s;
    }
    // A numeric key is skipped as its 8 bytes, and a text or date key up to and past its NUL. The
    // 0x01 marker and the NULL tag are only the one byte.
    void skipSortKey()
    {
        need(1);
        char tag = in[at++];
        if (tag == '\x10') at += 8;
        else if (tag == '\x20' || tag == '\x30') at = in.find('\0', at) + 1;
    }
    PlValue value();
    PlValue object();
    PlValue collection();
};

PlValue Reader::value()
{
    need(1);
    // An 'n' tag or any unknown tag decodes to a default-constructed PlValue.
    switch (in[at++]) {
    case 'i': return PlValue::integer(static_cast<int64_t>(u64()));
    case 'f': {
        uint64_t bits = u64();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return PlValue::number(d);
    }
    case 't': return PlValue::text(text());
    case 'd': return PlValue::date(text());
    case 'T': return PlValue::boolean(true);
    case 'F': return PlValue::boolean(false);
    case 'o': return object();
    case 'c': return collection();
    default: return {};
    }
}

PlValue Reader::object()
{
    auto r = std::make_shared<Record>();
    r->objectType = text();
    for (uint64_t n = u64(); n > 0; --n) {
        r->names.push_back(text());
        r->values.push_back(value());
    }
    return PlValue::record(r);
}

PlValue Reader::collection()
{
    auto c = std::make_shared<Collection>();
    c->typeName = text();
    need(1);
    int flags = in[at++];
    c->dense = flags & 1;
    c->byText = flags & 2;
    for (uint64_t n = u64(); n > 0; --n) {
        PlValue key = value();
        // Integer-valued keys become numeric keys and every other key becomes a text key, which
        // mirrors how putValue wrote them.
        CollectionKey k = key.kind() == PlValue::Kind::Integer ? CollectionKey(key.asInteger()) : CollectionKey(key.rawText());
        c->items()[k] = value();
    }
    return PlValue::collection(c);
}

std::string shortName(const std::string& dotted)
{
    // "SCOTT.PT" gives "PT". A name with no dot is returned whole.
    size_t dot = dotted.rfind('.');
    return dot == std::string::npos ? dotted : dotted.substr(dot + 1);
}

void appendText(std::string& out, const PlValue& v, const std::string& dateFormat)
{
    switch (v.kind()) {
    case PlValue::Kind::Null: out += "NULL"; return;
    case PlValue::Kind::Text: out += "'" + v.rawText() + "'"; return;
    case PlValue::Kind::Date: {
        auto d = parseIsoDate(v.rawText());
        // A date that parses as ISO is shown in dateFormat; otherwise its stored text is shown
        // unchanged.
        out += "'" + (d ? formatDate(*d, dateFormat) : v.rawText()) + "'";
        return;
    }
    case PlValue::Kind::Record:
    case PlValue::Kind::Collection: {
        bool object = v.kind() == PlValue::Kind::Record;
        if ((object && v.rec()->atomicNull) || (!object && !v.coll()->initialized)) {
            out += "NULL";
            return;
        }
        out += shortName(object ? v.rec()->objectType : v.coll()->typeName) + "(";
        bool first = true;
        auto one = [&](const PlValue& x) {
            out += first ? "" : ", ";
            first = false;
            appendText(out, x, dateFormat);
        };
        if (object)
            for (const PlValue& x : v.rec()->values) one(x);
        else
            v.coll()->forEach([&](const CollectionKey&, const PlValue& x) { one(x); });
        out += ")";
        return;
    }
    default: out += v.asText(dateFormat); return;
    }
}

}  // namespace

bool isSqlComposite(const PlValue& v)
{
    if (const Record* r = v.rec()) return !r->objectType.empty();
    if (const Collection* c = v.coll()) return !c->typeName.empty();
    return false;
}

// With no sort key the marker byte 0x01 takes its place, so decodeComposite always has exactly one
// key field to skip.
std::string encodeComposite(const PlValue& v, const PlValue* sortKey)
{
    std::string out(kMagic);
    if (sortKey) putSortKey(out, *sortKey);
    else out += '\x01';
    putValue(out, v);
    return out;
}

// A blob shorter than the prefix yields a shorter substring, which never compares equal.
bool isCompositeBlob(std::string_view blob) { return blob.substr(0, kMagic.size()) == kMagic; }

// The prefix is assumed and not checked here; callers test isCompositeBlob first. Bytes left after
// the value are ignored.
PlValue decodeComposite(std::string_view blob)
{
    Reader r{blob, kMagic.size()};
    r.skipSortKey();
    return r.value();
}

std::string compositeText(const PlValue& v, const std::string& dateFormat)
{
    std::string out;
    appendText(out, v, dateFormat);
    return out;
}

std::string compositeHeading(const PlValue& v, const std::string& column)
{
    const Record* r = v.rec();
    // Collections and scalars keep the plain column name.
    if (!r) return column;
    std::string h = column + "(";
    for (size_t k = 0; k < r->names.size(); ++k) h += (k ? ", " : "") + r->names[k];
    return h + ")";
}

}  // namespace tvx::oracle::sandbox::plsql
