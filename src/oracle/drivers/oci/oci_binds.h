// The buffer behind one bind variable: its value going in and, for PL/SQL and RETURNING, the
// value the server writes back.
#pragma once

#include <memory>
#include <vector>

#include "oracle/driver.h"
#include "oracle/drivers/oci/oci_bind_define.h"
#include "oracle/drivers/oci/oci_core.h"
#include "oracle/drivers/oci/oci_lob.h"

namespace tvx::oracle::oci {

class BoundVariable {
public:
    // Binds `variable` by name on a prepared statement. `capacity` is the room kept for a text
    // coming back.
    void bind(const std::shared_ptr<SessionCore>& core, void* stmt, BindVariable& variable, size_t capacity);
    // Writes the value the server left into the variable (the LOB locator stays the same object).
    void readBack(BindVariable& variable) const;

private:
    void prepareValue(const std::shared_ptr<SessionCore>& core, BindVariable& variable, size_t capacity);

    std::vector<char> data_;
    sb2 ind_ = 0;
    LengthArray alen_;
    ub2 rcode_ = 0;
    ub2 dty_ = kSqltChr;
    std::shared_ptr<OciLob> lob_;
};

}  // namespace tvx::oracle::oci
