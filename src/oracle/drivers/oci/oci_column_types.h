// How each type a select list may report is fetched and shown. Every column gets a define, so
// no query fails because of a column this program cannot show (a fetch with a column left
// undefined is refused by the client when no column is defined at all).
#pragma once

#include <string>

#include "oracle/drivers/oci/oci_api.h"
#include "oracle/row_store.h"

namespace tvx::oracle::oci {

enum class FetchAs {
    Text,       // fixed-size text buffers: the server converts under the session's NLS settings
    Pieces,     // text that may be long, in pieces through a callback: LONG, XMLTYPE, JSON, VECTOR
    Lob,        // LOB locators
    Boolean,    // a 32-bit integer
    Cursor,     // a statement handle per row, shown as a placeholder
    Object,     // an instance in the object cache, shown as a placeholder naming its type
    Undefined,  // a type this driver does not know
};

struct TypeRule {
    DataKind kind;
    FetchAs fetch;
    ub2 defineType;
    int displayWidth;  // 0: from the column's size
};

// `typeName` is the object type of a kSqltNty column ("XMLTYPE", "SDO_GEOMETRY" ...).
TypeRule ruleFor(ub2 serverType, const std::string& typeName);
// Bytes per row of a text define.
size_t textWidth(ub2 serverType, ub2 dataSize, ub2 charSize);
// What a BOOLEAN value shows, as SQL*Plus does.
inline const char* booleanText(int32_t value) { return value ? "TRUE" : "FALSE"; }

}  // namespace tvx::oracle::oci
