// The values a PL/SQL program works with: scalars as SQLite keeps them (integers stay exact,
// other numbers are doubles, dates are ISO texts), booleans, records, collections and cursors.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace tvx::oracle::sandbox::plsql {

struct Record;
struct Collection;
struct CursorState;

// Where a LOB fetched from a row lives: writes through DBMS_LOB go back to it.
struct LobRef {
    std::string table;   // "SCHEMA"."TABLE"
    std::string column;  // "COLUMN"
    long long rowid = 0;
    bool locked = false;  // fetched by SELECT ... FOR UPDATE
};

class PlValue {
public:
    enum class Kind { Null, Integer, Number, Text, Date, Boolean, Record, Collection, Cursor };

    PlValue() = default;
    static PlValue integer(int64_t v) { PlValue p; p.kind_ = Kind::Integer; p.i_ = v; return p; }
    static PlValue number(double v);
    static PlValue text(std::string s);  // '' is NULL, as in Oracle
    static PlValue date(std::string iso) { PlValue p; p.kind_ = Kind::Date; p.s_ = std::move(iso); return p; }
    static PlValue boolean(bool b) { PlValue p; p.kind_ = Kind::Boolean; p.i_ = b; return p; }
    static PlValue record(std::shared_ptr<Record> r);
    static PlValue collection(std::shared_ptr<Collection> c);
    static PlValue cursor(std::shared_ptr<CursorState> c);

    Kind kind() const { return kind_; }
    bool isNull() const { return kind_ == Kind::Null; }
    bool isNumeric() const { return kind_ == Kind::Integer || kind_ == Kind::Number; }
    int64_t asInteger() const;  // numbers are rounded; texts are converted (ORA-06502 when not numeric)
    double asDouble() const;
    bool asBool() const { return kind_ == Kind::Boolean && i_ != 0; }
    // The text Oracle's implicit conversion gives; dates in `dateFormat`.
    std::string asText(const std::string& dateFormat = "DD.MM.RR") const;
    const std::string& rawText() const { return s_; }  // Text and Date
    Record* rec() const { return kind_ == Kind::Record ? static_cast<Record*>(obj_.get()) : nullptr; }
    // Collections are shared between copies until one of them changes: read through coll(),
    // change through ownColl(), which first gives this value a collection of its own.
    const Collection* coll() const { return kind_ == Kind::Collection ? static_cast<Collection*>(obj_.get()) : nullptr; }
    Collection* ownColl();
    CursorState* cur() const { return kind_ == Kind::Cursor ? static_cast<CursorState*>(obj_.get()) : nullptr; }
    std::shared_ptr<Collection> collPtr() const { return coll() ? std::static_pointer_cast<Collection>(obj_) : nullptr; }
    std::shared_ptr<CursorState> curPtr() const { return cur() ? std::static_pointer_cast<CursorState>(obj_) : nullptr; }
    const std::shared_ptr<const LobRef>& lob() const { return lob_; }
    void setLob(std::shared_ptr<const LobRef> l) { lob_ = std::move(l); }
    // A copy that behaves as a value of its own: records and collections are values in PL/SQL.
    // Records are copied; collections are shared until either side changes (see ownColl).
    PlValue deepCopy() const;

private:
    Kind kind_ = Kind::Null;
    // kept small: a collection of a million rows holds millions of these
    union {
        int64_t i_ = 0;  // Integer, Boolean
        double d_;       // Number
    };
    std::string s_;
    std::shared_ptr<void> obj_;  // the Record, Collection or CursorState `kind_` says
    std::shared_ptr<const LobRef> lob_;
};

struct Record {
    std::vector<std::string> names;  // upper-case field names, in order
    std::vector<PlValue> values;
    std::string objectType;  // OWNER.NAME of an object type's instance; empty for a plain record
    bool atomicNull = false;  // an object variable not yet given an instance: the object IS NULL
    PlValue* field(const std::string& name);
};

using CollectionKey = std::variant<int64_t, std::string>;
// The type of what COLLECT builds without a CAST: a collection variable it is assigned to makes
// it of the variable's own type.
inline constexpr const char* kCollectType = "SYS.SYSTPCOLLECT";
class CompactRows;

struct Collection {
    using Items = std::map<CollectionKey, PlValue>;

    bool byText = false;    // INDEX BY VARCHAR2
    bool dense = false;     // nested table or VARRAY: needs EXTEND
    bool initialized = true;
    std::string typeName;   // OWNER.NAME of a stored nested table or VARRAY type; empty for a local one
    std::shared_ptr<const struct TypeSpec> element;

    // The elements by key. Rows held compactly (keys 1 .. N) are turned into this form first:
    // whoever keeps a pointer to an element or changes the collection comes here.
    Items& items();
    const Items& items() const;
    // Reads that leave compact rows compact.
    size_t size() const;
    bool empty() const { return size() == 0; }
    std::optional<CollectionKey> first() const;
    std::optional<CollectionKey> last() const;
    std::optional<CollectionKey> next(const CollectionKey& k) const;
    std::optional<CollectionKey> prior(const CollectionKey& k) const;
    bool contains(const CollectionKey& k) const;
    // The element at k; false when there is none.
    bool get(const CollectionKey& k, PlValue& out) const;
    // Each element in key order; compact rows stay compact, their elements made one at a time.
    void forEach(const std::function<void(const CollectionKey&, const PlValue&)>& f) const;
    // Compact rows, or null when the elements are in items().
    const CompactRows* compact() const { return compact_.get(); }
    // The elements become `rows` (keys 1 .. N).
    void setCompact(std::shared_ptr<const CompactRows> rows);
    void clear() { setCompact(nullptr); }

private:
    mutable Items items_;
    mutable std::shared_ptr<const CompactRows> compact_;  // shared by copies: it never changes
    void open() const;
    std::optional<int64_t> compactIndex(const CollectionKey& k) const;
};

// Texts of numbers as Oracle prints them with TO_CHAR and no format.
std::string numberText(double v);

}  // namespace tvx::oracle::sandbox::plsql
