#include "oracle/drivers/sandbox/functions/null_skipping_windows.h"

#include <sqlite3.h>

#include <deque>
#include <new>

namespace tvx::oracle::sandbox {
namespace {

enum : int { kFromEnd = 1, kKeepNulls = 2 };

struct Frame {
    std::deque<sqlite3_value*> values;  // the frame's rows in order, NULLs included
    long long n = 1;
};

Frame* frameOf(sqlite3_context* c, bool create)
{
    auto** slot = static_cast<Frame**>(sqlite3_aggregate_context(c, create ? static_cast<int>(sizeof(Frame*)) : 0));
    if (!slot) return nullptr;
    if (!*slot && create) *slot = new (std::nothrow) Frame;
    return *slot;
}

void step(sqlite3_context* c, int n, sqlite3_value** a)
{
    Frame* f = frameOf(c, true);
    if (!f) return sqlite3_result_error_nomem(c);
    if (n > 1) f->n = sqlite3_value_int64(a[1]);
    f->values.push_back(sqlite3_value_dup(a[0]));
}

void inverse(sqlite3_context* c, int, sqlite3_value**)
{
    Frame* f = frameOf(c, false);
    if (!f || f->values.empty()) return;
    sqlite3_value_free(f->values.front());
    f->values.pop_front();
}

void value(sqlite3_context* c)
{
    Frame* f = frameOf(c, false);
    const int* flags = static_cast<const int*>(sqlite3_user_data(c));
    bool fromEnd = flags && (*flags & kFromEnd), keepNulls = flags && (*flags & kKeepNulls);
    if (!f || f->n < 1) return sqlite3_result_null(c);
    long long left = f->n;
    auto pick = [&](sqlite3_value* v) {
        if ((!keepNulls && sqlite3_value_type(v) == SQLITE_NULL) || --left > 0) return false;
        sqlite3_result_value(c, v);
        return true;
    };
    if (fromEnd) {
        for (auto it = f->values.rbegin(); it != f->values.rend(); ++it)
            if (pick(*it)) return;
    } else {
        for (sqlite3_value* v : f->values)
            if (pick(v)) return;
    }
    sqlite3_result_null(c);
}

void final(sqlite3_context* c)
{
    value(c);
    if (Frame* f = frameOf(c, false)) {
        for (sqlite3_value* v : f->values) sqlite3_value_free(v);
        delete f;
        *static_cast<Frame**>(sqlite3_aggregate_context(c, 0)) = nullptr;
    }
}

}  // namespace

void registerNullSkippingWindows(sqlite3* db)
{
    static int fromEnd = kFromEnd, fromEndWithNulls = kFromEnd | kKeepNulls;
    for (int args : {1, 2}) {
        sqlite3_create_window_function(db, "SBX_FIRST_NN", args, SQLITE_UTF8 | SQLITE_INNOCUOUS, nullptr, step, final, value, inverse, nullptr);
        sqlite3_create_window_function(db, "SBX_LAST_NN", args, SQLITE_UTF8 | SQLITE_INNOCUOUS, &fromEnd, step, final, value, inverse, nullptr);
    }
    // NTH_VALUE ... FROM LAST: the n-th row from the frame's end, NULL or not
    sqlite3_create_window_function(db, "SBX_NTH_LAST", 2, SQLITE_UTF8 | SQLITE_INNOCUOUS, &fromEndWithNulls, step, final, value, inverse,
                                   nullptr);
}

}  // namespace tvx::oracle::sandbox
