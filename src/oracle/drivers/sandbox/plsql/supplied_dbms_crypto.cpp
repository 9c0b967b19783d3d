// DBMS_CRYPTO.HASH: MD4, MD5, SHA-1 and the SHA-2 family over RAW (or text) input.
#include <nettle/md4.h>
#include <nettle/md5.h>
#include <nettle/sha1.h>
#include <nettle/sha2.h>

#include "oracle/drivers/sandbox/plsql/supplied_args.h"

namespace tvx::oracle::sandbox::plsql {
namespace {

// The package's constants for the hash algorithms.
constexpr int64_t kMd4 = 1, kMd5 = 2, kSha1 = 3, kSha256 = 4, kSha384 = 5, kSha512 = 6;

template <typename Ctx, size_t Size>
std::string digest(const std::string& in, void (*init)(Ctx*), void (*update)(Ctx*, size_t, const uint8_t*),
                   void (*done)(Ctx*, size_t, uint8_t*))
{
    Ctx ctx;
    init(&ctx);
    update(&ctx, in.size(), reinterpret_cast<const uint8_t*>(in.data()));
    std::string out(Size, '\0');
    done(&ctx, Size, reinterpret_cast<uint8_t*>(out.data()));
    return out;
}

std::string hashOf(Engine& e, const std::string& in, int64_t algorithm)
{
    switch (algorithm) {
    case kMd4: return digest<md4_ctx, MD4_DIGEST_SIZE>(in, md4_init, md4_update, md4_digest);
    case kMd5: return digest<md5_ctx, MD5_DIGEST_SIZE>(in, md5_init, md5_update, md5_digest);
    case kSha1: return digest<sha1_ctx, SHA1_DIGEST_SIZE>(in, sha1_init, sha1_update, sha1_digest);
    case kSha256: return digest<sha256_ctx, SHA256_DIGEST_SIZE>(in, sha256_init, sha256_update, sha256_digest);
    case kSha384: return digest<sha512_ctx, SHA384_DIGEST_SIZE>(in, sha384_init, sha512_update, sha384_digest);
    case kSha512: return digest<sha512_ctx, SHA512_DIGEST_SIZE>(in, sha512_init, sha512_update, sha512_digest);
    default: e.raise(28827, "invalid cipher type passed");
    }
}

const std::map<std::string, int64_t>& constants()
{
    static const std::map<std::string, int64_t> m = {{"HASH_MD4", kMd4},       {"HASH_MD5", kMd5},       {"HASH_SH1", kSha1},
                                                     {"HASH_SH256", kSha256}, {"HASH_SH384", kSha384}, {"HASH_SH512", kSha512}};
    return m;
}

}  // namespace

bool dbmsCrypto(Engine& e, const std::string& proc, const NamePart& p, PlValue& r)
{
    if (auto it = constants().find(proc); it != constants().end()) return r = PlValue::integer(it->second), true;
    if (proc != "HASH") return false;
    Args a(e, p, {"SRC", "TYP"});
    PlValue src = a.value(0);
    if (src.isNull()) return r = PlValue(), true;
    // RAW arrives as hexadecimal text; a CLOB is hashed as its characters
    std::string text = src.asText();
    bool isHex = !src.lob() && text.find_first_not_of("0123456789ABCDEFabcdef") == std::string::npos;
    r = PlValue::text(hex(hashOf(e, isHex ? unhex(e, text) : text, a.integer(1, kSha1))));
    return true;
}

}  // namespace tvx::oracle::sandbox::plsql
