/*
 * Each side raises a number to its private exponent modulo a fixed prime, and the hash of the
 * shared result keys the cipher. makePrivateExponent comes first; its exponent feeds makePublicKey
 * and, once the other side's key is there, makePayloadKey, whose result encrypt and decrypt take.
 * No state is kept between calls, so the caller holds exponent and key in SecretBytes. Failure is
 * reported as false or null.
 */
#include "Internal/Encryption.h"

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <memory>

namespace Relay {
namespace Beam {
namespace Internal {
namespace Encryption {

namespace {

struct BnFree {
    void operator()(BIGNUM* n) const { BN_clear_free(n); }
};
struct CtxFree {
    void operator()(BN_CTX* c) const { BN_CTX_free(c); }
};
struct CipherFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;
using BnCtx = std::unique_ptr<BN_CTX, CtxFree>;
using Cipher = std::unique_ptr<EVP_CIPHER_CTX, CipherFree>;

Bn prime()
{
    return Bn(BN_get_rfc2409_prime_768(nullptr));
}

Bn fromBytes(const unsigned char* data, std::size_t size)
{
    return Bn(BN_bin2bn(data, static_cast<int>(size), nullptr));
}

// Leading zero bytes are not written: a result below 2^760 gives at most 95 bytes instead of 96,
// and zero gives an empty vector.
void toBytes(const BIGNUM* n, std::vector<unsigned char>& out)
{
    out.assign(static_cast<std::size_t>(BN_num_bytes(n)), 0);
    if (!out.empty())
        BN_bn2bin(n, out.data());
}

bool crypt(bool encrypting, const unsigned char* data, std::size_t size, const SecretBytes& key,
           std::vector<unsigned char>& out)
{
    out.clear();
    // The upper limit keeps size and size + 16 within the int lengths OpenSSL takes.
    if (key.size() != KEY_SIZE || size > (1u << 30))
        return false;
    if (!encrypting && (size == 0 || size % 16 != 0))
        return false;
    Cipher context(EVP_CIPHER_CTX_new());
    const unsigned char iv[16] = {0};
    if (!context
        || EVP_CipherInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv, encrypting ? 1 : 0) != 1)
        return false;
    // Padding adds 1 to 16 bytes. For 20 bytes of plain text the buffer holds 36, Update writes
    // 16, Final another 16, and the result is cut to 32.
    out.resize(size + 16);
    int written = 0;
    int last = 0;
    if (EVP_CipherUpdate(context.get(), out.data(), &written, data, static_cast<int>(size)) != 1
        || EVP_CipherFinal_ex(context.get(), out.data() + written, &last) != 1) {
        // A padding error shows only in Final, after Update may have written decrypted bytes, so
        // the buffer is wiped before it is dropped.
        OPENSSL_cleanse(out.data(), out.size());
        out.clear();
        return false;
    }
    out.resize(static_cast<std::size_t>(written + last));
    return true;
}

} // namespace

void SecretNumberFree::operator()(bignum_st* number) const
{
    BN_clear_free(number);
}

SecretNumber secretExponent(const SecretBytes& exponent)
{
    SecretNumber x(BN_secure_new());
    if (!x || !BN_bin2bn(exponent.data(), static_cast<int>(exponent.size()), x.get()))
        return nullptr;
    // BN_mod_exp looks for this flag on the exponent, so it has to be set before the number is
    // handed out.
    BN_set_flags(x.get(), BN_FLG_CONSTTIME);
    return x;
}

void SecretBytes::clear()
{
    if (!mBytes.empty())
        OPENSSL_cleanse(mBytes.data(), mBytes.size());
    mBytes.clear();
}

void SecretBytes::assign(const unsigned char* data, std::size_t size)
{
    // The wipe comes first because a larger assign may move to new storage and free the old one as
    // it is. data must therefore not point into this object.
    clear();
    mBytes.assign(data, data + size);
}

bool makePrivateExponent(SecretBytes& exponent)
{
    exponent.clear();
    Bn x(BN_secure_new());
    // The top bits may be zero, so the exponent is at most 20 bytes long and can be shorter.
    if (!x || BN_priv_rand(x.get(), EXPONENT_BITS, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) != 1)
        return false;
    std::vector<unsigned char> bytes;
    toBytes(x.get(), bytes);
    exponent.assign(bytes.data(), bytes.size());
    OPENSSL_cleanse(bytes.data(), bytes.size());
    return true;
}

bool makePublicKey(const SecretBytes& exponent, std::vector<unsigned char>& publicKey)
{
    publicKey.clear();
    BnCtx context(BN_CTX_new());
    Bn p = prime();
    Bn g(BN_new());
    SecretNumber x = secretExponent(exponent);
    Bn y(BN_new());
    if (!context || !p || !g || !x || !y || BN_set_word(g.get(), GENERATOR) != 1
        || BN_mod_exp(y.get(), g.get(), x.get(), p.get(), context.get()) != 1)
        return false;
    toBytes(y.get(), publicKey);
    return true;
}

bool makePayloadKey(const SecretBytes& exponent, const unsigned char* serverKey, std::size_t size,
                    SecretBytes& payloadKey)
{
    payloadKey.clear();
    if (!serverKey || size == 0 || size > PRIME_SIZE || exponent.empty())
        return false;
    BnCtx context(BN_CTX_new());
    Bn p = prime();
    Bn b = fromBytes(serverKey, size);
    SecretNumber x = secretExponent(exponent);
    Bn limit(BN_dup(p.get()));
    Bn secret(BN_new());
    if (!context || !p || !b || !x || !limit || !secret || BN_sub_word(limit.get(), 1) != 1)
        return false;
    // 1 < B < p - 1: anything else forces a secret an onlooker knows.
    if (BN_cmp(b.get(), BN_value_one()) <= 0 || BN_cmp(b.get(), limit.get()) >= 0)
        return false;
    if (BN_mod_exp(secret.get(), b.get(), x.get(), p.get(), context.get()) != 1)
        return false;
    std::vector<unsigned char> bytes;
    toBytes(secret.get(), bytes);
    unsigned char digest[SHA256_DIGEST_LENGTH];
    // The digest runs over the minimal bytes, so both sides must drop leading zeros alike. Its 32
    // bytes are the key size crypt demands.
    SHA256(bytes.data(), bytes.size(), digest);
    OPENSSL_cleanse(bytes.data(), bytes.size());
    payloadKey.assign(digest, sizeof(digest));
    OPENSSL_cleanse(digest, sizeof(digest));
    return true;
}

bool encrypt(const unsigned char* data, std::size_t size, const SecretBytes& key, std::vector<unsigned char>& out)
{
    return crypt(true, data, size, key, out);
}

bool decrypt(const unsigned char* data, std::size_t size, const SecretBytes& key, std::vector<unsigned char>& out)
{
    return crypt(false, data, size, key, out);
}

} // namespace Encryption
} // namespace Internal
} // namespace Beam
} // namespace Relay
