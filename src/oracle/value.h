// A value passed to or from the database: a bind variable's value, an OUT value.
#pragma once

#include <cstdint>
#include <string>

namespace tvx::oracle {

class Value {
public:
    enum class Kind { Empty, Null, Text, Integer, Float, Date };

    Value() = default;
    static Value null() { Value v; v.kind_ = Kind::Null; return v; }
    static Value text(std::string s) { Value v; v.kind_ = Kind::Text; v.text_ = std::move(s); return v; }
    static Value integer(int64_t n) { Value v; v.kind_ = Kind::Integer; v.integer_ = n; return v; }
    static Value floating(double d) { Value v; v.kind_ = Kind::Float; v.float_ = d; return v; }
    // A date travels as its text "YYYY-MM-DD HH:MM:SS".
    static Value date(std::string iso) { Value v; v.kind_ = Kind::Date; v.text_ = std::move(iso); return v; }

    Kind kind() const { return kind_; }
    bool isEmpty() const { return kind_ == Kind::Empty; }
    bool isNull() const { return kind_ == Kind::Null || kind_ == Kind::Empty; }
    int64_t asInteger() const;
    double asFloat() const;
    // The value as the program shows it: empty for empty and null.
    std::string asText() const;

    bool operator==(const Value& o) const = default;

private:
    Kind kind_ = Kind::Empty;
    std::string text_;
    int64_t integer_ = 0;
    double float_ = 0;
};

// Data type codes under which variables are declared to the access layer.
enum BindType : int {
    otInteger = 3,
    otFloat = 4,
    otString = 5,
    otLong = 8,
    otDate = 12,
    otObject = 108,  // an object or collection of a named type, its value the sandbox's encoding
    otCLOB = 112,
    otBLOB = 113,
};

}  // namespace tvx::oracle
