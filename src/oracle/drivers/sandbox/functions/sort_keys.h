// The ORDER BY keys of the sandbox's ordered aggregates (LISTAGG, KEEP, WITHIN GROUP): values as
// Oracle orders them, and tuples of them in the order of ORDER BY k1 [DESC] [NULLS FIRST | LAST], ...
#pragma once

#include <string>
#include <vector>

struct sqlite3_value;

namespace tvx::oracle::sandbox {

// A value as Oracle orders it: numbers by value, dates and text by their bytes.
// NULL sorts after every value (NULLS LAST ascending, FIRST descending).
struct Key {
    bool null = false;
    bool number = false;
    double n = 0;
    std::string s;
    bool operator==(const Key& o) const { return null == o.null && number == o.number && n == o.n && s == o.s; }
    bool operator<(const Key& o) const
    {
        if (null || o.null) return !null && o.null;
        if (number != o.number) return number;
        return number ? n < o.n : s < o.s;
    }
};

Key keyOf(sqlite3_value* v);

using Keys = std::vector<Key>;

// How the keys sort: bit i for DESC of key i, bit kNullsFlipped + i when key i places its NULLs
// against its direction's default (NULLS FIRST ascending, NULLS LAST descending).
inline constexpr int kNullsFlipped = 32;

// a before b: negative; after: positive; equal: 0.
int compare(const Keys& a, const Keys& b, long long order);

}  // namespace tvx::oracle::sandbox
