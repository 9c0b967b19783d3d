// Finding and loading the Oracle client library (Instant Client or a full client) at run time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "oracle/drivers/oci/oci_api.h"

namespace tvx::oracle::oci {

// The environment variable naming the client library: its file or the folder holding it.
inline constexpr const char* kLibraryVariable = "TARVEX_OCI_LIB";

// The file names tried in a folder and through the loader's search, newest client first.
const std::vector<std::string>& clientLibraryNames();

class OciLibrary {
public:
    // Loads the client library and resolves every entry point the driver uses. `configured` is
    // the library file or folder from a setting; empty takes the environment variable, and when
    // that is empty too the loader's search and then $ORACLE_HOME/lib are tried. A library once
    // loaded stays loaded for the life of the process (client libraries do not support being
    // unloaded). Throws OracleError with one readable message when nothing usable is found.
    static std::shared_ptr<const OciLibrary> load(const std::string& configured);

    const OciApi& api() const { return api_; }
    // The folder the library was loaded from (empty when the loader could not tell).
    const std::string& folder() const { return folder_; }
    // "23.5.0.24.7"
    std::string clientVersion() const;
    int clientMajor() const { return version_[0]; }
    // Binds and defines with 64-bit sizes and 32-bit lengths (OCIBindByName2, client 12.1 and
    // later); older clients have 16-bit lengths.
    bool wideLengths() const { return api_.bindByName2 && api_.defineByPos2; }
    // OCI_ATTR_UB8_ROW_COUNT: client 12.1 and later.
    bool hasUb8RowCount() const { return version_[0] >= 12; }

    OciLibrary(void* handle, std::string folder) : handle_(handle), folder_(std::move(folder)) {}

private:
    void* handle_;
    std::string folder_;
    OciApi api_;
    sword version_[5] = {};
    friend struct LibraryLoader;
};

}  // namespace tvx::oracle::oci
