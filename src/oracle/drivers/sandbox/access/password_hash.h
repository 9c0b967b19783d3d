// Password hashes of sandbox users: libsodium's Argon2id string format (salt and cost inside).
// Passwords compare without regard to letter case, as in Oracle 10g, because console commands
// hand passwords over upper-cased.
#pragma once

#include <string>

namespace tvx::oracle::sandbox {

std::string hashPassword(const std::string& password);
bool verifyPassword(const std::string& hash, const std::string& password);

// The cost of new hashes. The default is libsodium's interactive level; tests lower it.
// The environment variable TARVEX_SANDBOX_KDF=fast selects the minimum at start-up.
void setPasswordHashCost(unsigned long long opsLimit, size_t memLimit);
void usePasswordHashMinimumCost();

}  // namespace tvx::oracle::sandbox
