// DBMS_CRYPTO's constants, as the package declares them, and its ciphers and MACs over bytes.
#pragma once

#include <cstdint>
#include <string>

#include "oracle/drivers/sandbox/plsql/runtime.h"

namespace tvx::oracle::sandbox::plsql {

constexpr int64_t kHashMd4 = 1, kHashMd5 = 2, kHashSh1 = 3, kHashSh256 = 4, kHashSh384 = 5, kHashSh512 = 6;
constexpr int64_t kHmacMd5 = 1, kHmacSh1 = 2, kHmacSh256 = 3, kHmacSh384 = 4, kHmacSh512 = 5;
constexpr int64_t kEncryptDes = 1, kEncrypt3Des2Key = 2, kEncrypt3Des = 3, kEncryptAes128 = 6, kEncryptAes192 = 7,
                  kEncryptAes256 = 8, kEncryptRc4 = 129;
constexpr int64_t kChainCbc = 256, kChainCfb = 512, kChainEcb = 768, kChainOfb = 1024;
constexpr int64_t kPadPkcs5 = 4096, kPadNone = 8192, kPadZero = 12288;

// ENCRYPT / DECRYPT of `data` with the suite `typ` (algorithm + chaining + padding); an empty `iv`
// is zeros. Raises ORA-28234 for a short key, ORA-28827 for an unknown suite, ORA-28817 for data
// the suite cannot take (bad padding, partial blocks).
std::string cryptoCipher(Engine& e, bool encrypting, const std::string& data, int64_t typ, const std::string& key,
                         const std::string& iv);

// MAC: the HMAC of `data` under `key` with the hash `typ` (HMAC_MD5 ... HMAC_SH512).
std::string cryptoMac(Engine& e, const std::string& data, int64_t typ, const std::string& key);

}  // namespace tvx::oracle::sandbox::plsql
