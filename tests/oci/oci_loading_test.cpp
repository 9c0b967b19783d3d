// Finding the client library, and the one clear message when there is none usable.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "oci_fixture.h"
#include "oracle/drivers/oci/oci_library.h"

namespace tvx::oracle::oci::test {
namespace {

namespace fs = std::filesystem;

fs::path scratchFolder(const std::string& name)
{
    fs::path dir = fs::temp_directory_path() / ("tvx-oci-" + name + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// A 64-byte ELF header of a 32-bit x86 shared object: right format, wrong architecture.
void write32BitElf(const fs::path& file)
{
    unsigned char header[64] = {0x7f, 'E', 'L', 'F', 1, 1, 1};
    header[16] = 3;  // ET_DYN
    header[18] = 3;  // EM_386
    header[20] = 1;
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<char*>(header), sizeof header);
}

OracleError logonError(const std::string& libraryPath)
{
    auto driver = makeOciDriver({libraryPath});
    try {
        driver->logOn({"SCOTT", "TIGER", "ORCL", ConnectMode::Normal});
    } catch (const OracleError& e) {
        return e;
    }
    ADD_FAILURE() << "logon succeeded with " << libraryPath;
    return OracleError(0, "");
}

struct BadLibrary {
    const char* what;
    std::function<std::string(const fs::path&)> make;  // returns the path to configure
    const char* expected;                              // part of the loader's or driver's text
};

TEST(OciLoading, EveryUnusableLibraryGivesOneMessageNamingWhatToDo)
{
    const BadLibrary cases[] = {
        {"missing file", [](const fs::path& d) { return (d / "nowhere/libclntsh.so").string(); }, "No such file"},
        {"empty folder", [](const fs::path& d) { return d.string(); }, "No such file"},
        {"not a library",
         [](const fs::path& d) {
             std::ofstream(d / "libclntsh.so") << "this is a text file, not a shared object\n";
             return (d / "libclntsh.so").string();
         },
         "libclntsh.so"},
        {"wrong architecture",
         [](const fs::path& d) {
             write32BitElf(d / "libclntsh.so");
             return d.string();
         },
         "wrong ELF class"},
        {"missing symbol", [](const fs::path&) { return std::string(TVX_OCI_BROKEN); }, "lacks the function OCIHandleAlloc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path dir = scratchFolder("bad");
        OracleError e = logonError(c.make(dir));
        EXPECT_NE(e.message().find(c.expected), std::string::npos) << e.message();
        EXPECT_NE(e.message().find("Instant Client"), std::string::npos) << e.message();
        EXPECT_NE(e.message().find(kLibraryVariable), std::string::npos) << e.message();
        fs::remove_all(dir);
    }
}

TEST(OciLoading, AFolderHoldingOnlyAVersionedNameIsEnough)
{
    fs::path dir = scratchFolder("versioned");
    fs::create_symlink(TVX_OCI_STANDIN, dir / "libclntsh.so.19.1");
    auto lib = OciLibrary::load(dir.string());
    EXPECT_EQ(lib->clientVersion(), "19.0.0.0.0");
    fs::remove_all(dir);
}

TEST(OciLoading, WithoutASettingTheVariableThenOracleHomeAreUsed)
{
    fs::path dir = scratchFolder("home");
    fs::create_directories(dir / "lib");
    fs::create_symlink(TVX_OCI_STANDIN, dir / "lib/libclntsh.so");
    ::setenv("ORACLE_HOME", dir.c_str(), 1);
    ::unsetenv(kLibraryVariable);
    EXPECT_NO_THROW(OciLibrary::load(""));
    ::setenv(kLibraryVariable, (dir / "nothing-here").c_str(), 1);
    EXPECT_THROW(OciLibrary::load(""), OracleError);  // the variable, once set, is the only place looked in
    ::unsetenv(kLibraryVariable);
    ::unsetenv("ORACLE_HOME");
    fs::remove_all(dir);
}

}  // namespace
}  // namespace tvx::oracle::oci::test
