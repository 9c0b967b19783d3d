// DBMS_CRYPTO.ENCRYPT / DECRYPT: DES, 3DES (two and three keys), AES 128/192/256 and RC4, chained
// by CBC, CFB, ECB or OFB and padded by PKCS#5, zeros or nothing; `typ` is the sum of the three
// constants. MAC: HMAC over MD5, SHA-1 and SHA-2. The ciphers are nettle's.
#include <nettle/aes.h>
#include <nettle/arcfour.h>
#include <nettle/cbc.h>
#include <nettle/cfb.h>
#include <nettle/des.h>
#include <nettle/hmac.h>
#include <nettle/memxor.h>

#include "oracle/drivers/sandbox/plsql/dbms_crypto.h"

namespace tvx::oracle::sandbox::plsql {
namespace {

union CipherContext {
    aes128_ctx aes128;
    aes192_ctx aes192;
    aes256_ctx aes256;
    des_ctx des;
    des3_ctx des3;
};

const CipherContext& ctxOf(const void* c) { return *static_cast<const CipherContext*>(c); }
const uint8_t* bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }
uint8_t* bytes(std::string& s) { return reinterpret_cast<uint8_t*>(s.data()); }

void aes128Encrypt(const void* c, size_t n, uint8_t* d, const uint8_t* s) { aes128_encrypt(&ctxOf(c).aes128, n, d, s); }
void aes128Decrypt(const void* c, size_t n, uint8_t* d, const uint8_t* s) { aes128_decrypt(&ctxOf(c).aes128, n, d, s); }
void aes192Encrypt(const void* c, size_t n, uint8_t* d, const uint8_t* s) { aes192_encrypt(&ctxOf(c).aes192, n, d, s); }
void aes192Decrypt(const void* c, size_t n, uint8_t* d, const uint8_t* s) { aes192_decrypt(&ctxOf(c).aes192, n, d, s); }
void aes256Encrypt(const void* c, size_t n, uint8_t* d, const uint8_t* s) { aes256_encrypt(&ctxOf(c).aes256, n, d, s); }
void aes256Decrypt(const void* c, size_t n, uint8_t* d, const uint8_t* s) { aes256_decrypt(&ctxOf(c).aes256, n, d, s); }
void desEncrypt(const void* c, size_t n, uint8_t* d, const uint8_t* s) { des_encrypt(&ctxOf(c).des, n, d, s); }
void desDecrypt(const void* c, size_t n, uint8_t* d, const uint8_t* s) { des_decrypt(&ctxOf(c).des, n, d, s); }
void des3Encrypt(const void* c, size_t n, uint8_t* d, const uint8_t* s) { des3_encrypt(&ctxOf(c).des3, n, d, s); }
void des3Decrypt(const void* c, size_t n, uint8_t* d, const uint8_t* s) { des3_decrypt(&ctxOf(c).des3, n, d, s); }

struct BlockCipher {
    size_t keyLength;
    nettle_cipher_func *encrypt, *decrypt;
};

constexpr size_t kDesBlock = 8;

// The context keyed for the algorithm; `key` holds at least its key length.
BlockCipher keyed(Engine& e, int64_t algorithm, const std::string& key, bool encrypting, CipherContext& c)
{
    const uint8_t* k = bytes(key);
    auto needs = [&](size_t n) {
        if (key.size() < n) e.raise(28234, "key length too short");
    };
    switch (algorithm) {
    case kEncryptDes:
        needs(8);
        des_set_key(&c.des, k);
        return {8, desEncrypt, desDecrypt};
    case kEncrypt3Des2Key: {
        needs(16);
        std::string three = key.substr(0, 16) + key.substr(0, 8);  // K1 K2 K1
        des3_set_key(&c.des3, bytes(three));
        return {16, des3Encrypt, des3Decrypt};
    }
    case kEncrypt3Des:
        needs(24);
        des3_set_key(&c.des3, k);
        return {24, des3Encrypt, des3Decrypt};
    case kEncryptAes128:
        needs(16);
        encrypting ? aes128_set_encrypt_key(&c.aes128, k) : aes128_set_decrypt_key(&c.aes128, k);
        return {16, aes128Encrypt, aes128Decrypt};
    case kEncryptAes192:
        needs(24);
        encrypting ? aes192_set_encrypt_key(&c.aes192, k) : aes192_set_decrypt_key(&c.aes192, k);
        return {24, aes192Encrypt, aes192Decrypt};
    case kEncryptAes256:
        needs(32);
        encrypting ? aes256_set_encrypt_key(&c.aes256, k) : aes256_set_decrypt_key(&c.aes256, k);
        return {32, aes256Encrypt, aes256Decrypt};
    default: e.raise(28827, "invalid cipher type passed");
    }
}

bool isDes(int64_t algorithm) { return algorithm == kEncryptDes || algorithm == kEncrypt3Des2Key || algorithm == kEncrypt3Des; }

[[noreturn]] void failed(Engine& e) { e.raise(28817, "PL/SQL function returned an error."); }

std::string padded(Engine& e, std::string data, int64_t padding, int64_t chaining, size_t block)
{
    size_t rest = data.size() % block;
    if (padding == kPadPkcs5) return data.append(block - rest, static_cast<char>(block - rest));
    if (padding == kPadZero) return rest ? data.append(block - rest, '\0') : data;
    if (rest && (chaining == kChainCbc || chaining == kChainEcb)) failed(e);  // PAD_NONE needs whole blocks
    return data;
}

std::string unpadded(Engine& e, std::string data, int64_t padding, size_t block)
{
    if (padding != kPadPkcs5) return data;
    size_t n = data.empty() ? 0 : static_cast<unsigned char>(data.back());
    if (n == 0 || n > block || n > data.size()) failed(e);
    for (size_t k = data.size() - n; k < data.size(); ++k)
        if (static_cast<unsigned char>(data[k]) != n) failed(e);
    data.resize(data.size() - n);
    return data;
}

// OFB: the IV enciphered again and again is a key stream; deciphering is the same.
void ofb(const CipherContext& c, nettle_cipher_func* encrypt, size_t block, std::string iv, std::string& data)
{
    for (size_t at = 0; at < data.size(); at += block) {
        encrypt(&c, block, bytes(iv), bytes(iv));
        memxor(bytes(data) + at, bytes(iv), std::min(block, data.size() - at));
    }
}

std::string rc4(const std::string& data, const std::string& key, Engine& e)
{
    if (key.empty()) e.raise(28234, "key length too short");
    arcfour_ctx c;
    arcfour_set_key(&c, std::min<size_t>(key.size(), ARCFOUR_MAX_KEY_SIZE), bytes(key));
    std::string out(data.size(), '\0');
    arcfour_crypt(&c, data.size(), bytes(out), bytes(data));
    return out;
}

template <typename Ctx, size_t Size>
std::string hmac(const std::string& key, const std::string& data, void (*setKey)(Ctx*, size_t, const uint8_t*),
                 void (*update)(Ctx*, size_t, const uint8_t*), void (*digest)(Ctx*, size_t, uint8_t*))
{
    Ctx c;
    setKey(&c, key.size(), bytes(key));
    update(&c, data.size(), bytes(data));
    std::string out(Size, '\0');
    digest(&c, Size, bytes(out));
    return out;
}

}  // namespace

std::string cryptoCipher(Engine& e, bool encrypting, const std::string& data, int64_t typ, const std::string& key,
                         const std::string& iv)
{
    int64_t algorithm = typ & 0xFF, chaining = typ & 0xF00, padding = typ & 0xF000;
    if (algorithm == kEncryptRc4) return rc4(data, key, e);
    if (chaining == 0) chaining = kChainCbc;
    if (padding == 0) padding = kPadPkcs5;
    CipherContext c;
    // CFB and OFB run the block cipher forwards both ways
    bool forwards = encrypting || chaining == kChainCfb || chaining == kChainOfb;
    BlockCipher cipher = keyed(e, algorithm, key, forwards, c);
    size_t block = isDes(algorithm) ? kDesBlock : AES_BLOCK_SIZE;
    std::string vector = iv.empty() ? std::string(block, '\0') : iv;
    if (vector.size() < block) failed(e);
    vector.resize(block);
    std::string in = encrypting ? padded(e, data, padding, chaining, block) : data;
    if (!encrypting && (chaining == kChainCbc || chaining == kChainEcb) && in.size() % block) failed(e);
    std::string out(in.size(), '\0');
    if (chaining == kChainEcb) {
        (encrypting ? cipher.encrypt : cipher.decrypt)(&c, in.size(), bytes(out), bytes(in));
    } else if (chaining == kChainCbc) {
        if (encrypting) cbc_encrypt(&c, cipher.encrypt, block, bytes(vector), in.size(), bytes(out), bytes(in));
        else cbc_decrypt(&c, cipher.decrypt, block, bytes(vector), in.size(), bytes(out), bytes(in));
    } else if (chaining == kChainCfb) {
        if (encrypting) cfb_encrypt(&c, cipher.encrypt, block, bytes(vector), in.size(), bytes(out), bytes(in));
        else cfb_decrypt(&c, cipher.encrypt, block, bytes(vector), in.size(), bytes(out), bytes(in));
    } else if (chaining == kChainOfb) {
        out = in;
        ofb(c, cipher.encrypt, block, vector, out);
    } else {
        e.raise(28827, "invalid cipher type passed");
    }
    return encrypting ? out : unpadded(e, std::move(out), padding, block);
}

std::string cryptoMac(Engine& e, const std::string& data, int64_t typ, const std::string& key)
{
    switch (typ) {
    case kHmacMd5: return hmac<hmac_md5_ctx, MD5_DIGEST_SIZE>(key, data, hmac_md5_set_key, hmac_md5_update, hmac_md5_digest);
    case kHmacSh1: return hmac<hmac_sha1_ctx, SHA1_DIGEST_SIZE>(key, data, hmac_sha1_set_key, hmac_sha1_update, hmac_sha1_digest);
    case kHmacSh256:
        return hmac<hmac_sha256_ctx, SHA256_DIGEST_SIZE>(key, data, hmac_sha256_set_key, hmac_sha256_update, hmac_sha256_digest);
    case kHmacSh384:
        return hmac<hmac_sha384_ctx, SHA384_DIGEST_SIZE>(key, data, hmac_sha384_set_key, hmac_sha384_update, hmac_sha384_digest);
    case kHmacSh512:
        return hmac<hmac_sha512_ctx, SHA512_DIGEST_SIZE>(key, data, hmac_sha512_set_key, hmac_sha512_update, hmac_sha512_digest);
    default: e.raise(28827, "invalid cipher type passed");
    }
}

}  // namespace tvx::oracle::sandbox::plsql
