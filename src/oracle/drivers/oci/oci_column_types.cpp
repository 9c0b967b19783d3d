#include "oracle/drivers/oci/oci_column_types.h"

#include <algorithm>

namespace tvx::oracle::oci {

// Everything but LOBs and the kinds below is fetched as text: the server converts it under the
// session's NLS settings, exactly as Oracle's own client shows it (NUMBER, DATE, TIMESTAMP,
// INTERVAL, RAW in hex, ROWID in its extended form). XMLTYPE comes as its serialized text (the
// value getClobVal gives), JSON and VECTOR as their textual forms.
TypeRule ruleFor(ub2 type, const std::string& typeName)
{
    switch (type) {
    case kSqltChr: case kSqltAfc: return {DataKind::String, FetchAs::Text, kSqltChr, 0};
    case kSqltLng: return {DataKind::String, FetchAs::Pieces, kSqltChr, 0};
    case kSqltLbi: return {DataKind::Raw, FetchAs::Pieces, kSqltChr, 0};
    case kSqltNum: case kSqltInt: case kSqltFlt: case kSqltIbFloat: case kSqltIbDouble:
        return {DataKind::Number, FetchAs::Text, kSqltChr, 10};
    case kSqltDat: case kSqltAnsiDate: return {DataKind::Date, FetchAs::Text, kSqltChr, 9};
    case kSqltTimestamp: case kSqltTimestampTz: case kSqltTimestampLtz:
        return {DataKind::Date, FetchAs::Text, kSqltChr, 28};
    case kSqltIntervalYm: case kSqltIntervalDs: return {DataKind::String, FetchAs::Text, kSqltChr, 30};
    case kSqltBin: return {DataKind::Raw, FetchAs::Text, kSqltChr, 0};
    case kSqltRdd: case kSqltRid: return {DataKind::String, FetchAs::Text, kSqltChr, 18};
    case kSqltClob: return {DataKind::Clob, FetchAs::Lob, kSqltClob, 10};
    case kSqltBlob: return {DataKind::Blob, FetchAs::Lob, kSqltBlob, 10};
    case kSqltBfile: return {DataKind::Blob, FetchAs::Lob, kSqltBfile, 10};
    case kSqltJson: case kSqltVector: return {DataKind::String, FetchAs::Pieces, kSqltChr, 30};
    case kSqltBoolean: return {DataKind::String, FetchAs::Boolean, kSqltBoolean, 5};
    case kSqltRset: return {DataKind::Other, FetchAs::Cursor, kSqltRset, 8};
    case kSqltNty:
        if (typeName == "XMLTYPE") return {DataKind::String, FetchAs::Pieces, kSqltChr, 30};
        return {DataKind::Other, FetchAs::Object, kSqltNty, 20};
    default: return {DataKind::Other, FetchAs::Undefined, 0, 10};
    }
}

size_t textWidth(ub2 type, ub2 dataSize, ub2 charSize)
{
    switch (type) {
    case kSqltBin: return dataSize * 2u + 2;
    case kSqltRdd: case kSqltRid: return 4000;
    case kSqltChr: case kSqltAfc: return std::max<size_t>(std::max(dataSize, charSize), 1) * 4;
    case kSqltDat: case kSqltAnsiDate: case kSqltTimestamp: case kSqltTimestampTz: case kSqltTimestampLtz: return 256;
    default: return 128;
    }
}

}  // namespace tvx::oracle::oci
