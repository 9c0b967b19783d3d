#include "oracle/drivers/sandbox/plsql/value.h"

#include <cmath>

#include "oracle/drivers/sandbox/functions/oracle_format.h"
#include "oracle/oracle_error.h"

namespace tvx::oracle::sandbox::plsql {

PlValue PlValue::number(double v)
{
    PlValue p;
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 9e15) {
        p.kind_ = Kind::Integer;
        p.i_ = static_cast<int64_t>(v);
        return p;
    }
    p.kind_ = Kind::Number;
    p.d_ = v;
    return p;
}

PlValue PlValue::text(std::string s)
{
    PlValue p;
    if (s.empty()) return p;
    p.kind_ = Kind::Text;
    p.s_ = std::move(s);
    return p;
}

PlValue PlValue::record(std::shared_ptr<Record> r)
{
    PlValue p;
    p.kind_ = Kind::Record;
    p.obj_ = std::move(r);
    return p;
}

PlValue PlValue::collection(std::shared_ptr<Collection> c)
{
    PlValue p;
    p.kind_ = Kind::Collection;
    p.obj_ = std::move(c);
    return p;
}

PlValue PlValue::cursor(std::shared_ptr<CursorState> c)
{
    PlValue p;
    p.kind_ = Kind::Cursor;
    p.obj_ = std::move(c);
    return p;
}

namespace {
[[noreturn]] void conversionError()
{
    throw OracleError::ora(6502, "PL/SQL: numeric or value error: character to number conversion error");
}
}  // namespace

int64_t PlValue::asInteger() const
{
    switch (kind_) {
    case Kind::Integer:
    case Kind::Boolean: return i_;
    case Kind::Number: return static_cast<int64_t>(std::llround(d_));
    case Kind::Text: {
        auto n = toNumber(s_);
        if (!n) conversionError();
        return static_cast<int64_t>(std::llround(*n));
    }
    default: return 0;
    }
}

double PlValue::asDouble() const
{
    switch (kind_) {
    case Kind::Integer:
    case Kind::Boolean: return static_cast<double>(i_);
    case Kind::Number: return d_;
    case Kind::Text: {
        auto n = toNumber(s_);
        if (!n) conversionError();
        return *n;
    }
    default: return 0;
    }
}

std::string numberText(double v) { return formatNumber(v); }

std::string PlValue::asText(const std::string& dateFormat) const
{
    switch (kind_) {
    case Kind::Null: return {};
    case Kind::Integer: return formatInteger(i_);
    case Kind::Number: return formatNumber(d_);
    case Kind::Text: return s_;
    case Kind::Date: {
        auto d = parseIsoDate(s_);
        return d ? formatDate(*d, dateFormat) : s_;
    }
    case Kind::Boolean: return i_ ? "TRUE" : "FALSE";
    default: throw OracleError::ora(6550, "PLS-00306: wrong number or types of arguments in call to '||'");
    }
}

PlValue* Record::field(const std::string& name)
{
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return &values[i];
    return nullptr;
}

PlValue PlValue::deepCopy() const
{
    if (Record* rec = this->rec()) {
        auto r = std::make_shared<Record>(*rec);
        for (auto& v : r->values)
            if (v.rec()) v = v.deepCopy();  // a scalar's copy is the one just made; a collection is shared
        return record(r);
    }
    return *this;
}

Collection* PlValue::ownColl()
{
    if (kind_ != Kind::Collection) return nullptr;
    if (obj_.use_count() > 1) {
        // another value sees this collection: this one changes a copy. Its records are copied
        // too, as they may be changed in place; compact rows and nested collections stay shared.
        auto c = std::make_shared<Collection>(*static_cast<const Collection*>(obj_.get()));
        if (!c->compact())
            for (auto& [k, v] : c->items())
                if (v.rec()) v = v.deepCopy();
        obj_ = std::move(c);
    }
    return static_cast<Collection*>(obj_.get());
}

}  // namespace tvx::oracle::sandbox::plsql
