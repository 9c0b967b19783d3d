#include "oracle/drivers/oci/oci_columns.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "oracle/drivers/oci/oci_lob.h"
#include "oracle/drivers/oci/oci_text.h"

namespace tvx::oracle::oci {
namespace {

// A LONG value's first piece; later pieces grow up to kLongPieceMax, so a big value takes few
// callbacks.
constexpr size_t kLongPiece = 65536;
constexpr size_t kLongPieceMax = 1u << 20;

template <typename T>
T attribute(SessionCore& core, void* param, ub4 attr)
{
    T value{};
    core.check(core.api.attrGet(param, kDtypeParam, &value, nullptr, attr, core.err));
    return value;
}

// A text attribute of a parameter: pointer and length, owned by the client.
std::string textAttribute(SessionCore& core, void* param, ub4 attr)
{
    char* text = nullptr;
    ub4 length = 0;
    core.check(core.api.attrGet(param, kDtypeParam, &text, &length, attr, core.err));
    return text ? repairedUtf8(std::string_view(text, length)) : std::string();
}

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

// The fetched text of row `i` of a text or piecewise column that is not null.
std::string_view cellText(const ColumnBuffer& c, size_t i)
{
    if (c.fetch == FetchAs::Pieces)
        return c.pieces[i].bytes;
    return std::string_view(c.data.data() + i * c.width, std::min<size_t>(c.rlen[i], c.width));
}

void* newStatementHandle(SessionCore& core)
{
    void* stmt = nullptr;
    if (core.api.handleAlloc(core.env, &stmt, kHtypeStmt, 0, nullptr) != kSuccess || !stmt)
        throw OracleError(0, "The Oracle client could not allocate a statement handle");
    return stmt;
}

// The locators, nested cursor statements or object instances a column's buffers still hold.
void freeFetchHandles(SessionCore& core, ColumnBuffer& c)
{
    for (void* h : c.locators) {
        if (!h) continue;
        switch (c.fetch) {
        case FetchAs::Cursor: core.api.handleFree(h, kHtypeStmt); break;
        case FetchAs::Object: core.api.objectFree(core.env, core.err, h, kObjectFreeForce); break;
        default: core.api.descriptorFree(h, c.defineType == kSqltBfile ? kDtypeFile : kDtypeLob);
        }
    }
    c.locators.clear();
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
        const bool pieces = c.fetch == FetchAs::Pieces;
        rowBytes += (pieces ? kLongPiece : c.width) + sizeof(void*) + 8;
        piecewiseBytes += pieces ? kLongLimit : 0;
    }
    size_t arrayRows = std::clamp<size_t>(kFetchBufferBytes / rowBytes, 1, kFetchArrayRows);
    if (piecewiseBytes)
        arrayRows = std::clamp<size_t>(kPiecewiseBatchBytes / piecewiseBytes, 1, arrayRows);
    define(stmt, arrayRows);
    allText_ = std::all_of(columns_.begin(), columns_.end(),
                           [](const ColumnBuffer& c) { return c.fetch == FetchAs::Text || c.fetch == FetchAs::Pieces; });
    cellEnds_.assign(columns_.size(), 0);
    cells_.assign(columns_.size(), {});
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
        try {
            describeColumn(columns_[pos - 1], param);
        } catch (...) {
            core.api.descriptorFree(param, kDtypeParam);
            throw;
        }
        core.api.descriptorFree(param, kDtypeParam);
    }
}

void ResultColumns::describeColumn(ColumnBuffer& c, void* param)
{
    SessionCore& core = *core_;
    c.info.name = textAttribute(core, param, kAttrName);
    c.serverType = attribute<ub2>(core, param, kAttrDataType);
    auto dataSize = attribute<ub2>(core, param, kAttrDataSize);
    auto charSize = attribute<ub2>(core, param, kAttrCharSize);
    c.info.precision = attribute<sb2>(core, param, kAttrPrecision);
    c.info.scale = attribute<sb1>(core, param, kAttrScale);
    c.info.nullable = attribute<ub1>(core, param, kAttrIsNull) != 0;
    c.form = attribute<ub1>(core, param, kAttrCharsetForm);
    std::string typeName;
    if (c.serverType == kSqltNty) {
        typeName = textAttribute(core, param, kAttrTypeName);
        c.typeName.append("(").append(textAttribute(core, param, kAttrSchemaName));
        c.typeName.append(".").append(typeName).append(")");
    }
    TypeRule rule = ruleFor(c.serverType, typeName);
    if (rule.fetch == FetchAs::Object) {
        void* ref = nullptr;
        core.check(core.api.attrGet(param, kDtypeParam, &ref, nullptr, kAttrRefTdo, core.err));
        core.check(core.api.objectPin(core.env, core.err, ref, nullptr, kPinAny, kDurationSession, kLockNone, &c.tdo));
    }
    c.info.kind = rule.kind;
    c.info.oracleType = c.serverType;
    c.info.size = charSize ? charSize : dataSize;
    c.fetch = rule.fetch;
    c.defineType = rule.defineType;
    c.width = c.fetch == FetchAs::Text ? textWidth(c.serverType, dataSize, charSize) : 0;
    int sized = c.info.kind == DataKind::Raw ? dataSize * 2 : c.info.size;
    c.info.displayWidth = rule.displayWidth ? rule.displayWidth : std::max(1, sized);
    if (c.info.kind == DataKind::Number && c.info.precision > 0)
        c.info.displayWidth = c.info.precision + (c.info.scale > 0 ? 2 : 1);
}

void ResultColumns::define(void* stmt, size_t arrayRows)
{
    for (size_t k = 0; k < columns_.size(); ++k) {
        ColumnBuffer& c = columns_[k];
        if (c.fetch == FetchAs::Undefined)
            continue;  // never defined: the client leaves the column alone
        c.ind.assign(arrayRows, 0);
        c.rcode.assign(arrayRows, 0);
        defineColumn(stmt, static_cast<ub4>(k + 1), c, arrayRows);
    }
}

void ResultColumns::defineColumn(void* stmt, ub4 position, ColumnBuffer& c, size_t arrayRows)
{
    SessionCore& core = *core_;
    void* handle = nullptr;
    void* valuep = nullptr;
    sb8 size = 0;
    LengthArray* lengths = nullptr;
    switch (c.fetch) {
    case FetchAs::Pieces:
        c.pieces.assign(arrayRows, {});
        core.check(defineByPos(core, stmt, &handle, position, nullptr, INT32_MAX, kSqltChr, nullptr, nullptr,
                               nullptr, kDynamicFetch));
        core.check(core.api.defineDynamic(handle, core.err, &c, nextLongPiece));
        return;
    case FetchAs::Object:
        c.locators.assign(arrayRows, nullptr);
        c.objectInds.assign(arrayRows, nullptr);
        core.check(defineByPos(core, stmt, &handle, position, nullptr, 0, kSqltNty, nullptr, nullptr, nullptr));
        core.check(core.api.defineObject(handle, core.err, c.tdo, c.locators.data(), nullptr, c.objectInds.data(),
                                         nullptr));
        return;
    case FetchAs::Text:
        c.rlen.assign(arrayRows, 0, core.library->wideLengths());
        c.data.assign(arrayRows * c.width, 0);
        valuep = c.data.data();
        size = static_cast<sb8>(c.width);
        lengths = &c.rlen;
        break;
    case FetchAs::Boolean:
        c.booleans.assign(arrayRows, 0);
        valuep = c.booleans.data();
        size = sizeof(int32_t);
        break;
    default:  // LOB locators or nested cursor statements, one per row
        c.locators.assign(arrayRows, nullptr);
        for (auto& l : c.locators)
            l = c.fetch == FetchAs::Cursor ? newStatementHandle(core) : OciLob::newDescriptor(core, c.defineType);
        valuep = c.locators.data();
        size = sizeof(void*);
    }
    core.check(defineByPos(core, stmt, &handle, position, valuep, size, c.defineType, c.ind.data(), lengths,
                           c.rcode.data()));
}

void ResultColumns::beforeFetch()
{
    for (ColumnBuffer& c : columns_) {
        if (c.fetch != FetchAs::Pieces)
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
        if (c.fetch != FetchAs::Pieces)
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
    if (allText_ && appendTextRow(i, rows))
        return;
    rows.beginRow();
    for (ColumnBuffer& c : columns_)
        appendCell(c, i, rows);
}

// A row of text cells is stored in one piece, which costs far less than cell by cell. False
// when some cell is not valid UTF-8: the caller repairs it cell by cell.
bool ResultColumns::appendTextRow(size_t i, RowStore& rows)
{
    size_t length = 0;
    bool ascii = true;
    for (size_t k = 0; k < columns_.size(); ++k) {
        const ColumnBuffer& c = columns_[k];
        std::string_view text = c.ind[i] == kIndNull ? std::string_view() : cellText(c, i);
        ascii &= isAscii(text);
        cells_[k] = text;
        length += text.size();
        cellEnds_[k] = static_cast<uint32_t>(length) | (c.ind[i] == kIndNull ? RowStore::kNullBit : 0);
    }
    if (!ascii && !std::all_of(cells_.begin(), cells_.end(), isValidUtf8))
        return false;
    char* out = rows.addRow(length, cellEnds_);
    for (std::string_view text : cells_) {
        if (text.empty())
            continue;
        std::memcpy(out, text.data(), text.size());
        out += text.size();
    }
    return true;
}

// Text cells, by far the most, take the shortest way.
void ResultColumns::appendCell(ColumnBuffer& c, size_t i, RowStore& rows)
{
    if (c.fetch != FetchAs::Text && c.fetch != FetchAs::Pieces)
        return appendOtherCell(c, i, rows);
    if (c.ind[i] == kIndNull)
        return rows.addNull();
    std::string_view text = cellText(c, i);
    if (isAscii(text) || isValidUtf8(text))
        rows.addText(text);
    else
        rows.addText(repairedUtf8(text));
}

void ResultColumns::appendOtherCell(ColumnBuffer& c, size_t i, RowStore& rows)
{
    if (c.fetch == FetchAs::Undefined)
        return rows.addText(unsupportedTypeText(c.serverType));
    if (c.fetch == FetchAs::Object) {  // the atomic null indicator leads the instance's null structure
        const auto* atomic = static_cast<const sb2*>(c.objectInds[i]);
        return atomic && *atomic == kIndNull ? rows.addNull() : rows.addText(c.typeName);
    }
    if (c.ind[i] == kIndNull)
        return rows.addNull();
    if (c.fetch == FetchAs::Lob)
        return appendLob(c, i, rows);
    rows.addText(c.fetch == FetchAs::Boolean ? booleanText(c.booleans[i]) : "(CURSOR)");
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
                freeFetchHandles(*core_, c);
    }
    columns_.clear();
}

}  // namespace tvx::oracle::oci
