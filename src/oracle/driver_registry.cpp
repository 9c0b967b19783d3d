#include "oracle/driver_registry.h"

#include <algorithm>
#include <set>

namespace tvx::oracle {

DriverRegistry& DriverRegistry::instance()
{
    static DriverRegistry registry;
    return registry;
}

void DriverRegistry::add(std::shared_ptr<Driver> driver)
{
    if (std::find(drivers_.begin(), drivers_.end(), driver) == drivers_.end())
        drivers_.push_back(std::move(driver));
}

void DriverRegistry::remove(const std::shared_ptr<Driver>& driver)
{
    std::erase(drivers_, driver);
}

std::shared_ptr<Driver> DriverRegistry::find(const std::string& database) const
{
    for (auto it = drivers_.rbegin(); it != drivers_.rend(); ++it)
        if ((*it)->serves(database))
            return *it;
    return nullptr;
}

std::vector<std::string> DriverRegistry::serviceNames() const
{
    std::set<std::string> names;
    for (const auto& d : drivers_)
        for (auto& n : d->serviceNames())
            names.insert(n);
    return {names.begin(), names.end()};
}

}  // namespace tvx::oracle
