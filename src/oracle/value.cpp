#include "oracle/value.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace tvx::oracle {

int64_t Value::asInteger() const
{
    switch (kind_) {
    case Kind::Integer: return integer_;
    case Kind::Float: return static_cast<int64_t>(std::llround(float_));
    case Kind::Text: {
        int64_t n = 0;
        const char* b = text_.data();
        while (b < text_.data() + text_.size() && *b == ' ') ++b;
        std::from_chars(b, text_.data() + text_.size(), n);
        return n;
    }
    default: return 0;
    }
}

double Value::asFloat() const
{
    switch (kind_) {
    case Kind::Integer: return static_cast<double>(integer_);
    case Kind::Float: return float_;
    case Kind::Text: {
        double d = 0;
        std::sscanf(text_.c_str(), "%lf", &d);
        return d;
    }
    default: return 0;
    }
}

std::string Value::asText() const
{
    switch (kind_) {
    case Kind::Text:
    case Kind::Date: return text_;
    case Kind::Integer: return std::to_string(integer_);
    case Kind::Float: {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.15g", float_);
        return buf;
    }
    default: return {};
    }
}

}  // namespace tvx::oracle
