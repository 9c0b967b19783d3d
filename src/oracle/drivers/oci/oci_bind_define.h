// Binds and defines through whichever functions the client has: OCIBindByName2 /
// OCIDefineByPos2 (client 12.1 and later, 32-bit lengths) or OCIBindByName / OCIDefineByPos
// (older clients, 16-bit lengths; values over 2 GB cannot be bound there anyway).
#pragma once

#include <string_view>
#include <vector>

#include "oracle/drivers/oci/oci_core.h"

namespace tvx::oracle::oci {

// The actual lengths of a bind or define array, in the width the client writes them.
class LengthArray {
public:
    void assign(size_t count, ub4 value, bool wide);
    ub4 operator[](size_t i) const { return wide_ ? wide32_[i] : narrow16_[i]; }
    void set(size_t i, ub4 value);
    void* data() { return wide_ ? static_cast<void*>(wide32_.data()) : static_cast<void*>(narrow16_.data()); }

private:
    bool wide_ = true;
    std::vector<ub4> wide32_;
    std::vector<ub2> narrow16_;
};

// `lengths` may be null (no lengths: fixed-size values, LOB locators); otherwise it must have
// been assigned with the session's width (core.library->wideLengths()).
sword bindByName(SessionCore& core, void* stmt, std::string_view placeholder, void* valuep, sb8 size, ub2 dty,
                 void* ind, LengthArray* lengths, ub2* rcode, ub4 maxElements = 0, ub4* elements = nullptr);
sword defineByPos(SessionCore& core, void* stmt, void** define, ub4 position, void* valuep, sb8 size, ub2 dty,
                  void* ind, LengthArray* lengths, ub2* rcode, ub4 mode = kDefault);

}  // namespace tvx::oracle::oci
