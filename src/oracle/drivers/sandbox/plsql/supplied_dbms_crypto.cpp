// DBMS_CRYPTO: HASH (MD4, MD5, SHA-1 and the SHA-2 family over RAW or text input), ENCRYPT /
// DECRYPT and MAC over RAW and LOBs, and the random generators.
#include <nettle/md4.h>
#include <nettle/md5.h>
#include <nettle/sha1.h>
#include <nettle/sha2.h>
#include <sodium.h>

#include <cmath>

#include "oracle/drivers/sandbox/plsql/dbms_crypto.h"
#include "oracle/drivers/sandbox/plsql/supplied_args.h"

namespace tvx::oracle::sandbox::plsql {
namespace {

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
    case kHashMd4: return digest<md4_ctx, MD4_DIGEST_SIZE>(in, md4_init, md4_update, md4_digest);
    case kHashMd5: return digest<md5_ctx, MD5_DIGEST_SIZE>(in, md5_init, md5_update, md5_digest);
    case kHashSh1: return digest<sha1_ctx, SHA1_DIGEST_SIZE>(in, sha1_init, sha1_update, sha1_digest);
    case kHashSh256: return digest<sha256_ctx, SHA256_DIGEST_SIZE>(in, sha256_init, sha256_update, sha256_digest);
    case kHashSh384: return digest<sha512_ctx, SHA384_DIGEST_SIZE>(in, sha384_init, sha512_update, sha384_digest);
    case kHashSh512: return digest<sha512_ctx, SHA512_DIGEST_SIZE>(in, sha512_init, sha512_update, sha512_digest);
    default: e.raise(28827, "invalid cipher type passed");
    }
}

const std::map<std::string, int64_t>& constants()
{
    static const std::map<std::string, int64_t> m = {
        {"HASH_MD4", kHashMd4},        {"HASH_MD5", kHashMd5},          {"HASH_SH1", kHashSh1},
        {"HASH_SH256", kHashSh256},    {"HASH_SH384", kHashSh384},      {"HASH_SH512", kHashSh512},
        {"HMAC_MD5", kHmacMd5},        {"HMAC_SH1", kHmacSh1},          {"HMAC_SH256", kHmacSh256},
        {"HMAC_SH384", kHmacSh384},    {"HMAC_SH512", kHmacSh512},      {"ENCRYPT_DES", kEncryptDes},
        {"ENCRYPT_3DES_2KEY", kEncrypt3Des2Key}, {"ENCRYPT_3DES", kEncrypt3Des}, {"ENCRYPT_AES128", kEncryptAes128},
        {"ENCRYPT_AES192", kEncryptAes192}, {"ENCRYPT_AES256", kEncryptAes256}, {"ENCRYPT_RC4", kEncryptRc4},
        {"CHAIN_CBC", kChainCbc},      {"CHAIN_CFB", kChainCfb},        {"CHAIN_ECB", kChainEcb},
        {"CHAIN_OFB", kChainOfb},      {"PAD_PKCS5", kPadPkcs5},        {"PAD_NONE", kPadNone},
        {"PAD_ZERO", kPadZero},        {"DES_CBC_PKCS5", kEncryptDes + kChainCbc + kPadPkcs5},
        {"DES3_CBC_PKCS5", kEncrypt3Des + kChainCbc + kPadPkcs5}};
    return m;
}

// RAW arrives as hexadecimal text; a CLOB is taken as its characters
std::string bytesOf(Engine& e, const PlValue& v, bool characters)
{
    return characters ? v.asText() : unhex(e, v.asText());
}

bool looksHex(const std::string& text) { return text.find_first_not_of("0123456789ABCDEFabcdef") == std::string::npos; }

bool isClob(const std::string& kind) { return kind == "CLOB" || kind == "NCLOB"; }

// ENCRYPT / DECRYPT: the function over RAW, or the procedure writing its first argument, a LOB.
void cipher(Engine& e, bool encrypting, const NamePart& p, PlValue& r)
{
    Args f(e, p, {"SRC", "TYP", "KEY", "IV"});
    bool procedure = p.args.size() == 5 || (!p.args.empty() && p.args[0].name == "DST") ||
                     (p.args.size() == 4 && p.args[0].name.empty() && !lobKindOf(e, f, 0).empty());
    if (!procedure) {
        PlValue src = f.value(0);
        if (src.isNull()) e.raise(28817, "PL/SQL function returned an error.");
        std::string iv = f.value(3).isNull() ? "" : unhex(e, f.text(3));
        r = PlValue::text(hex(cryptoCipher(e, encrypting, unhex(e, src.asText()), f.integer(1, 0), unhex(e, f.text(2)), iv)));
        return;
    }
    Args a(e, p, {"DST", "SRC", "TYP", "KEY", "IV"});
    PlValue src = a.value(1);
    std::string iv = a.value(4).isNull() ? "" : unhex(e, a.text(4));
    // a CLOB's characters are enciphered as they are; an expression's value tells by its form
    std::string kind = lobKindOf(e, a, 1), text = src.asText();
    bool characters = kind.empty() ? !looksHex(text) : isClob(kind);
    std::string in = src.isNull() ? "" : bytesOf(e, src, encrypting && characters);
    std::string out = cryptoCipher(e, encrypting, in, a.integer(2, 0), unhex(e, a.text(3)), iv);
    writeLob(e, a, 0, !encrypting && isClob(lobKindOf(e, a, 0)) ? out : hex(out));
}

// RANDOMNUMBER: an integer of 128 random bits, as NUMBER carries it.
PlValue randomNumber()
{
    uint64_t half[2];
    randombytes_buf(half, sizeof half);
    return PlValue::number(std::ldexp(static_cast<double>(half[0]), 64) + static_cast<double>(half[1]));
}

}  // namespace

bool dbmsCrypto(Engine& e, const std::string& proc, const NamePart& p, PlValue& r)
{
    if (auto it = constants().find(proc); it != constants().end()) return r = PlValue::integer(it->second), true;
    if (proc == "ENCRYPT" || proc == "DECRYPT") return cipher(e, proc == "ENCRYPT", p, r), true;
    if (proc == "RANDOMBYTES") {
        Args a(e, p, {"NUMBER_BYTES"});
        int64_t n = a.integer(0, 0);
        if (n < 1 || n > 32767) e.raise(6502, "PL/SQL: numeric or value error");
        std::string out(static_cast<size_t>(n), '\0');
        randombytes_buf(out.data(), out.size());
        return r = PlValue::text(hex(out)), true;
    }
    if (proc == "RANDOMINTEGER") return r = PlValue::integer(static_cast<int32_t>(randombytes_random())), true;
    if (proc == "RANDOMNUMBER") return r = randomNumber(), true;
    bool mac = proc == "MAC";
    if (proc != "HASH" && !mac) return false;
    Args a(e, p, {"SRC", "TYP", "KEY"});
    PlValue src = a.value(0);
    if (src.isNull()) return r = PlValue(), true;
    // RAW arrives as hexadecimal text; a CLOB is hashed as its characters
    std::string text = src.asText();
    bool isHex = !src.lob() && looksHex(text);
    std::string in = isHex ? unhex(e, text) : text;
    if (mac) r = PlValue::text(hex(cryptoMac(e, in, a.integer(1, kHmacSh1), unhex(e, a.text(2)))));
    else r = PlValue::text(hex(hashOf(e, in, a.integer(1, kHashSh1))));
    return true;
}

}  // namespace tvx::oracle::sandbox::plsql
