// The net service names of tnsnames.ora.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "oracle/drivers/oci/oci_driver.h"
#include "oracle/drivers/oci/tnsnames.h"

namespace tvx::oracle::oci::test {
namespace {

TEST(TnsNames, NamesAreTheEntriesAtTopLevel)
{
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"ORCL = (DESCRIPTION = (ADDRESS = (PROTOCOL = TCP)(HOST = h)(PORT = 1521))\n (CONNECT_DATA = (SERVICE_NAME = orcl)))\n",
         {"ORCL"}},
        {"# a comment = (not an entry)\nsales, sales.world =\n  (DESCRIPTION=(ADDRESS=(HOST=x)))\nhr=(DESCRIPTION=)\n",
         {"sales", "sales.world", "hr"}},
        {"", {}},
    };
    for (const auto& [text, expected] : cases) {
        std::vector<std::string> includes;
        EXPECT_EQ(parseNetServiceNames(text, includes), expected) << text;
    }
}

TEST(TnsNames, TheDriverListsTheFileUnderTnsAdminWithItsIncludes)
{
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("tvx-tns-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "tnsnames.ora") << "zeta = (DESCRIPTION=)\nIFILE = " << (dir / "more.ora").string()
                                        << "\nalpha=(DESCRIPTION=)\n";
    std::ofstream(dir / "more.ora") << "Middle = (DESCRIPTION=)\nalpha = (DESCRIPTION=)\n";
    ::setenv("TNS_ADMIN", dir.c_str(), 1);
    EXPECT_EQ(makeOciDriver()->serviceNames(), (std::vector<std::string>{"ALPHA", "MIDDLE", "ZETA"}));
    ::unsetenv("TNS_ADMIN");
    fs::remove_all(dir);
}

}  // namespace
}  // namespace tvx::oracle::oci::test
