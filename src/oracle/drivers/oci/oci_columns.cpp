#include "oracle/drivers/oci/oci_columns.h"

#include <algorithm>

#include "oracle/drivers/oci/oci_lob.h"
#include "oracle/drivers/oci/oci_text.h"

namespace tvx::oracle::oci {
namespace {

constexpr size_t kLongBytes = 65536;

struct TypeRule {
    DataKind kind;
    ub2 defineType;
    int displayWidth;  // 0: from the column's size
};

// Everything but LOBs is fetched as text: the server converts it under the session's NLS
// settings, exactly as Oracle's own client shows it (NUMBER, DATE, TIMESTAMP, INTERVAL, RAW in
// hex, ROWID in its extended form).
TypeRule ruleFor(ub2 type)
{
    switch (type) {
    case kSqltChr: case kSqltAfc: case kSqltLng: return {DataKind::String, kSqltChr, 0};
    case kSqltNum: case kSqltInt: case kSqltFlt: case kSqltIbFloat: case kSqltIbDouble:
        return {DataKind::Number, kSqltChr, 10};
    case kSqltDat: return {DataKind::Date, kSqltChr, 9};
    case kSqltTimestamp: case kSqltTimestampTz: case kSqltTimestampLtz: return {DataKind::Date, kSqltChr, 28};
    case kSqltIntervalYm: case kSqltIntervalDs: return {DataKind::String, kSqltChr, 30};
    case kSqltBin: case kSqltLbi: return {DataKind::Raw, kSqltChr, 0};
    case kSqltRdd: case kSqltRid: return {DataKind::String, kSqltChr, 18};
    case kSqltClob: return {DataKind::Clob, kSqltClob, 10};
    case kSqltBlob: return {DataKind::Blob, kSqltBlob, 10};
    case kSqltBfile: return {DataKind::Blob, kSqltBfile, 10};
    default: return {DataKind::Other, 0, 10};
    }
}

size_t textWidth(const ColumnBuffer& c, ub2 dataSize, ub2 charSize)
{
    switch (c.serverType) {
    case kSqltLng: return kLongBytes;
    case kSqltLbi: return kLongBytes * 2;
    case kSqltBin: return dataSize * 2u + 2;
    case kSqltRdd: case kSqltRid: return 4000;
    case kSqltChr: case kSqltAfc: return std::max<size_t>(std::max(dataSize, charSize), 1) * 4;
    case kSqltDat: case kSqltTimestamp: case kSqltTimestampTz: case kSqltTimestampLtz: return 256;
    default: return 128;
    }
}

template <typename T>
T attribute(SessionCore& core, void* param, ub4 attr)
{
    T value{};
    core.check(core.api.attrGet(param, kDtypeParam, &value, nullptr, attr, core.err));
    return value;
}

}  // namespace

std::string unsupportedTypeText(int oracleType)
{
    return "(unsupported data type " + std::to_string(oracleType) + ")";
}

size_t ResultColumns::describeAndDefine(const std::shared_ptr<SessionCore>& core, void* stmt)
{
    core_ = core;
    describe(stmt);
    size_t rowBytes = 1;
    for (const auto& c : columns_)
        rowBytes += c.width + sizeof(void*) + 8;
    size_t arrayRows = std::clamp<size_t>(kFetchBufferBytes / rowBytes, 1, kFetchArrayRows);
    define(stmt, arrayRows);
    return arrayRows;
}

void ResultColumns::describe(void* stmt)
{
    SessionCore& core = *core_;
    ub4 count = 0;
    core.check(core.api.attrGet(stmt, kHtypeStmt, &count, nullptr, kAttrParamCount, core.err));
    columns_.resize(count);
    for (ub4 pos = 1; pos <= count; ++pos) {
        void* param = nullptr;
        core.check(core.api.paramGet(stmt, kHtypeStmt, core.err, &param, pos));
        ColumnBuffer& c = columns_[pos - 1];
        char* name = nullptr;
        ub4 nameLength = 0;
        core.check(core.api.attrGet(param, kDtypeParam, &name, &nameLength, kAttrName, core.err));
        c.info.name = name ? repairedUtf8(std::string_view(name, nameLength)) : std::string();
        c.serverType = attribute<ub2>(core, param, kAttrDataType);
        auto dataSize = attribute<ub2>(core, param, kAttrDataSize);
        auto charSize = attribute<ub2>(core, param, kAttrCharSize);
        c.info.precision = attribute<sb2>(core, param, kAttrPrecision);
        c.info.scale = attribute<sb1>(core, param, kAttrScale);
        c.info.nullable = attribute<ub1>(core, param, kAttrIsNull) != 0;
        c.form = attribute<ub1>(core, param, kAttrCharsetForm);
        core.api.descriptorFree(param, kDtypeParam);

        TypeRule rule = ruleFor(c.serverType);
        c.info.kind = rule.kind;
        c.info.oracleType = c.serverType;
        c.info.size = charSize ? charSize : dataSize;
        c.defineType = rule.defineType;
        c.width = c.defineType == kSqltChr ? textWidth(c, dataSize, charSize) : 0;
        int sized = c.info.kind == DataKind::Raw ? dataSize * 2 : c.info.size;
        c.info.displayWidth = rule.displayWidth ? rule.displayWidth : std::max(1, sized);
        if (c.info.kind == DataKind::Number && c.info.precision > 0)
            c.info.displayWidth = c.info.precision + (c.info.scale > 0 ? 2 : 1);
    }
}

void ResultColumns::define(void* stmt, size_t arrayRows)
{
    SessionCore& core = *core_;
    for (size_t k = 0; k < columns_.size(); ++k) {
        ColumnBuffer& c = columns_[k];
        if (!c.defineType)
            continue;  // never defined: the client leaves the column alone
        c.ind.assign(arrayRows, 0);
        c.rlen.assign(arrayRows, 0);
        c.rcode.assign(arrayRows, 0);
        void* valuep;
        sb8 size;
        if (c.defineType == kSqltChr) {
            c.data.assign(arrayRows * c.width, 0);
            valuep = c.data.data();
            size = static_cast<sb8>(c.width);
        } else {
            c.locators.assign(arrayRows, nullptr);
            for (auto& l : c.locators)
                l = OciLob::newDescriptor(core, c.defineType);
            valuep = c.locators.data();
            size = sizeof(void*);
        }
        void* handle = nullptr;
        core.check(core.api.defineByPos2(stmt, &handle, core.err, static_cast<ub4>(k + 1), valuep, size,
                                         c.defineType, c.ind.data(), c.rlen.data(), c.rcode.data(), kDefault));
    }
}

void ResultColumns::appendRow(size_t i, RowStore& rows)
{
    rows.beginRow();
    for (ColumnBuffer& c : columns_) {
        if (!c.defineType) {
            rows.addText(unsupportedTypeText(c.serverType));
        } else if (c.ind[i] == kIndNull) {
            rows.addNull();
        } else if (c.defineType != kSqltChr) {
            appendLob(c, i, rows);
        } else {
            size_t length = std::min<size_t>(c.rlen[i], c.width);  // a truncated LONG keeps its first part
            std::string_view text(c.data.data() + i * c.width, length);
            if (isValidUtf8(text))
                rows.addText(text);
            else
                rows.addText(repairedUtf8(text));
        }
    }
}

// The fetched locator moves into the row; the buffer gets a fresh one for the next round trip.
// A CLOB shows its text (as the sandbox does), a BLOB or BFILE a placeholder.
void ResultColumns::appendLob(ColumnBuffer& c, size_t i, RowStore& rows)
{
    auto lob = std::make_shared<OciLob>(core_, c.locators[i], c.defineType, c.form, false);
    c.locators[i] = OciLob::newDescriptor(*core_, c.defineType);
    if (c.defineType == kSqltClob) {
        std::string shown = lob->readPrefix(kShownClobChars);
        rows.addLob(std::move(lob), shown);
    } else {
        rows.addLob(std::move(lob), c.defineType == kSqltBlob ? "(BLOB)" : "(BFILE)");
    }
}

std::vector<ColumnInfo> ResultColumns::infos() const
{
    std::vector<ColumnInfo> out;
    out.reserve(columns_.size());
    for (const auto& c : columns_)
        out.push_back(c.info);
    return out;
}

void ResultColumns::release()
{
    if (core_) {
        std::lock_guard lock(core_->handleMutex);
        if (core_->env)
            for (auto& c : columns_)
                for (void* l : c.locators)
                    if (l) core_->api.descriptorFree(l, c.defineType == kSqltBfile ? kDtypeFile : kDtypeLob);
    }
    columns_.clear();
}

}  // namespace tvx::oracle::oci
