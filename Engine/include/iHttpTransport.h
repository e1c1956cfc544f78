#pragma once
// The engine's HTTP client. Every request is sent at once; its completion
// runs later on the main thread, between frames, with the caller's tag, the
// response body and the caller's user data. Any failure (no connection,
// time-out, a status other than 2xx unless the request's options say
// otherwise, a refused request) reaches the caller as an empty body.

#include "cString.h"

#include <rapidjson/document.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Engine {

using HttpBody = std::vector<uint8_t>;
using HttpCompletion = std::function<void(const int& tag, const HttpBody& body, void* userData)>;
// Header name to value; headers are added in the map's iteration order.
using HttpHeaders = std::unordered_map<std::string, std::string>;

// Per-request choices for callers that read error answers themselves.
struct HttpOptions {
    bool bodyWithAnyStatus = false;   // a body that comes with a non-2xx status is handed over
    bool followRedirects = true;      // false: a 3xx answer is the answer
    size_t maxResponseBytes = 0;      // 0: the transport's own cap; otherwise the lower of the two
    uint32_t timeoutMs = 0;           // 0: the method's default
};

class iHttpTransport {
public:
    // Deleting a transport cancels its pending requests: none of their
    // completions runs afterwards, not even one already queued.
    virtual ~iHttpTransport() = default;

    // Nothing to do: the transport progresses from the main-thread queue.
    virtual void update() = 0;

    // POST of an application/x-www-form-urlencoded body. The variable part
    // is a list of UTF-8 C strings, key, value, key, value, ..., ended by a
    // null key or a null value. Time-out 30 seconds.
    virtual bool postForm(const cString& url, int tag, HttpCompletion completion, void* userData, ...) = 0;
    // POST of a body sent unchanged. Time-out 30 seconds.
    virtual bool postData(const cString& url, int tag, const HttpHeaders& headers, const cString& body,
                          HttpCompletion completion, void* userData) = 0;
    // The same with per-request options.
    virtual bool postData(const cString& url, int tag, const HttpHeaders& headers, const cString& body,
                          const HttpOptions& options, HttpCompletion completion, void* userData) = 0;
    // GET of the URL unchanged. Time-out 60 seconds.
    virtual bool get(const cString& url, int tag, HttpCompletion completion, void* userData) = 0;
    virtual bool get(const cString& url, int tag, const HttpOptions& options, HttpCompletion completion,
                     void* userData) = 0;
    // GET of url + "?" + the percent-escaped query text. Time-out 30 seconds.
    virtual bool getWithParams(const cString& url, int tag, const HttpHeaders& headers, const cString& query,
                               HttpCompletion completion, void* userData) = 0;
    // PUT of a body sent unchanged. Time-out 30 seconds.
    virtual bool put(const cString& url, int tag, const HttpHeaders& headers, const cString& body,
                     HttpCompletion completion, void* userData) = 0;
};

// Bodies larger than this are refused (an empty body to the caller).
constexpr size_t kDefaultMaxHttpResponseBytes = 32u * 1024u * 1024u;

// A new transport for its caller.
std::unique_ptr<iHttpTransport> createHttpTransport(size_t maxResponseBytes = kDefaultMaxHttpResponseBytes);

// Parses JSON text into the document (its old value is dropped; Null after an
// error). A zero byte ends the text, as in RapidJSON's own Parse; nesting
// deeper than kMaxJsonDepth is refused. Unlike Document::Parse it never pushes
// onto RapidJSON 1.1.0's internal stack, whose first push offsets a null
// pointer (undefined behaviour).
constexpr unsigned kMaxJsonDepth = 512;
rapidjson::ParseResult parseJsonText(const char* text, size_t length, rapidjson::Document& document);

// Parses a body into the document. false (with a log line) on a parse error
// or when the root is an object with a member "errorCode".
bool parseJsonResponse(const HttpBody& body, rapidjson::Document& document);

} // namespace Engine
