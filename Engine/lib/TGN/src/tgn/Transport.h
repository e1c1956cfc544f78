#pragma once
// The online services' own HTTP front: a parameter map sent as a form or a
// multipart POST, or as the query of a GET, over the engine's libcurl
// transport. Names and values are percent-encoded from UTF-8. Redirects are
// not followed; a body is handed over whatever its status; answers over
// kMaxAnswerBytes, like any other failure, are an empty body. Completions
// run on the main thread with the request type and user data given to the
// request.

#include <rapidjson/document.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Engine {
class iHttpTransport;
}

namespace tgn {
namespace transports {

struct sParam {
    enum eKind { kText = 0, kBinary = 1 };
    int kind = kText;
    std::string text;
    std::vector<uint8_t> data;

    static sParam textValue(std::string value);
    static sParam binaryValue(std::vector<uint8_t> bytes);
};

// By name in byte order; equal names keep their insertion order.
using tParams = std::multimap<std::string, sParam>;

using tCompletion = void (*)(const int& requestType, const std::vector<uint8_t>& body, void* userData);

constexpr const char* kBoundary = "BRICK_GUARD_TGN_BOUNDARY_STRING";
constexpr size_t kMaxAnswerBytes = 8u * 1024u * 1024u;
constexpr uint32_t kTimeoutMs = 30000;

// Percent-encoding of UTF-8 bytes; letters, digits and "-._~" stay.
std::string percentEncode(const std::string& text);
// name=value joined by "&" in map order, both percent-encoded.
std::string formBody(const tParams& params);
// kBoundary, "_" and random hex digits, found in none of the parts.
std::string chooseBoundary(const tParams& params);
// The multipart body of a map holding a binary part.
std::string multipartBody(const tParams& params, const std::string& boundary);
bool hasBinary(const tParams& params);
// url, then "?" or "&" and name=value (percent-encoded) for each text
// parameter; binary ones are skipped with a log line.
std::string queryUrl(const std::string& url, const tParams& params);
// A base URL the services may send to: https with a host, or plain http to
// 127.0.0.1; no user part, no blanks or control characters.
bool isAllowedBaseUrl(const std::string& url);

class iHttpTransport {
public:
    virtual ~iHttpTransport() = default;
    virtual void update() = 0;
    // A form POST, or a multipart one when the map holds a binary part.
    virtual int post(const std::string& url, int requestType, tCompletion completion, void* userData,
                     const tParams& params) = 0;
    virtual int get(const std::string& url, int requestType, tCompletion completion, void* userData) = 0;
    int getWithParams(const std::string& url, int requestType, tCompletion completion, void* userData,
                      const tParams& params);
};

// The libcurl transport over the engine's HTTP client.
class cHttpTransportLinux : public iHttpTransport {
public:
    cHttpTransportLinux();
    ~cHttpTransportLinux() override;
    void update() override {}
    int post(const std::string& url, int requestType, tCompletion completion, void* userData,
             const tParams& params) override;
    int get(const std::string& url, int requestType, tCompletion completion, void* userData) override;

private:
    std::unique_ptr<Engine::iHttpTransport> m_http;
};

std::unique_ptr<iHttpTransport> createHttpTransport();

// Parses an answer body; false with the log "JSON parse error:%s".
bool parseJsonAnswer(const std::vector<uint8_t>& body, rapidjson::Document& document);

} // namespace transports
} // namespace tgn
