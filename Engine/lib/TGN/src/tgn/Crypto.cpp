/*
 * Encodes and decodes Base64, computes SHA-1 and HMAC-SHA1 through OpenSSL, and signs request
 * parameters with these helpers. A signature takes the text parameters through signedText, which
 * fixes their order, then through hmacSha1 and base64UrlEncode. The order and the exact text
 * matter, because whoever checks the signature has to build the same bytes.
 */
#include "tgn/Crypto.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <algorithm>
#include <utility>

namespace tgn {
namespace crypto {

namespace {

// The index of a character is its 6-bit value; decodeChar is the inverse and has to change with
// it.
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int decodeChar(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    // "=" ends up here, and so do "-" and "_", so base64Decode stops at URL-safe text that uses
    // them.
    return -1;
}

} // namespace

std::string base64Encode(const uint8_t* data, size_t length)
{
    std::string out;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((length + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        // Three bytes become four 6-bit indexes: "Man" is 0x4D616E and gives "TWFu". The rest is
        // padded with zero bits, so "M" alone gives "TQ==".
        const uint32_t v = (uint32_t(data[i]) << 16) | (uint32_t(data[i + 1]) << 8) | data[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    const size_t rest = length - i;
    if (rest == 1) {
        const uint32_t v = uint32_t(data[i]) << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (rest == 2) {
        const uint32_t v = (uint32_t(data[i]) << 16) | (uint32_t(data[i + 1]) << 8);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

std::vector<uint8_t> base64Decode(const std::string& text)
{
    std::vector<uint8_t> out;
    out.reserve(text.size() / 4 * 3 + 2);
    uint32_t group = 0;
    int count = 0;
    for (char c : text) {
        const int v = decodeChar(c);
        if (v < 0)
            break;
        group = (group << 6) | static_cast<uint32_t>(v);
        if (++count == 4) {
            out.push_back(static_cast<uint8_t>(group >> 16));
            out.push_back(static_cast<uint8_t>(group >> 8));
            out.push_back(static_cast<uint8_t>(group));
            group = 0;
            count = 0;
        }
    }
    // Two characters hold 12 bits, of which the top 8 are a byte; three hold 18 bits and give two
    // bytes, so "TWE" gives "Ma". A single leftover character has just 6 bits and gives nothing.
    if (count == 2) {
        out.push_back(static_cast<uint8_t>(group >> 4));
    } else if (count == 3) {
        out.push_back(static_cast<uint8_t>(group >> 10));
        out.push_back(static_cast<uint8_t>(group >> 2));
    }
    return out;
}

std::string base64UrlEncode(const uint8_t* data, size_t length)
{
    std::string text = base64Encode(data, length);
    std::replace(text.begin(), text.end(), '+', '-');
    std::replace(text.begin(), text.end(), '/', '_');
    return text;
}

std::string sha1Hex(const uint8_t* data, size_t length, bool upperCase)
{
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(data, length, digest);
    const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    for (unsigned char b : digest) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::vector<uint8_t> hmacSha1(const uint8_t* message, size_t messageLength, const uint8_t* key, size_t keyLength)
{
    std::vector<uint8_t> digest(EVP_MAX_MD_SIZE);
    unsigned int size = 0;
    // Stands in for a null key or message, so that OpenSSL gets a real address; a null pointer
    // therefore needs a length of 0.
    static const uint8_t kEmpty = 0;
    if (!HMAC(EVP_sha1(), key ? key : &kEmpty, static_cast<int>(keyLength), message ? message : &kEmpty,
              messageLength, digest.data(), &size))
        size = 0;
    // Cut from the largest digest size to the real one; a failed HMAC leaves an empty vector.
    digest.resize(size);
    return digest;
}

} // namespace crypto

namespace transports {

std::string cSha1Signer::signedText(const tParams& params) const
{
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& entry : params)
        if (entry.second.kind == sParam::kText)
            pairs.emplace_back(entry.first, entry.second.text);
    // With b=2, a=1 and the secret "s" the text is "a=1b=2s"; no separator stands between pairs.
    std::sort(pairs.begin(), pairs.end());
    std::string text;
    for (const auto& pair : pairs)
        text += pair.first + "=" + pair.second;
    return text + m_secret;
}

std::string cSha1Signer::sign(const tParams& params) const
{
    const std::string text = signedText(params);
    const std::vector<uint8_t> digest =
        crypto::hmacSha1(reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                         reinterpret_cast<const uint8_t*>(m_secret.data()), m_secret.size());
    // 20 bytes give 28 characters, the last one "="; an empty digest gives an empty signature.
    return crypto::base64UrlEncode(digest.data(), digest.size());
}

} // namespace transports
} // namespace tgn
