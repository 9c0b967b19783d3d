#include "oracle/drivers/sandbox/access/password_hash.h"

#include <sodium.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "oracle/drivers/sandbox/sql/sql_lexer.h"

namespace tvx::oracle::sandbox {
namespace {

std::atomic<unsigned long long> g_ops{0};
std::atomic<size_t> g_mem{0};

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
                g_ops = crypto_pwhash_OPSLIMIT_INTERACTIVE;
                g_mem = crypto_pwhash_MEMLIMIT_INTERACTIVE;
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
    return out;
}

bool verifyPassword(const std::string& hash, const std::string& password)
{
    initialise();
    std::string key = upperAscii(password);
    return crypto_pwhash_str_verify(hash.c_str(), key.data(), key.size()) == 0;
}

}  // namespace tvx::oracle::sandbox
