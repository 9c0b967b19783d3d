#include "oracle/drivers/oci/oci_driver.h"

#include <mutex>

#include "oracle/drivers/oci/oci_connection.h"
#include "oracle/drivers/oci/tnsnames.h"

namespace tvx::oracle::oci {
namespace {

class OciDriver : public Driver {
public:
    explicit OciDriver(OciDriverOptions options) : options_(std::move(options)) {}

    std::string name() const override { return "oci"; }
    bool serves(const std::string&) const override { return true; }

    LogonResult logOn(const LogonRequest& request) override
    {
        return openSession(library(), request, nullptr);
    }

    LogonResult logOnChangingPassword(const LogonRequest& request, const std::string& newPassword) override
    {
        return openSession(library(), request, &newPassword);
    }

    std::vector<std::string> serviceNames() const override
    {
        std::string libraryFolder;
        {
            std::lock_guard lock(mutex_);
            libraryFolder = libraryFolder_;
        }
        return netServiceNames(configFolder(libraryFolder));
    }

private:
    std::shared_ptr<const OciLibrary> library()
    {
        auto lib = OciLibrary::load(options_.libraryPath);
        std::lock_guard lock(mutex_);
        libraryFolder_ = lib->folder();
        return lib;
    }

    OciDriverOptions options_;
    mutable std::mutex mutex_;
    std::string libraryFolder_;  // of the library once loaded: Instant Client keeps network/admin there
};

}  // namespace

std::shared_ptr<Driver> makeOciDriver(OciDriverOptions options)
{
    return std::make_shared<OciDriver>(std::move(options));
}

}  // namespace tvx::oracle::oci
