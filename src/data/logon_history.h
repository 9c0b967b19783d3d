// The connections used since the program started, passwords included. Kept in memory only:
// nothing of it is ever written to a file.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tvx {

class THistoryItem {
public:
    std::string UserName;
    std::string Password;
    std::string Database;
    std::string Mode;  // "", "SYSDBA" or "SYSOPER"

    // USER, then "@DB" when there is a database, then " as MODE" when there is a mode.
    std::string DisplayText() const;
};

class THistoryItems {
public:
    // The entry of this connection, added when it is new; its fields take the given values
    // (split again as one connect string). Null for an empty user name.
    THistoryItem* FindOrAdd(const std::string& userName, const std::string& password, const std::string& modeText,
                            const std::string& database);
    int Count() const { return static_cast<int>(items_.size()); }
    THistoryItem& operator[](int index) { return *items_[index]; }

private:
    std::vector<std::unique_ptr<THistoryItem>> items_;  // entries keep their address as more are added
};

}  // namespace tvx
