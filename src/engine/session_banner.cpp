#include "engine/session_banner.h"

#include <cerrno>
#include <cstdlib>

#include "text/vx_str_utils.h"

namespace tvx {

int ServerVersionFromBanner(const std::string& banner, int previous)
{
    const std::string upper = UpperAscii(banner);
    size_t p = upper.find(" RELEASE ");
    std::string release;
    if (p != std::string::npos) {
        size_t start = p + 9;
        size_t blank = upper.find(' ', p + 10);  // the first blank after the release text begins
        if (blank != std::string::npos && blank >= start)
            release = upper.substr(start, blank - start);
    }
    if (!release.empty()) {
        for (char& c : release)
            if (c == '.') c = '0';
        errno = 0;
        char* end = nullptr;
        long long value = std::strtoll(release.c_str(), &end, 10);
        bool digitsOnly = release.find_first_not_of("0123456789") == std::string::npos;
        if (!digitsOnly || errno == ERANGE || *end != '\0' || value > 2147483647LL)
            return 1102000000;
        return static_cast<int>(value);
    }
    static const std::pair<const char*, int> fallbacks[] = {
        {" RELEASE 11.2", 1102000000}, {" RELEASE 11.1", 1101000000}, {" RELEASE 10.2", 1002000000},
        {" RELEASE 10.1", 1001000000}, {"ORACLE9", 900000000},         {"ORACLE8", 800000000},
    };
    for (const auto& [text, version] : fallbacks)
        if (upper.find(text) != std::string::npos)
            return version;
    return previous;
}

std::string ApplyAfterLogon(TVxOracleScript& script, oracle::Session& session)
{
    if (!session.connected())
        return {};
    std::string banner = session.versionBanner();
    script.ServerVersion = ServerVersionFromBanner(banner, script.ServerVersion);
    script.WriteLine("Подключение к:", clNavy);
    script.WriteLine(banner, clNavy);
    script.WriteSpacer();
    try {
        oracle::Query q(&session);
        q.setSQL("BEGIN DBMS_APPLICATION_INFO.SET_CLIENT_INFO(client_info => :client_info); END;");
        q.declareVariable("CLIENT_INFO", oracle::otString);
        q.setVariable("CLIENT_INFO", oracle::Value::text("Tarvex"));
        q.execute();
    } catch (const oracle::OracleError&) {
        // The client information is a courtesy to the server's administrators; a server that
        // refuses it still gives a working session.
    }
    return banner;
}

}  // namespace tvx
