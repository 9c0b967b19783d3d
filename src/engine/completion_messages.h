// The one-line feedback after a successful statement, chosen by its SQL function code.
#pragma once

#include <string>

namespace tvx {

// The message for a function code; codes 3, 4, 5 and 9 append the row count wording, codes
// without an entry give "Выполнено".
std::string CompletionMessage(int functionCode, long long rowCount);

}  // namespace tvx
