#include "engine/column_format.h"

#include "text/vx_str_utils.h"

namespace tvx {

const ColumnFormat* FindColumnFormat(const std::vector<ColumnFormat>& formats, std::string_view column)
{
    for (const ColumnFormat& f : formats)
        if (SameName(f.column, column)) return &f;
    return nullptr;
}

ColumnFormat* FindColumnFormat(std::vector<ColumnFormat>& formats, std::string_view column)
{
    return const_cast<ColumnFormat*>(FindColumnFormat(static_cast<const std::vector<ColumnFormat>&>(formats), column));
}

}  // namespace tvx
