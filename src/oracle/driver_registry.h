// Chooses the driver that serves a database name.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "oracle/driver.h"

namespace tvx::oracle {

class DriverRegistry {
public:
    // The process-wide registry, holding the built-in drivers.
    static DriverRegistry& instance();

    // Drivers added later are asked first.
    void add(std::shared_ptr<Driver> driver);
    void remove(const std::shared_ptr<Driver>& driver);
    // The driver for `database`, or null when none serves it.
    std::shared_ptr<Driver> find(const std::string& database) const;
    std::vector<std::string> serviceNames() const;

private:
    std::vector<std::shared_ptr<Driver>> drivers_;
};

}  // namespace tvx::oracle
