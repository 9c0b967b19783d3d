// Splitting a connect string "user/password@database [AS mode]" into its parts.
#pragma once

#include <string>

#include "oracle/driver.h"

namespace tvx::oracle {

struct ConnectString {
    std::string username;
    std::string password;
    std::string database;
    std::string modeText;  // the text after " AS ", trimmed; empty when absent
    ConnectMode mode = ConnectMode::Normal;
    // Where the password stands in the text that was split: bytes [passwordBegin, passwordEnd);
    // both npos when there is no password.
    size_t passwordBegin = std::string::npos;
    size_t passwordEnd = std::string::npos;
};

// Tabs count as blanks; " AS " is found regardless of letter case. Outside double quotes the
// first "/" before any "@" starts the password and the first "@" starts the database; the
// quotes stay in the parts.
ConnectString splitConnectString(const std::string& text);

ConnectMode connectModeFromText(const std::string& text);
// "" for normal, "SYSDBA", "SYSOPER".
std::string connectModeText(ConnectMode mode);

}  // namespace tvx::oracle
