/*
 * Turns parameter maps into form bodies, multipart bodies or query strings and hands them to the
 * engine's HTTP client. post() looks at the kinds in the map: one binary parameter switches the
 * entire request to multipart, otherwise it goes out as a form. get() takes a finished URL, which
 * getWithParams() builds through queryUrl(). Both wrap the caller's completion so that an empty
 * body is logged before it is passed on. They do not call isAllowedBaseUrl(), so the caller checks
 * its base URL before sending.
 */
#include "tgn/Transport.h"

#include "Platform.h"
#include "iHttpTransport.h"

#include <openssl/rand.h>
#include <rapidjson/error/en.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace tgn {
namespace transports {

sParam sParam::textValue(std::string value)
{
    sParam param;
    param.kind = kText;
    param.text = std::move(value);
    return param;
}

sParam sParam::binaryValue(std::vector<uint8_t> bytes)
{
    sParam param;
    param.kind = kBinary;
    param.data = std::move(bytes);
    return param;
}

bool hasBinary(const tParams& params)
{
    for (const auto& entry : params)
        if (entry.second.kind == sParam::kBinary)
            return true;
    return false;
}

// The loop variable must be unsigned: a UTF-8 byte such as 0xC3 would be negative as a signed
// char, and c >> 4 would index outside the table. "é" is the bytes C3 A9 and becomes "%C3%A9"; a
// space becomes "%20", not "+".
std::string percentEncode(const std::string& text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Reads only the text field, so a map with a binary part has to go through multipartBody()
// instead. The entries a = "1 2" and b = "x&y" give "a=1%202&b=x%26y".
std::string formBody(const tParams& params)
{
    std::string body;
    for (const auto& entry : params) {
        if (!body.empty())
            body += '&';
        body += percentEncode(entry.first) + "=" + percentEncode(entry.second.text);
    }
    return body;
}

namespace {

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Names are searched as well as contents because multipartBody() writes them into the part
// headers.
bool anyPartHolds(const tParams& params, const std::string& boundary)
{
    for (const auto& entry : params) {
        if (contains(entry.first, boundary) || contains(entry.second.text, boundary))
            return true;
        const auto& data = entry.second.data;
        if (std::search(data.begin(), data.end(), boundary.begin(), boundary.end()) != data.end())
            return true;
    }
    return false;
}

} // namespace

// Draws again until no part contains the result, since a boundary inside a part would end that
// part early. 12 random bytes give 24 hex digits, so with the 31 characters of kBoundary and the
// "_" the length is 56, below the 70 that multipart allows.
std::string chooseBoundary(const tParams& params)
{
    static const char hex[] = "0123456789abcdef";
    for (;;) {
        unsigned char random[12] = {};
        if (RAND_bytes(random, sizeof random) != 1)
            for (unsigned char& b : random)
                b = static_cast<unsigned char>(std::rand());
        std::string boundary = std::string(kBoundary) + "_";
        for (unsigned char b : random) {
            boundary += hex[b >> 4];
            boundary += hex[b & 15];
        }
        if (!anyPartHolds(params, boundary))
            return boundary;
    }
}

std::string multipartBody(const tParams& params, const std::string& boundary)
{
    std::string body;
    for (const auto& entry : params) {
        body += "--" + boundary + "\r\n";
        if (entry.second.kind == sParam::kBinary) {
            body += "Content-Disposition: form-data; name=\"" + entry.first + "\"; filename=\"" + entry.first +
                    "\"\r\n";
            body += "Content-Type: application/octet-stream\r\n\r\n";
            // Raw bytes go in unencoded, zero bytes included; the "\r\n" after them belongs to the
            // next delimiter, not to the data.
            body.append(entry.second.data.begin(), entry.second.data.end());
            body += "\r\n";
        } else if (entry.second.kind == sParam::kText) {
            body += "Content-Disposition: form-data; name=\"" + entry.first + "\"\r\n\r\n" + entry.second.text +
                    "\r\n";
        } else {
            Platform::log("wrong POST request param type");
        }
    }
    body += "--" + boundary + "--\r\n";
    return body;
}

// The first parameter is joined with "?", so url should carry no query of its own: "/x" with a = 1
// and b = 2 gives "/x?a=1&b=2".
std::string queryUrl(const std::string& url, const tParams& params)
{
    std::string out = url;
    bool first = true;
    for (const auto& entry : params) {
        if (entry.second.kind != sParam::kText) {
            Platform::log("GET param is not str");
        } else {
            out += first ? "?" : "&";
            out += percentEncode(entry.first) + "=" + percentEncode(entry.second.text);
        }
        first = false;
    }
    return out;
}

int iHttpTransport::getWithParams(const std::string& url, int requestType, tCompletion completion, void* userData,
                                  const tParams& params)
{
    return get(queryUrl(url, params), requestType, completion, userData);
}

bool isAllowedBaseUrl(const std::string& url)
{
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f)
            return false;
    bool https = false;
    size_t start = 0;
    if (url.compare(0, 8, "https://") == 0) {
        https = true;
        start = 8;
    } else if (url.compare(0, 7, "http://") == 0) {
        start = 7;
    } else {
        return false;
    }
    const size_t end = url.find_first_of("/?#", start);
    const std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // An "@" would make the text before it a user part and move the host behind it.
    if (authority.empty() || authority.find('@') != std::string::npos || authority.find('\\') != std::string::npos)
        return false;
    if (https)
        return authority[0] != ':';
    if (authority == "127.0.0.1")
        return true;
    if (authority.compare(0, 10, "127.0.0.1:") != 0 || authority.size() == 10)
        return false;
    for (size_t i = 10; i < authority.size(); ++i)
        if (authority[i] < '0' || authority[i] > '9')
            return false;
    return true;
}

namespace {

Engine::HttpOptions serviceOptions()
{
    Engine::HttpOptions options;
    options.bodyWithAnyStatus = true;
    // isAllowedBaseUrl() only sees the first URL; following a redirect could leave the host it
    // accepted.
    options.followRedirects = false;
    options.maxResponseBytes = kMaxAnswerBytes;
    options.timeoutMs = kTimeoutMs;
    return options;
}

// The lambda outlives the call that made it and keeps only the operation pointer, so pass a string
// literal. A null completion is allowed.
Engine::HttpCompletion wrap(tCompletion completion, const char* operation)
{
    return [completion, operation](const int& tag, const Engine::HttpBody& body, void* userData) {
        if (body.empty())
            Platform::log("[cHttpTransportLinux] Error %s", operation);
        if (completion)
            completion(tag, body, userData);
    };
}

} // namespace

cHttpTransportLinux::cHttpTransportLinux() : m_http(Engine::createHttpTransport()) {}

cHttpTransportLinux::~cHttpTransportLinux() = default;

int cHttpTransportLinux::post(const std::string& url, int requestType, tCompletion completion, void* userData,
                              const tParams& params)
{
    Engine::HttpHeaders headers;
    std::string body;
    if (hasBinary(params)) {
        const std::string boundary = chooseBoundary(params);
        body = multipartBody(params, boundary);
        headers["Content-Type"] = "multipart/form-data; boundary=" + boundary;
    } else {
        body = formBody(params);
        headers["Content-Type"] = "application/x-www-form-urlencoded";
    }
    m_http->postData(Engine::cString(url), requestType, headers, Engine::cString(std::move(body)), serviceOptions(),
                     wrap(completion, "httpPostRequest"), userData);
    // 1 says only that the request was handed over; its outcome arrives through the completion.
    return 1;
}

int cHttpTransportLinux::get(const std::string& url, int requestType, tCompletion completion, void* userData)
{
    m_http->get(Engine::cString(url), requestType, serviceOptions(), wrap(completion, "httpGetRequest"), userData);
    return 1;
}

std::unique_ptr<iHttpTransport> createHttpTransport()
{
    return std::make_unique<cHttpTransportLinux>();
}

bool parseJsonAnswer(const std::vector<uint8_t>& body, rapidjson::Document& document)
{
    // The size is passed along because the body bytes have no terminating zero.
    const rapidjson::ParseResult result =
        Engine::parseJsonText(reinterpret_cast<const char*>(body.data()), body.size(), document);
    if (result.IsError()) {
        Platform::log("JSON parse error:%s", rapidjson::GetParseError_En(result.Code()));
        return false;
    }
    return true;
}

} // namespace transports
} // namespace tgn
