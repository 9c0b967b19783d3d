// CREATE TABLE t OF object_type: a table whose columns are the type's attributes (the
// supertypes' first), made as the table with those columns written out.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace tvx::oracle::sandbox {

// The statement with OF type [(constraints)] replaced by the attribute columns (and the
// constraints); nullopt when it is no CREATE TABLE ... OF. `columns` gives "a NUMBER, b pt" for
// an object type's name as written, empty when it names none.
std::optional<std::string> expandObjectTable(const std::string& sql, const std::function<std::string(const std::string&)>& columns);

}  // namespace tvx::oracle::sandbox
