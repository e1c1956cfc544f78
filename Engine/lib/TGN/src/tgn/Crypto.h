#pragma once
// Request signing and the hash and Base64 helpers of the online services.

#include "tgn/Transport.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tgn {
namespace crypto {

std::string base64Encode(const uint8_t* data, size_t length);
// Stops at the first "=" or at any character outside the standard alphabet;
// a last group of two or three characters gives one or two bytes.
std::vector<uint8_t> base64Decode(const std::string& text);
// base64Encode with "+" as "-" and "/" as "_"; the padding stays.
std::string base64UrlEncode(const uint8_t* data, size_t length);

// SHA-1 of the bytes as 40 hexadecimal digits.
std::string sha1Hex(const uint8_t* data, size_t length, bool upperCase);
// HMAC-SHA1 (RFC 2104) of the message under the key: 20 bytes.
std::vector<uint8_t> hmacSha1(const uint8_t* message, size_t messageLength, const uint8_t* key, size_t keyLength);

} // namespace crypto

namespace transports {

// Signs a parameter map with the app secret: the text parameters sorted by
// name, then value, written as name=value one after the other, the secret
// appended; HMAC-SHA1 under the secret in URL-safe Base64.
class cSha1Signer {
public:
    explicit cSha1Signer(std::string secret) : m_secret(std::move(secret)) {}
    virtual ~cSha1Signer() = default;

    virtual void setSecret(const std::string& secret) { m_secret = secret; }
    virtual const std::string& secret() const { return m_secret; }

    std::string sign(const tParams& params) const;
    // The text that sign hashes (for tests; it holds the secret).
    std::string signedText(const tParams& params) const;

private:
    std::string m_secret;
};

} // namespace transports
} // namespace tgn
