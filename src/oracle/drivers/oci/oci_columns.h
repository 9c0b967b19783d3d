// The select list of an open query: what each column is, the fetch buffers defined for it
// (an array of rows per round trip) and the display text of a fetched cell.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "oracle/drivers/oci/oci_bind_define.h"
#include "oracle/drivers/oci/oci_column_types.h"
#include "oracle/drivers/oci/oci_core.h"
#include "oracle/row_store.h"

namespace tvx::oracle::oci {

inline constexpr size_t kFetchArrayRows = 1000;
// Fetch buffers of one statement stay under this many bytes (fewer rows per round trip for
// very wide rows, such as LONG columns).
inline constexpr size_t kFetchBufferBytes = 16u << 20;

// LONG and LONG RAW values come in pieces (a dynamic define) and whole up to this many bytes
// (LONG RAW counts its hex digits); the rest of a longer value is dropped.
inline constexpr size_t kLongLimit = 16u << 20;
// Since each such value may reach kLongLimit, a round trip brings only as many rows as this
// many bytes hold at that size.
inline constexpr size_t kPiecewiseBatchBytes = 64u << 20;

// A fetched CLOB cell shows this many UTF-16 units of its content (read in one round trip); the
// whole content stays reachable through the cell's locator.
inline constexpr size_t kShownClobChars = 32767;

// A LONG or LONG RAW value of one row, as its pieces arrive.
struct PiecewiseValue {
    std::string bytes;
    size_t pieceStart = 0;  // where the piece the client is filling starts in `bytes`
    ub4 pieceLength = 0;    // its room, then what the client put there
    bool started = false;
    bool discarding = false;  // past kLongLimit: the pieces go to a scratch buffer
};

struct ColumnBuffer {
    ColumnInfo info;
    ub2 serverType = 0;
    FetchAs fetch = FetchAs::Undefined;
    ub2 defineType = 0;
    ub1 form = kFormImplicit;
    std::string typeName;  // what an object column shows: "(SCHEMA.TYPE)"
    void* tdo = nullptr;   // its type descriptor, pinned in the object cache
    size_t width = 0;    // bytes per row of a text define
    std::vector<char> data;
    std::vector<sb2> ind;
    LengthArray rlen;
    std::vector<ub2> rcode;
    std::vector<void*> locators;  // LOB locators, nested cursor statements or object instances
    std::vector<void*> objectInds;
    std::vector<int32_t> booleans;
    std::vector<PiecewiseValue> pieces;
    std::vector<char> scratch;
};

class ResultColumns {
public:
    ResultColumns() = default;
    ~ResultColumns() { release(); }
    ResultColumns(const ResultColumns&) = delete;
    ResultColumns& operator=(const ResultColumns&) = delete;

    // Describes the select list and defines the fetch buffers; returns the rows per round trip.
    size_t describeAndDefine(const std::shared_ptr<SessionCore>& core, void* stmt);
    // Before each round trip: the piecewise values start again.
    void beforeFetch();
    // After a round trip that brought `rows` rows: the pieces of each value are put together.
    void afterFetch(size_t rows);
    // Appends fetched row `i` of the buffers to `rows`.
    void appendRow(size_t i, RowStore& rows);
    std::vector<ColumnInfo> infos() const;
    // Frees the LOB locators still held by the buffers.
    void release();

private:
    void describe(void* stmt);
    void describeColumn(ColumnBuffer& c, void* param);
    void define(void* stmt, size_t arrayRows);
    void defineColumn(void* stmt, ub4 position, ColumnBuffer& c, size_t arrayRows);
    bool appendTextRow(size_t i, RowStore& rows);
    void appendLob(ColumnBuffer& c, size_t i, RowStore& rows);
    void appendCell(ColumnBuffer& c, size_t i, RowStore& rows);
    void appendOtherCell(ColumnBuffer& c, size_t i, RowStore& rows);

    std::shared_ptr<SessionCore> core_;
    std::vector<ColumnBuffer> columns_;
    bool allText_ = false;  // every column is text: rows are stored whole
    std::vector<std::string_view> cells_;  // the row being stored
    std::vector<uint32_t> cellEnds_;
};

// The text shown for a column of a type the driver does not fetch.
std::string unsupportedTypeText(int oracleType);

}  // namespace tvx::oracle::oci
