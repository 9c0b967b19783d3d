#include "oracle/drivers/oci/oci_binds.h"

#include <cstring>

#include "oracle/drivers/oci/oci_date.h"
#include "oracle/drivers/oci/oci_text.h"

namespace tvx::oracle::oci {

void BoundVariable::prepareValue(const std::shared_ptr<SessionCore>& core, BindVariable& v, size_t capacity)
{
    ind_ = v.value.isNull() ? kIndNull : 0;
    alen_.assign(1, 0, core->library->wideLengths());
    switch (v.type) {
    case otInteger: {
        dty_ = kSqltInt;
        int64_t n = v.value.isNull() ? 0 : v.value.asInteger();
        data_.resize(sizeof n);
        std::memcpy(data_.data(), &n, sizeof n);
        break;
    }
    case otFloat: {
        dty_ = kSqltFlt;
        double d = v.value.isNull() ? 0 : v.value.asFloat();
        data_.resize(sizeof d);
        std::memcpy(data_.data(), &d, sizeof d);
        break;
    }
    case otDate:
        dty_ = kSqltDat;
        data_.assign(7, 0);
        if (!v.value.isNull())
            encodeOracleDate(v.value.asText(), reinterpret_cast<unsigned char*>(data_.data()));
        break;
    case otCLOB:
    case otBLOB: {
        dty_ = v.type == otCLOB ? kSqltClob : kSqltBlob;
        if (v.lob) {
            lob_ = std::dynamic_pointer_cast<OciLob>(v.lob);
            if (!lob_ || !lob_->belongsTo(*core))
                throw OracleError::ora(22275, "invalid LOB locator specified");
        } else if (!v.value.isNull()) {
            lob_ = OciLob::temporary(core, dty_, v.value.asText());  // a text handed in as a LOB
        } else {
            lob_ = OciLob::allocate(core, dty_, kFormImplicit);     // filled by the statement
            v.lob = lob_;
        }
        ind_ = 0;
        break;
    }
    default: {
        dty_ = kSqltChr;
        std::string text = v.value.asText();
        data_.assign(std::max(capacity, text.size()) + 1, 0);
        std::memcpy(data_.data(), text.data(), text.size());
        alen_.set(0, static_cast<ub4>(text.size()));
        break;
    }
    }
    if (dty_ != kSqltChr)
        alen_.set(0, static_cast<ub4>(data_.size()));
}

void BoundVariable::bind(const std::shared_ptr<SessionCore>& core, void* stmt, BindVariable& v, size_t capacity)
{
    prepareValue(core, v, capacity);
    std::string placeholder = ":" + v.name;
    void* valuep = data_.data();
    sb8 size = static_cast<sb8>(dty_ == kSqltChr ? data_.size() - 1 : data_.size());
    LengthArray* alen = &alen_;
    if (lob_) {
        valuep = lob_->locatorSlot();
        size = sizeof(void*);
        alen = nullptr;
    }
    core->check(bindByName(*core, stmt, placeholder, valuep, size, dty_, &ind_, alen, &rcode_));
}

void BoundVariable::readBack(BindVariable& v) const
{
    if (lob_)
        return;  // the locator object itself now points where the server put it
    if (ind_ == kIndNull) {
        v.value = Value::null();
        return;
    }
    switch (dty_) {
    case kSqltInt: {
        int64_t n;
        std::memcpy(&n, data_.data(), sizeof n);
        v.value = Value::integer(n);
        break;
    }
    case kSqltFlt: {
        double d;
        std::memcpy(&d, data_.data(), sizeof d);
        v.value = Value::floating(d);
        break;
    }
    case kSqltDat:
        v.value = Value::date(decodeOracleDate(reinterpret_cast<const unsigned char*>(data_.data())));
        break;
    default: {
        std::string_view text(data_.data(), std::min<size_t>(alen_[0], data_.size() - 1));
        v.value = Value::text(isValidUtf8(text) ? std::string(text) : repairedUtf8(text));
        break;
    }
    }
}

}  // namespace tvx::oracle::oci
