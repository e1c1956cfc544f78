#pragma once
// Key agreement and payload cipher of the peer: Diffie-Hellman over the 768-bit
// MODP group of RFC 2409 (generator 22, 160-bit exponents), SHA-256 of the
// shared secret as an AES-256-CBC key, PKCS7 padding, a zero vector per message.

#include <cstddef>
#include <memory>
#include <vector>

struct bignum_st;

namespace Relay {
namespace Beam {
namespace Internal {
namespace Encryption {

constexpr std::size_t KEY_SIZE = 32;
constexpr std::size_t PRIME_SIZE = 96;
constexpr int EXPONENT_BITS = 160;
constexpr unsigned long GENERATOR = 22;

// Bytes that wipe themselves when they go.
class SecretBytes {
public:
    SecretBytes() = default;
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;
    ~SecretBytes() { clear(); }

    void clear();
    void assign(const unsigned char* data, std::size_t size);
    bool empty() const { return mBytes.empty(); }
    std::size_t size() const { return mBytes.size(); }
    const unsigned char* data() const { return mBytes.data(); }

private:
    std::vector<unsigned char> mBytes;
};

// A secret big number, wiped when it goes.
struct SecretNumberFree {
    void operator()(bignum_st* number) const;
};
using SecretNumber = std::unique_ptr<bignum_st, SecretNumberFree>;

// The private exponent as both exponentiations take it: flagged for OpenSSL's
// constant-time paths. Null when it could not be made.
SecretNumber secretExponent(const SecretBytes& exponent);

// A fresh private exponent from the system's secure source, as minimal
// big-endian bytes. False when no random bytes could be had.
bool makePrivateExponent(SecretBytes& exponent);
// 22^exponent mod p as minimal big-endian bytes.
bool makePublicKey(const SecretBytes& exponent, std::vector<unsigned char>& publicKey);
// The payload key for the server's public key. False when the key is not in
// 1 < key < p - 1 or the arithmetic failed.
bool makePayloadKey(const SecretBytes& exponent, const unsigned char* serverKey, std::size_t size,
                    SecretBytes& payloadKey);

// AES-256-CBC with PKCS7 padding and a zero vector. encrypt always succeeds for
// a valid key; decrypt fails for a length that is not a positive multiple of
// 16 or a padding that does not check.
bool encrypt(const unsigned char* data, std::size_t size, const SecretBytes& key, std::vector<unsigned char>& out);
bool decrypt(const unsigned char* data, std::size_t size, const SecretBytes& key, std::vector<unsigned char>& out);

} // namespace Encryption
} // namespace Internal
} // namespace Beam
} // namespace Relay
