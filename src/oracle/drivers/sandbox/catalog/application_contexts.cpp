#include "oracle/drivers/sandbox/catalog/application_contexts.h"

#include <sqlite3.h>

#include "oracle/drivers/sandbox/session_context.h"

namespace tvx::oracle::sandbox {
namespace {

std::string upper(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

constexpr char kSep = '\x1f';

std::string localKey(const std::string& ns, const std::string& attribute) { return upper(ns) + kSep + upper(attribute); }

// erases the keys starting with `prefix` that `keep` does not keep
template <typename Map, typename Keep>
void eraseMatching(Map& values, const std::string& prefix, Keep keep)
{
    for (auto it = values.lower_bound(prefix); it != values.end() && it->first.compare(0, prefix.size(), prefix) == 0;)
        it = keep(it->first) ? std::next(it) : values.erase(it);
}

}  // namespace

std::optional<ContextDefinition> findContext(sqlite3* db, const std::string& ns)
{
    sqlite3_stmt* st = nullptr;
    std::optional<ContextDefinition> found;
    if (sqlite3_prepare_v2(db, "SELECT schema, package, type FROM main.sbx_contexts WHERE namespace = ?1", -1, &st, nullptr) ==
        SQLITE_OK) {
        sqlite3_bind_text(st, 1, upper(ns).c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW) {
            ContextDefinition d;
            d.schema = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            d.package = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
            d.global = std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 2))) == "ACCESSED GLOBALLY";
            found = d;
        }
    }
    sqlite3_finalize(st);
    return found;
}

void setContextValue(SessionContext& s, const ContextDefinition& d, const std::string& ns, const std::string& attribute,
                     const std::string& value, const std::string& clientId)
{
    std::string key = localKey(ns, attribute);
    if (!d.global || !s.store) {
        s.contextValues[key] = value;
        return;
    }
    std::lock_guard<std::mutex> lock(s.store->contextMutex);
    s.store->globalContextValues[key + kSep + clientId] = value;
}

void clearContextValues(SessionContext& s, const ContextDefinition& d, const std::string& ns, const std::string& attribute,
                        const std::string& clientId)
{
    if (!d.global || !s.store) {
        if (attribute.empty()) eraseMatching(s.contextValues, upper(ns) + kSep, [](const std::string&) { return false; });
        else s.contextValues.erase(localKey(ns, attribute));
        return;
    }
    std::string prefix = upper(ns) + kSep;
    if (!attribute.empty()) prefix += upper(attribute) + kSep;
    std::lock_guard<std::mutex> lock(s.store->contextMutex);
    eraseMatching(s.store->globalContextValues, prefix, [&](const std::string& k) {
        return !clientId.empty() && k.substr(k.rfind(kSep) + 1) != clientId;
    });
}

std::optional<std::string> contextValue(SessionContext& s, const std::string& ns, const std::string& attribute)
{
    std::string key = localKey(ns, attribute);
    auto local = s.contextValues.find(key);
    if (local != s.contextValues.end()) return local->second;
    if (!s.store) return std::nullopt;
    std::lock_guard<std::mutex> lock(s.store->contextMutex);
    const auto& global = s.store->globalContextValues;
    if (!s.clientIdentifier.empty()) {
        auto own = global.find(key + kSep + s.clientIdentifier);
        if (own != global.end()) return own->second;
    }
    auto any = global.find(key + kSep);
    if (any != global.end()) return any->second;
    return std::nullopt;
}

}  // namespace tvx::oracle::sandbox
