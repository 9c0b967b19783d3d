#include "data/logon_history.h"

#include "text/vx_str_utils.h"
#include "oracle/connect_string.h"

namespace tvx {

std::string THistoryItem::DisplayText() const
{
    std::string text = UserName;
    if (!Database.empty())
        text += "@" + Database;
    if (!Mode.empty())
        text += " as " + Mode;
    return text;
}

THistoryItem* THistoryItems::FindOrAdd(const std::string& userName, const std::string& password,
                                       const std::string& modeText, const std::string& database)
{
    if (userName.empty())
        return nullptr;
    std::string joined = userName;
    if (!password.empty())
        joined += "/" + password;
    if (!database.empty())
        joined += "@" + database;
    if (!modeText.empty())
        joined += " as " + modeText;
    const oracle::ConnectString parts = oracle::splitConnectString(joined);
    const std::string mode = UpperAscii(parts.modeText);

    std::string search = UpperAscii(parts.username);
    if (!parts.database.empty())
        search += "@" + UpperAscii(parts.database);
    if (!mode.empty())
        search += " AS " + mode;

    THistoryItem* found = nullptr;
    for (auto it = items_.rbegin(); it != items_.rend() && !found; ++it)
        if (UpperAscii((*it)->DisplayText()) == search)
            found = it->get();
    if (!found) {
        items_.push_back(std::make_unique<THistoryItem>());
        found = items_.back().get();
    }
    found->UserName = parts.username;
    found->Password = parts.password;
    found->Database = parts.database;
    found->Mode = mode;
    return found;
}

}  // namespace tvx
