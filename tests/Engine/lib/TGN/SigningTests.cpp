// Request signing, Base64 and the parameter map's form, multipart and query texts.

#include "tgn/Crypto.h"
#include "tgn/Transport.h"

#include <gtest/gtest.h>

#include <openssl/hmac.h>

#include <string>
#include <vector>

using tgn::transports::cSha1Signer;
using tgn::transports::sParam;
using tgn::transports::tParams;

namespace {

// Keeps the exact length, so comparing decoded bytes with a text also catches a byte too many or
// too few.
std::vector<uint8_t> bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The reference: OpenSSL's HMAC over the text, URL-safe Base64 by hand.
std::string reference(const std::string& text, const std::string& key)
{
    // The buffer fits the largest digest OpenSSL has. HMAC sets size to the real length, 20 bytes
    // for SHA-1, and only those are encoded.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(text.data()),
         text.size(), digest, &size);
    // The digest comes from OpenSSL, so it checks the signer's HMAC independently. The encoding is
    // shared with the code under test, and its alphabet is checked in the Base64 test.
    return tgn::crypto::base64UrlEncode(digest, size);
}

} // namespace

// The signed text is each name=value pair in sorted order with no separator, then the secret. The
// secret is also the HMAC key, so it enters the signature twice.
TEST(Signing, SignedTextSortsTextParametersAndAppendsTheSecret)
{
    struct Case {
        const char* name;
        tParams params;
        std::string text;
    };
    const std::string secret = "0123456789abcdefABCDEF0123456789";
    std::vector<Case> cases;
    cases.push_back({"empty map", {}, secret});
    {
        tParams p;
        // Added in unsorted order on purpose; the expected text starts with device_id.
        p.emplace("sid", sParam::textValue("S1"));
        p.emplace("platform", sParam::textValue("1"));
        p.emplace("device_id", sParam::textValue("D1"));
        cases.push_back({"three", std::move(p), "device_id=D1platform=1sid=S1" + secret});
    }
    {
        tParams p;
        // Values are compared as text, so "12" comes before "7" because '1' is less than '7'. They
        // are added the other way round, so insertion order can't give the right answer by chance.
        p.emplace("user_id", sParam::textValue("7"));
        p.emplace("user_id", sParam::textValue("12"));
        cases.push_back({"same name by value", std::move(p), "user_id=12user_id=7" + secret});
    }
    {
        tParams p;
        // Binary values are left out of the signed text, so this map signs exactly like an empty
        // one.
        p.emplace("profile_data", sParam::binaryValue(bytes("xyz")));
        cases.push_back({"binary only", std::move(p), secret});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const cSha1Signer signer(secret);
        EXPECT_EQ(signer.signedText(c.params), c.text);
        const std::string sig = signer.sign(c.params);
        EXPECT_EQ(sig, reference(c.text, secret));
        // Of the 20 digest bytes, 18 give 24 characters and the last two give three more and one
        // '=', 28 in all.
        EXPECT_EQ(sig.size(), 28u);
        EXPECT_EQ(sig.back(), '=');
        // The URL-safe alphabet uses '-' and '_' in place of these two.
        EXPECT_EQ(sig.find_first_of("+/"), std::string::npos);
    }
}

TEST(Signing, HmacMatchesTheRfc2202Vectors)
{
    struct Case {
        std::string key;
        std::string message;
        const char* hex;
    };
    const std::vector<Case> cases = {
        {std::string(20, '\x0b'), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
        {"Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        // A key longer than the block is hashed first.
        {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
    };
    for (const Case& c : cases) {
        // Key and message are passed with their lengths, since a key is raw bytes and need not be
        // text.
        const auto digest = tgn::crypto::hmacSha1(reinterpret_cast<const uint8_t*>(c.message.data()), c.message.size(),
                                                  reinterpret_cast<const uint8_t*>(c.key.data()), c.key.size());
        std::string hex;
        // Two hex digits and the terminator. The "%02x" keeps a leading zero, so 20 bytes give 40
        // digits.
        char buffer[3];
        for (uint8_t b : digest) {
            snprintf(buffer, sizeof buffer, "%02x", b);
            hex += buffer;
        }
        EXPECT_EQ(hex, c.hex);
    }
}

TEST(Signing, Base64RoundTripsAndStopsAtTheFirstForeignCharacter)
{
    struct Case {
        std::string text;
        std::string encoded;
    };
    // One to six bytes cover each remainder of a division by three twice: two padding signs, one,
    // or none.
    const std::vector<Case> cases = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tgn::crypto::base64Encode(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size()), c.encoded);
        EXPECT_EQ(tgn::crypto::base64Decode(c.encoded), bytes(c.text));
    }
    // The four characters before the break are decoded and what follows is dropped without an
    // error, so a caller notices damage only by checking the result, for instance against a hash.
    EXPECT_EQ(tgn::crypto::base64Decode("Zm9v\nYmFy"), bytes("foo")) << "a line break ends the input";
    EXPECT_EQ(tgn::crypto::base64Decode("Zm9v-mFy"), bytes("foo")) << "the URL-safe form is not read";
    // The missing '=' is tolerated: the last three characters "YmE" still give the two bytes "ba".
    EXPECT_EQ(tgn::crypto::base64Decode("Zm9vYmE"), bytes("fooba")) << "a last group of three";
    // The bits split into 62, 63 and 60, which become '-', '_' and '8'. The first two are the
    // places where the URL-safe alphabet differs.
    const uint8_t high[] = {0xfb, 0xff};
    EXPECT_EQ(tgn::crypto::base64UrlEncode(high, 2), "-_8=");
}

// Fixed results catch a change that would alter the signer and the reference helper together.
TEST(Signing, KnownSignaturesUnderTheTestSecret)
{
    const cSha1Signer signer("0123456789abcdef0123456789ABCDEF");
    tParams p;
    p.emplace("platform", sParam::textValue("1"));
    p.emplace("sid", sParam::textValue("S1"));
    p.emplace("device_id", sParam::textValue("D1"));
    EXPECT_EQ(signer.sign(p), "5vOq2MhfBeTteMakhm43HfJBnLY=");
    // With no parameters the secret alone is the text, so there is still a signature.
    EXPECT_EQ(signer.sign(tParams()), "2kgIdG_vl1td4Ny7K4We2Xn0JMM=");
}

TEST(Signing, FormMultipartAndQueryTextsFollowTheMapOrderAndAreEncoded)
{
    tParams text;
    text.emplace("b", sParam::textValue("2"));
    // A blank, the two separators, a two-byte UTF-8 character and a tilde, which needs no
    // encoding.
    text.emplace("a", sParam::textValue("1 & x=\xc3\xa9~"));
    EXPECT_FALSE(tgn::transports::hasBinary(text));
    // The pairs come out by name although "b" was added first. A blank becomes %20, not '+', and
    // each byte of the UTF-8 character is encoded on its own.
    EXPECT_EQ(tgn::transports::formBody(text), "a=1%20%26%20x%3D%C3%A9~&b=2");
    EXPECT_EQ(tgn::transports::queryUrl("http://h/p", text), "http://h/p?a=1%20%26%20x%3D%C3%A9~&b=2");
    // An empty map adds no question mark.
    EXPECT_EQ(tgn::transports::queryUrl("http://h/p", tParams()), "http://h/p");

    tParams mixed = text;
    mixed.emplace("data", sParam::binaryValue({0, 1, 2}));
    EXPECT_TRUE(tgn::transports::hasBinary(mixed));
    const std::string b = "--B\r\n";
    // Values travel raw in a multipart body, unlike in a form. Only the binary part has a file
    // name and a content type. The three data bytes are built with an explicit length because the
    // first is zero and would end a plain literal.
    EXPECT_EQ(tgn::transports::multipartBody(mixed, "B"),
              b + "Content-Disposition: form-data; name=\"a\"\r\n\r\n1 & x=\xc3\xa9~\r\n" + b +
                  "Content-Disposition: form-data; name=\"b\"\r\n\r\n2\r\n" + b +
                  "Content-Disposition: form-data; name=\"data\"; filename=\"data\"\r\n"
                  "Content-Type: application/octet-stream\r\n\r\n" +
                  std::string("\0\1\2", 3) + "\r\n--B--\r\n");
}

TEST(Signing, TheBoundaryOccursInNoPart)
{
    const std::string prefix = std::string(tgn::transports::kBoundary) + "_";
    tParams p;
    // The fixed part of the boundary is planted in a binary and in a text value, so only the
    // suffix can keep the boundary out of the parts.
    p.emplace("data", sParam::binaryValue(bytes(prefix + prefix)));
    p.emplace("text", sParam::textValue(prefix));
    const std::string first = tgn::transports::chooseBoundary(p);
    const std::string second = tgn::transports::chooseBoundary(p);
    // A search limited to position 0 is a test for the prefix.
    EXPECT_EQ(first.rfind(prefix, 0), 0u);
    EXPECT_GT(first.size(), prefix.size() + 16);
    EXPECT_NE(first, second) << "a random suffix";
    const std::string body = tgn::transports::multipartBody(p, first);
    size_t count = 0;
    // Moving on by one character also finds matches that overlap.
    for (size_t at = body.find(first); at != std::string::npos; at = body.find(first, at + 1))
        ++count;
    EXPECT_EQ(count, 3u) << "two part lines and the closing one";
}

TEST(Signing, BaseUrlsTheServicesMaySendTo)
{
    struct Case {
        const char* url;
        bool allowed;
    };
    const Case cases[] = {
        {"https://services.example.com", true},  {"https://h:8443/api", true},
        {"http://127.0.0.1", true},              {"http://127.0.0.1:8080/x", true},
        {"http://example.invalid", false},       {"http://127.0.0.1.example.com", false},
        {"http://127.0.0.1:80@evil.example", false}, {"https://user@evil.example", false},
        {"https://", false},                     {"", false},
        {"ftp://h", false},                      {"https://h/a b", false},
        {"HTTP://127.0.0.1", false},             {"http://127.0.0.1:", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tgn::transports::isAllowedBaseUrl(c.url), c.allowed) << c.url;
}
