#include "oracle/drivers/oci/oci_bind_define.h"

#include <algorithm>
#include <climits>

namespace tvx::oracle::oci {
namespace {

sb4 narrowSize(sb8 size) { return static_cast<sb4>(std::min<sb8>(size, INT32_MAX)); }

}  // namespace

void LengthArray::assign(size_t count, ub4 value, bool wide)
{
    wide_ = wide;
    if (wide) {
        wide32_.assign(count, value);
        narrow16_.clear();
    } else {
        narrow16_.assign(count, static_cast<ub2>(std::min<ub4>(value, UINT16_MAX)));
        wide32_.clear();
    }
}

void LengthArray::set(size_t i, ub4 value)
{
    if (wide_)
        wide32_[i] = value;
    else
        narrow16_[i] = static_cast<ub2>(std::min<ub4>(value, UINT16_MAX));
}

sword bindByName(SessionCore& core, void* stmt, std::string_view placeholder, void* valuep, sb8 size, ub2 dty,
                 void* ind, LengthArray* lengths, ub2* rcode, ub4 maxElements, ub4* elements)
{
    void* handle = nullptr;
    void* alen = lengths ? lengths->data() : nullptr;
    auto nameLength = static_cast<sb4>(placeholder.size());
    if (core.library->wideLengths())
        return core.api.bindByName2(stmt, &handle, core.err, placeholder.data(), nameLength, valuep, size, dty, ind,
                                    static_cast<ub4*>(alen), rcode, maxElements, elements, kDefault);
    return core.api.bindByName(stmt, &handle, core.err, placeholder.data(), nameLength, valuep, narrowSize(size), dty,
                               ind, static_cast<ub2*>(alen), rcode, maxElements, elements, kDefault);
}

sword defineByPos(SessionCore& core, void* stmt, void** define, ub4 position, void* valuep, sb8 size, ub2 dty,
                  void* ind, LengthArray* lengths, ub2* rcode, ub4 mode)
{
    void* rlen = lengths ? lengths->data() : nullptr;
    if (core.library->wideLengths())
        return core.api.defineByPos2(stmt, define, core.err, position, valuep, size, dty, ind, static_cast<ub4*>(rlen),
                                     rcode, mode);
    return core.api.defineByPos(stmt, define, core.err, position, valuep, narrowSize(size), dty, ind,
                                static_cast<ub2*>(rlen), rcode, mode);
}

}  // namespace tvx::oracle::oci
