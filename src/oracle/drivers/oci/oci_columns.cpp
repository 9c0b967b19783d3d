#include "oracle/drivers/oci/oci_columns.h"

#include <algorithm>
#include <climits>

#include "oracle/drivers/oci/oci_lob.h"
#include "oracle/drivers/oci/oci_text.h"

namespace tvx::oracle::oci {
namespace {

// A LONG value's first piece; later pieces grow up to kLongPieceMax, so a big value takes few
// callbacks.
constexpr size_t kLongPiece = 65536;
constexpr size_t kLongPieceMax = 1u << 20;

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

bool isLong(ub2 type) { return type == kSqltLng || type == kSqltLbi; }

// The client asks for room for the next piece of row `iter`'s value; the piece before it is
// complete by then, its length in pieceLength.
sb4 nextLongPiece(void* context, void*, ub4 iter, void** bufpp, ub4** alenpp, ub1*, void** indpp, ub2** rcodepp)
{
    auto& c = *static_cast<ColumnBuffer*>(context);
    if (iter >= c.pieces.size())
        return kError;
    PiecewiseValue& v = c.pieces[iter];
    if (!v.started) {
        v.bytes.clear();
        v.started = true;
        v.discarding = false;
    } else if (!v.discarding) {
        v.bytes.resize(v.pieceStart + v.pieceLength);
    }
    if (!v.discarding && v.bytes.size() >= kLongLimit)
        v.discarding = true;
    if (v.discarding) {
        c.scratch.resize(kLongPieceMax);
        *bufpp = c.scratch.data();
        v.pieceLength = static_cast<ub4>(c.scratch.size());
    } else {
        size_t room = std::min(std::clamp(v.bytes.size(), kLongPiece, kLongPieceMax), kLongLimit - v.bytes.size());
        v.pieceStart = v.bytes.size();
        v.bytes.resize(v.pieceStart + room);
        *bufpp = v.bytes.data() + v.pieceStart;
        v.pieceLength = static_cast<ub4>(room);
    }
    *alenpp = &v.pieceLength;
    *indpp = &c.ind[iter];
    *rcodepp = &c.rcode[iter];
    return kContinue;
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
    size_t piecewiseBytes = 0;
    for (const auto& c : columns_) {
        rowBytes += (c.dynamic ? kLongPiece : c.width) + sizeof(void*) + 8;
        piecewiseBytes += c.dynamic ? kLongLimit : 0;
    }
    size_t arrayRows = std::clamp<size_t>(kFetchBufferBytes / rowBytes, 1, kFetchArrayRows);
    if (piecewiseBytes)
        arrayRows = std::clamp<size_t>(kPiecewiseBatchBytes / piecewiseBytes, 1, arrayRows);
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
        c.dynamic = isLong(c.serverType);
        c.width = c.defineType == kSqltChr && !c.dynamic ? textWidth(c, dataSize, charSize) : 0;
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
        c.rcode.assign(arrayRows, 0);
        void* handle = nullptr;
        if (c.dynamic) {
            c.pieces.assign(arrayRows, {});
            core.check(defineByPos(core, stmt, &handle, static_cast<ub4>(k + 1), nullptr, INT32_MAX, kSqltChr,
                                   nullptr, nullptr, nullptr, kDynamicFetch));
            core.check(core.api.defineDynamic(handle, core.err, &c, nextLongPiece));
            continue;
        }
        c.rlen.assign(arrayRows, 0, core.library->wideLengths());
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
        core.check(defineByPos(core, stmt, &handle, static_cast<ub4>(k + 1), valuep, size, c.defineType,
                               c.ind.data(), &c.rlen, c.rcode.data()));
    }
}

void ResultColumns::beforeFetch()
{
    for (ColumnBuffer& c : columns_) {
        if (!c.dynamic)
            continue;
        for (PiecewiseValue& v : c.pieces) {
            v.started = false;
            if (v.bytes.capacity() > kLongPieceMax)
                std::string().swap(v.bytes);  // a big value of the last batch lets go of its memory
        }
        std::fill(c.ind.begin(), c.ind.end(), kIndNull);  // a NULL may come without a callback
    }
}

void ResultColumns::afterFetch(size_t rows)
{
    for (ColumnBuffer& c : columns_) {
        if (!c.dynamic)
            continue;
        for (size_t r = 0; r < rows && r < c.pieces.size(); ++r) {
            PiecewiseValue& v = c.pieces[r];
            if (!v.started)
                v.bytes.clear();
            else if (!v.discarding)
                v.bytes.resize(v.pieceStart + v.pieceLength);
        }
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
            std::string_view text = c.dynamic ? std::string_view(c.pieces[i].bytes)
                                              : std::string_view(c.data.data() + i * c.width,
                                                                 std::min<size_t>(c.rlen[i], c.width));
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
