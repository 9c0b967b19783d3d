#include "oracle/drivers/oci/oci_library.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>

#include "oracle/oracle_error.h"

namespace tvx::oracle::oci {
namespace {

// Not an ORA- number: the client itself is missing or unusable.
constexpr int kClientUnusable = 0;

struct Symbol {
    const char* name;
    void** slot;
    bool optional = false;  // one of a pair where either will do, checked after resolving
};

std::vector<Symbol> symbolsOf(OciApi& a)
{
    auto slot = [](auto& fn) { return reinterpret_cast<void**>(&fn); };
    return {
        {"OCIEnvNlsCreate", slot(a.envNlsCreate)},   {"OCIHandleAlloc", slot(a.handleAlloc)},
        {"OCIHandleFree", slot(a.handleFree)},       {"OCIDescriptorAlloc", slot(a.descriptorAlloc)},
        {"OCIDescriptorFree", slot(a.descriptorFree)}, {"OCIAttrGet", slot(a.attrGet)},
        {"OCIAttrSet", slot(a.attrSet)},             {"OCIServerAttach", slot(a.serverAttach)},
        {"OCIServerDetach", slot(a.serverDetach)},   {"OCISessionBegin", slot(a.sessionBegin)},
        {"OCISessionEnd", slot(a.sessionEnd)},       {"OCIPasswordChange", slot(a.passwordChange)},
        {"OCIStmtPrepare2", slot(a.stmtPrepare2)},   {"OCIStmtRelease", slot(a.stmtRelease)},
        {"OCIStmtExecute", slot(a.stmtExecute)},     {"OCIBindByName2", slot(a.bindByName2), true},
        {"OCIDefineByPos2", slot(a.defineByPos2), true}, {"OCIBindByName", slot(a.bindByName), true},
        {"OCIDefineByPos", slot(a.defineByPos), true}, {"OCIDefineDynamic", slot(a.defineDynamic)},
        {"OCIServerRelease2", slot(a.serverRelease2), true}, {"OCIServerRelease", slot(a.serverRelease), true},
        {"OCIStmtFetch2", slot(a.stmtFetch2)},
        {"OCIParamGet", slot(a.paramGet)},           {"OCIErrorGet", slot(a.errorGet)},
        {"OCIBreak", slot(a.breakCall)},             {"OCIClientVersion", slot(a.clientVersion)},
        {"OCIServerVersion", slot(a.serverVersion)}, {"OCITransCommit", slot(a.transCommit)},
        {"OCITransRollback", slot(a.transRollback)}, {"OCILobRead2", slot(a.lobRead2)},
        {"OCILobWrite2", slot(a.lobWrite2)},         {"OCILobTrim2", slot(a.lobTrim2)},
        {"OCILobGetLength2", slot(a.lobGetLength2)}, {"OCILobCreateTemporary", slot(a.lobCreateTemporary)},
        {"OCILobFreeTemporary", slot(a.lobFreeTemporary)}, {"OCILobOpen", slot(a.lobOpen)},
        {"OCILobClose", slot(a.lobClose)},           {"OCILobLocatorIsInit", slot(a.lobLocatorIsInit)},
        {"OCIObjectPin", slot(a.objectPin)},         {"OCIDefineObject", slot(a.defineObject)},
        {"OCIObjectFree", slot(a.objectFree)},
    };
}

bool isFolder(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string folderOf(void* handle)
{
    char origin[PATH_MAX] = {};
    if (dlinfo(handle, RTLD_DI_ORIGIN, origin) != 0)
        return {};
    return origin;
}

std::string envValue(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

// The name of a function the library lacks and the driver cannot do without, or empty.
std::string missingFunction(const OciApi& a)
{
    if (!(a.bindByName2 && a.defineByPos2) && !(a.bindByName && a.defineByPos))
        return a.bindByName2 || a.bindByName ? "OCIDefineByPos" : "OCIBindByName";
    if (!a.serverRelease2 && !a.serverRelease)
        return "OCIServerRelease";
    return {};
}

std::string help()
{
    return "Install Oracle Instant Client (Basic or Basic Light, 10.2 or later, 64-bit) or a full Oracle client, "
           "then set " + std::string(kLibraryVariable) +
           " to the folder holding libclntsh.so (or to the file itself), or add that folder to LD_LIBRARY_PATH, "
           "or set ORACLE_HOME.";
}

}  // namespace

const std::vector<std::string>& clientLibraryNames()
{
    static const std::vector<std::string> names = {"libclntsh.so",      "libclntsh.so.23.1", "libclntsh.so.21.1",
                                                   "libclntsh.so.20.1", "libclntsh.so.19.1", "libclntsh.so.18.1",
                                                   "libclntsh.so.12.1", "libclntsh.so.11.1", "libclntsh.so.10.1"};
    return names;
}

// Tries candidate files in order, keeping the first loader message for the final error.
struct LibraryLoader {
    std::string firstError;
    std::vector<std::string> tried;

    void* open(const std::string& file)
    {
        tried.push_back(file);
        void* h = dlopen(file.c_str(), RTLD_LAZY | RTLD_LOCAL);
        if (!h && firstError.empty())
            if (const char* e = dlerror())
                firstError = e;
        return h;
    }

    void* openIn(const std::string& folder)
    {
        for (const auto& name : clientLibraryNames())
            if (void* h = open(folder + "/" + name))
                return h;
        return nullptr;
    }

    void* search(const std::string& configured)
    {
        if (!configured.empty())
            return isFolder(configured) ? openIn(configured) : open(configured);
        for (const auto& name : clientLibraryNames())
            if (void* h = open(name))
                return h;
        std::string home = envValue("ORACLE_HOME");
        return home.empty() ? nullptr : openIn(home + "/lib");
    }

    static std::shared_ptr<OciLibrary> resolve(void* handle)
    {
        auto lib = std::make_shared<OciLibrary>(handle, folderOf(handle));
        std::string missing;
        for (const Symbol& s : symbolsOf(lib->api_)) {
            dlerror();
            *s.slot = dlsym(handle, s.name);
            if (!*s.slot && !s.optional && missing.empty())
                missing = s.name;
        }
        if (missing.empty())
            missing = missingFunction(lib->api_);
        if (!missing.empty()) {
            std::string where = lib->folder_.empty() ? "the Oracle client library" : lib->folder_ + "/libclntsh.so";
            dlclose(handle);
            throw OracleError(kClientUnusable, "The Oracle client library " + where + " lacks the function " +
                                                   missing + " (a client older than 10.2, or not an Oracle client). " +
                                                   help());
        }
        lib->api_.clientVersion(&lib->version_[0], &lib->version_[1], &lib->version_[2], &lib->version_[3],
                                &lib->version_[4]);
        return lib;
    }
};

std::shared_ptr<const OciLibrary> OciLibrary::load(const std::string& configuredPath)
{
    static std::mutex mutex;
    static std::map<void*, std::shared_ptr<const OciLibrary>> loaded;
    std::lock_guard lock(mutex);

    std::string configured = configuredPath.empty() ? envValue(kLibraryVariable) : configuredPath;
    LibraryLoader loader;
    void* handle = loader.search(configured);
    if (!handle) {
        std::string where = configured.empty() ? "through the loader's search path or $ORACLE_HOME/lib"
                                               : "in " + configured;
        throw OracleError(kClientUnusable, "Cannot load the Oracle client library (libclntsh.so) " + where + ": " +
                                               (loader.firstError.empty() ? "not found" : loader.firstError) + ". " +
                                               help());
    }
    if (auto it = loaded.find(handle); it != loaded.end()) {
        dlclose(handle);  // drops the reference this search added; the first one keeps it loaded
        return it->second;
    }
    auto lib = LibraryLoader::resolve(handle);
    loaded.emplace(handle, lib);
    return lib;
}

std::string OciLibrary::clientVersion() const
{
    const sword* v = version_;
    return std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]) + "." +
           std::to_string(v[3]) + "." + std::to_string(v[4]);
}

}  // namespace tvx::oracle::oci
