// Objects and collections as SQL values: one BLOB that carries the type's name and the
// attributes' names and values, so a row keeps an instance whole and a statement or a PL/SQL
// unit reads it back as it was written.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "oracle/drivers/sandbox/plsql/value.h"

namespace tvx::oracle::sandbox::plsql {

class Engine;

// True for a stored object or collection of a stored type: what SQL can hold of a record or
// a collection.
bool isSqlComposite(const PlValue& v);
// The BLOB of an instance. `sortKey` (a MAP method's value) goes first, so that SQL orders and
// compares the instances by it.
std::string encodeComposite(const PlValue& v, const PlValue* sortKey = nullptr);
bool isCompositeBlob(std::string_view blob);
PlValue decodeComposite(std::string_view blob);
// As the console shows an instance: PT(3, 'a', NULL), NUMS(1, 2); dates in `dateFormat`.
std::string compositeText(const PlValue& v, const std::string& dateFormat);
// The heading the console gives a column of objects: P(X, Y).
std::string compositeHeading(const PlValue& v, const std::string& column);
// The same for a column declared of the object type `type`; empty when `type` names none.
std::string objectColumnHeading(Engine& e, const std::string& type, const std::string& column);

}  // namespace tvx::oracle::sandbox::plsql
