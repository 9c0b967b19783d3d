// Password hashes of sandbox users: libsodium's Argon2id string format (salt and cost inside).
// Passwords compare without regard to letter case, as in Oracle 10g, because console commands
// hand passwords over upper-cased.
#pragma once

#include <cstddef>
#include <string>

namespace tvx::oracle::sandbox {

std::string hashPassword(const std::string& password);
bool verifyPassword(const std::string& hash, const std::string& password);

// A hash of no user's password at the present cost: a logon whose user does not exist checks its
// password against it, so that it takes as long as a wrong password does. It is never made
// during a logon: one made at the default cost is built in, others are made when the cost is set.
std::string decoyPasswordHash();

// Hashes made and checked so far by this process; tests count what a logon pays for.
unsigned long long passwordHashesMade();
unsigned long long passwordHashesChecked();

// The cost of new hashes. The default is OWASP's recommended minimum for Argon2id (19 MiB, two
// passes, one lane): a third of the memory of libsodium's interactive level, so a logon is that
// much cheaper. Hashes keep their own cost, so those made at any other cost still verify.
inline constexpr unsigned long long kDefaultPasswordHashOps = 2;
inline constexpr size_t kDefaultPasswordHashMemory = size_t(19) << 20;

// Tests lower it; the environment variable TARVEX_SANDBOX_KDF=fast selects the minimum at start-up.
void setPasswordHashCost(unsigned long long opsLimit, size_t memLimit);
void usePasswordHashMinimumCost();

}  // namespace tvx::oracle::sandbox
