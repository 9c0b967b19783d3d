#include "oracle/drivers/sandbox/access/password_hash.h"

#include <sodium.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "oracle/drivers/sandbox/sql/sql_lexer.h"

namespace tvx::oracle::sandbox {
namespace {

std::atomic<unsigned long long> g_ops{0};
std::atomic<size_t> g_mem{0};
std::atomic<unsigned long long> g_made{0};
std::atomic<unsigned long long> g_checked{0};

// crypto_pwhash_str of "TARVEX-DECOY-PASSWORD" at the default cost
constexpr const char* kDefaultDecoy =
    "$argon2id$v=19$m=19456,t=2,p=1$Gh0Oc7NjXh0TLXc/nPLDag$phbIVAV3k8+xwasFvTiEUOu3HTZx3SEIy0m2SDL7sbM";

std::mutex g_decoyMutex;
std::string g_decoy;  // under g_decoyMutex

bool suitsCost(const std::string& hash)
{
    return crypto_pwhash_str_needs_rehash(hash.c_str(), g_ops.load(), g_mem.load()) == 0;
}

void initialise()
{
    static const bool ok = [] {
        if (sodium_init() < 0) return false;
        const char* env = std::getenv("TARVEX_SANDBOX_KDF");
        if (g_ops == 0) {
            if (env && std::strcmp(env, "fast") == 0) {
                g_ops = crypto_pwhash_OPSLIMIT_MIN;
                g_mem = crypto_pwhash_MEMLIMIT_MIN;
            } else {
                g_ops = kDefaultPasswordHashOps;
                g_mem = kDefaultPasswordHashMemory;
            }
        }
        return true;
    }();
    if (!ok) throw std::runtime_error("libsodium could not be initialised");
}

}  // namespace

void setPasswordHashCost(unsigned long long opsLimit, size_t memLimit)
{
    g_ops = opsLimit;
    g_mem = memLimit;
    initialise();
    decoyPasswordHash();
}

void usePasswordHashMinimumCost()
{
    setPasswordHashCost(crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN);
}

std::string hashPassword(const std::string& password)
{
    initialise();
    std::string key = upperAscii(password);
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, key.data(), key.size(), g_ops.load(), g_mem.load()) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    g_made++;
    return out;
}

bool verifyPassword(const std::string& hash, const std::string& password)
{
    initialise();
    std::string key = upperAscii(password);
    g_checked++;
    return crypto_pwhash_str_verify(hash.c_str(), key.data(), key.size()) == 0;
}

std::string decoyPasswordHash()
{
    initialise();
    std::lock_guard<std::mutex> lock(g_decoyMutex);
    if (g_decoy.empty() || !suitsCost(g_decoy)) {
        g_decoy = kDefaultDecoy;
        if (!suitsCost(g_decoy)) g_decoy = hashPassword("tarvex-decoy-password");
    }
    return g_decoy;
}

unsigned long long passwordHashesMade() { return g_made.load(); }
unsigned long long passwordHashesChecked() { return g_checked.load(); }

}  // namespace tvx::oracle::sandbox
