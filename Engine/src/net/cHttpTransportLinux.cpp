/*
 * Runs HTTP requests side by side on one curl multi handle and posts each result to the
 * main-thread queue. The public methods each turn their arguments into one call of start(), which
 * checks, configures and registers the transfer and sees that a pump task is queued. Each pump
 * advances the transfers, ends the finished and the late ones, and queues the next pump while
 * requests remain. A failed request reaches its completion as an empty body, with the reason only
 * in the log. The request table has no lock, so calls belong on the thread that runs the
 * main-thread queue.
 */
#include "net/cHttpTransportLinux.h"

#include "Platform.h"

#include <curl/curl.h>

#include <cstdarg>
#include <cstring>
#include <map>
#include <mutex>

namespace Engine {

namespace {

const char* const kLogTag = "[cHttpTransportLinux]";

enum eKind { K_POST_FORM, K_POST_DATA, K_GET, K_GET_PARAMS, K_PUT };

// The name serves log lines only. Both POST kinds share one, as do both GET kinds, so the log does
// not tell them apart.
const char* operationName(eKind kind)
{
    switch (kind) {
    case K_POST_FORM:
    case K_POST_DATA: return "httpPostRequest";
    case K_GET:
    case K_GET_PARAMS: return "httpGetRequest";
    case K_PUT: return "httpPutRequest";
    }
    return "httpRequest";
}

const char kHex[] = "0123456789ABCDEF";

// Takes an unsigned byte because a negative char would index kHex out of range. For "&", 0x26, the
// high half gives 2 and the low half 6, so "%26" is added.
void appendEscaped(std::string& out, unsigned char c)
{
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 15];
}

// Compares plain ranges instead of calling isalnum(), whose answer depends on the locale. Bytes
// from 0x80 up never match, so the encoders escape UTF-8.
bool isAsciiAlnum(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// application/x-www-form-urlencoded: a "&" or "=" inside a value stays data.
std::string formEncode(const char* text)
{
    // "a b&c" becomes "a+b%26c". The text ends at its first zero byte and must not be null.
    std::string out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        const unsigned char c = *p;
        if (isAsciiAlnum(c) || c == '*' || c == '-' || c == '.' || c == '_')
            out += static_cast<char>(c);
        else if (c == ' ')
            out += '+';
        else
            appendEscaped(out, c);
    }
    return out;
}

// The query of getWithParams: everything but letters, digits, "-._~" and the
// "=" and "&" that separate its fields is escaped, UTF-8 byte by byte.
std::string escapeQuery(const std::string& text)
{
    // A percent sign is escaped as well, so the query has to come in unescaped: "q=a b" gives
    // "q=a%20b", but "q=a%20b" gives "q=a%2520b".
    std::string out;
    for (unsigned char c : text) {
        if (isAsciiAlnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '=' || c == '&')
            out += static_cast<char>(c);
        else
            appendEscaped(out, c);
    }
    return out;
}

bool startsWithNoCase(const std::string& text, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    return text.size() >= n && strncasecmp(text.c_str(), prefix, n) == 0;
}

// Only http and https, and no blanks or control characters anywhere.
bool isAcceptedUrl(const std::string& url)
{
    if (!startsWithNoCase(url, "http://") && !startsWithNoCase(url, "https://"))
        return false;
    // Bytes from 0x80 up pass, so a URL holding raw UTF-8 is accepted.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f)
            return false;
    return true;
}

bool isTokenChar(unsigned char c)
{
    return isAsciiAlnum(c) || std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

// An empty name is refused, and so is one with a blank or a colon, which would shift the border
// between name and value in the line that buildHeaders() puts together.
bool isHeaderName(const std::string& name)
{
    if (name.empty())
        return false;
    for (unsigned char c : name)
        if (!isTokenChar(c))
            return false;
    return true;
}

// Tab is the one control character let through. A line break must fail, since it would end the
// header line early and turn the rest of the value into a line of its own. An empty value passes.
bool isHeaderValue(const std::string& value)
{
    for (unsigned char c : value)
        if ((c < 0x20 && c != '\t') || c == 0x7f)
            return false;
    return true;
}

// Header names are compared without regard to case, so "cache-control" from a caller counts as
// "Cache-Control".
bool sameName(const std::string& a, const char* b)
{
    return a.size() == std::strlen(b) && strncasecmp(a.c_str(), b, a.size()) == 0;
}

// curl_global_init has to come before the other curl calls, however many transports are made.
// call_once also makes a second thread wait until the first has finished it.
void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The unsigned difference stays right when the millisecond clock wraps: start 0xFFFFFFF0 and now 5
// give 21. Read as signed, a start slightly ahead of now comes out negative and counts as not
// reached instead of as a huge span.
bool reached(uint32_t now, uint32_t start, uint32_t span)
{
    const int32_t elapsed = static_cast<int32_t>(now - start);
    return elapsed >= 0 && static_cast<uint32_t>(elapsed) >= span;
}

} // namespace

// Everything the transfers need; shared with the tasks on the main-thread
// queue through weak pointers, so that a task outliving the transport finds
// nothing to run.
class cHttpTransportLinux::cState : public std::enable_shared_from_this<cHttpTransportLinux::cState> {
public:
    // One transfer, from start() to finish(). curl is given pointers to this object, its body and
    // its error buffer, so the object must neither move nor die before release() has cleaned up
    // the easy handle.
    struct sRequest {
        CURL* easy = nullptr;
        eKind kind = K_GET;
        int tag = 0;
        HttpCompletion completion;
        void* userData = nullptr;
        std::string body;
        HttpBody response;
        curl_slist* headers = nullptr;
        // Starts out empty, so finish() can tell whether curl wrote a message and otherwise falls
        // back on the text of the result code.
        char error[CURL_ERROR_SIZE] = {};
        uint32_t startMs = 0;
        uint32_t timeoutMs = 0;
        size_t maxBytes = 0;
        bool tooLarge = false;
        bool anyStatus = false;
        bool followRedirects = true;
    };

    explicit cState(size_t maxResponseBytes) : m_maxBytes(maxResponseBytes)
    {
        initCurlOnce();
        m_multi = curl_multi_init();
    }

    // After the transport's destructor has called shutdown(), this second call finds no requests
    // and no multi handle and changes nothing.
    ~cState() { shutdown(); }

    // Cancels every request; their completions never run.
    void shutdown()
    {
        // A queued completion that can still lock the state looks at this flag before it runs, so
        // clearing it silences what deliver() has already posted.
        m_alive = false;
        // The easy handles have to leave the multi handle before curl_multi_cleanup() below.
        for (auto& entry : m_requests)
            release(*entry.second);
        m_requests.clear();
        if (m_multi) {
            curl_multi_cleanup(m_multi);
            m_multi = nullptr;
        }
    }

    size_t pendingCount() const { return m_requests.size(); }

    // A request that cannot be registered still goes through deliver(), with an empty body. As
    // deliver() only posts, the caller need not expect its completion to run inside this call, not
    // even for a refused URL.
    void start(eKind kind, const cString& url, int tag, const HttpHeaders* headers, std::string body,
               HttpCompletion completion, void* userData, const HttpOptions& options = HttpOptions())
    {
        auto request = std::make_unique<sRequest>();
        request->kind = kind;
        request->tag = tag;
        request->completion = std::move(completion);
        request->userData = userData;
        request->body = std::move(body);
        // Only K_GET has the longer default of 60 seconds; K_GET_PARAMS has 30 like the kinds with
        // a body. A non-zero option replaces either.
        request->timeoutMs = kind == K_GET ? kGetTimeoutMs : kTimeoutMs;
        request->maxBytes = m_maxBytes;
        // An option can lower the limit but not raise it: with a transport limit of 1000, an
        // option of 200 gives 200, while 5000 or 0 leaves 1000.
        if (options.maxResponseBytes != 0 && options.maxResponseBytes < m_maxBytes)
            request->maxBytes = options.maxResponseBytes;
        if (options.timeoutMs != 0)
            request->timeoutMs = options.timeoutMs;
        request->anyStatus = options.bodyWithAnyStatus;
        request->followRedirects = options.followRedirects;

        if (!isAcceptedUrl(url)) {
            Platform::log("(EE) %s %s refused: only http and https URLs without blanks", kLogTag,
                          operationName(kind));
            deliver(*request, HttpBody());
            return;
        }
        if (headers && !buildHeaders(*request, *headers)) {
            // buildHeaders() may fail after it has added some lines, so the partial list is freed
            // here.
            curl_slist_free_all(request->headers);
            deliver(*request, HttpBody());
            return;
        }
        // A name with nothing after the colon tells curl to leave that header out. Otherwise curl
        // may announce a larger body with "Expect: 100-continue" and hold it back until the server
        // responds or a delay has passed.
        request->headers = curl_slist_append(request->headers, "Expect:");
        // A Cache-Control header from the caller wins; adding the default as well would send two.
        if (!headers || !hasHeader(*headers, "Cache-Control"))
            request->headers = curl_slist_append(request->headers, "Cache-Control: no-cache");

        CURL* easy = m_multi ? curl_easy_init() : nullptr;
        if (!easy) {
            Platform::log("(EE) %s %s: no transfer handle", kLogTag, operationName(kind));
            curl_slist_free_all(request->headers);
            deliver(*request, HttpBody());
            return;
        }
        request->easy = easy;
        configure(*request, url);
        request->startMs = Platform::getClockMilliseconds();
        if (curl_multi_add_handle(m_multi, easy) != CURLM_OK) {
            Platform::log("(EE) %s %s: the transfer could not start", kLogTag, operationName(kind));
            release(*request);
            deliver(*request, HttpBody());
            return;
        }
        // Moving the unique_ptr leaves the request at its address, so the pointers configure()
        // gave to curl stay good. The easy handle is the key by which finish() finds the request
        // again.
        m_requests.emplace(easy, std::move(request));
        schedulePump();
    }

private:
    static bool hasHeader(const HttpHeaders& headers, const char* name)
    {
        for (const auto& header : headers)
            if (sameName(header.first, name))
                return true;
        return false;
    }

    // Header names and values are checked, never logged with their values.
    bool buildHeaders(sRequest& request, const HttpHeaders& headers)
    {
        for (const auto& header : headers) {
            if (!isHeaderName(header.first)) {
                Platform::log("(EE) %s %s refused: a header name is not a token", kLogTag,
                              operationName(request.kind));
                return false;
            }
            if (!isHeaderValue(header.second)) {
                Platform::log("(EE) %s %s refused: header '%s' holds control characters", kLogTag,
                              operationName(request.kind), header.first.c_str());
                return false;
            }
            // The body's own length is always the one sent.
            if (sameName(header.first, "Content-Length"))
                continue;
            if (request.kind == K_PUT)
                Platform::log("(II) %s PUT header %s", kLogTag, header.first.c_str());
            // "Name;" is curl's form of a header with an empty value.
            const std::string line = header.second.empty() ? header.first + ";" : header.first + ": " + header.second;
            // curl copies the line into the list, so the temporary string may go.
            request.headers = curl_slist_append(request.headers, line.c_str());
        }
        return true;
    }

    // curl calls this for each piece of the body. The stored size never exceeds maxBytes, so the
    // subtraction cannot wrap: with a limit of 1000 and 900 stored, 100 more bytes fit and 101 do
    // not. Returning less than the byte count makes curl end the transfer with a write error, and
    // tooLarge tells finish() the real reason.
    static size_t onData(char* data, size_t size, size_t count, void* user)
    {
        auto* request = static_cast<sRequest*>(user);
        const size_t bytes = size * count;
        if (bytes > request->maxBytes - request->response.size()) {
            request->tooLarge = true;
            return 0;   // aborts the transfer
        }
        request->response.insert(request->response.end(), data, data + bytes);
        return bytes;
    }

    void configure(sRequest& request, const cString& url)
    {
        CURL* easy = request.easy;
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        // With redirects off, a 3xx answer is the final one, and finish() judges it like other
        // statuses outside 200 to 299.
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, request.followRedirects ? kMaxRedirects : 0L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        // The value 2 demands that the certificate's name match the host, which the peer check
        // alone does not cover.
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        // Keeps curl from using signals for its timeouts, which mix badly with threads.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        // A backstop on curl's own clock; the platform clock decides first.
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeoutMs));
        // Lets curl give up on an announced length over the limit with CURLE_FILESIZE_EXCEEDED
        // before the body arrives. onData() counts the bytes that really come in, for answers that
        // announce no length.
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBytes));
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &cState::onData);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &request);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, request.error);
        curl_easy_setopt(easy, CURLOPT_PRIVATE, &request);
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, request.headers);
        switch (request.kind) {
        case K_POST_FORM:
        case K_POST_DATA:
        case K_PUT:
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
            // The explicit size lets the body hold zero bytes. curl keeps only the pointer set
            // next, not a copy, so request.body must stay unchanged while the transfer runs.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
            // PUT uses curl's POST path to send the body from memory; only the verb in the request
            // line is replaced.
            if (request.kind == K_PUT)
                curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "PUT");
            break;
        case K_GET:
        case K_GET_PARAMS:
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
            break;
        }
    }

    // The order matters: the easy handle leaves the multi handle before its own cleanup, and the
    // header list is freed last because the handle refers to it. The cleared pointers let a second
    // call pass without effect.
    void release(sRequest& request)
    {
        if (request.easy) {
            if (m_multi)
                curl_multi_remove_handle(m_multi, request.easy);
            curl_easy_cleanup(request.easy);
            request.easy = nullptr;
        }
        curl_slist_free_all(request.headers);
        request.headers = nullptr;
    }

    // Posts the completion; it runs only while this transport still lives.
    void deliver(sRequest& request, HttpBody body)
    {
        if (!request.completion)
            return;
        // The completion is moved into the task, so deliver() is good for one call per request.
        std::weak_ptr<cState> weak = shared_from_this();
        Platform::postToMainThread([weak, tag = request.tag, completion = std::move(request.completion),
                                    userData = request.userData, body = std::move(body)] {
            const auto state = weak.lock();
            if (!state || !state->m_alive)
                return;
            // The locked state outlives this call, so a completion may destroy the transport.
            completion(tag, body, userData);
        });
    }

    void finish(CURL* easy, CURLcode result, bool timedOut)
    {
        const auto it = m_requests.find(easy);
        if (it == m_requests.end())
            return;
        // The request leaves the table but lives on in this local pointer, because its buffers are
        // needed until release() below.
        std::unique_ptr<sRequest> request = std::move(it->second);
        m_requests.erase(it);

        const char* operation = operationName(request->kind);
        long status = 0;
        // Read before release(), which destroys the handle. The status stays 0 when no response
        // arrived.
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        HttpBody body;
        if (timedOut) {
            Platform::log("(WW) %s Error %s: timed out after %u ms", kLogTag, operation,
                          static_cast<unsigned>(request->timeoutMs));
        } else if (request->tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
            // Tested ahead of the general error case, because the abort in onData() also leaves a
            // result other than CURLE_OK.
            Platform::log("(WW) %s Error %s: response larger than %zu bytes", kLogTag, operation, request->maxBytes);
        } else if (result != CURLE_OK) {
            Platform::log("(WW) %s Error %s: %s", kLogTag, operation,
                          request->error[0] ? request->error : curl_easy_strerror(result));
        } else if ((status < 200 || status > 299) && !(request->anyStatus && !request->response.empty())) {
            // Other statuses pass only if the caller asked for them and there is a body: a 404
            // with text then reaches the last branch, while a 404 without text ends here.
            Platform::log("(WW) %s Error %s: HTTP status %ld", kLogTag, operation, status);
        } else if (request->response.empty()) {
            // A 2xx answer without a body, such as a 204, is reported like a failure.
            Platform::log("(WW) %s Error %s", kLogTag, operation);
        } else {
            body = std::move(request->response);
        }
        release(*request);
        deliver(*request, std::move(body));
    }

    void schedulePump()
    {
        // The token lives in the queued task: it expires when the task has run
        // or was dropped from the queue, and then a new pump may be queued.
        if (!m_pumpToken.expired())
            return;
        auto token = std::make_shared<char>();
        m_pumpToken = token;
        std::weak_ptr<cState> weak = shared_from_this();
        Platform::postToMainThread([weak, token] {
            if (const auto state = weak.lock())
                state->pump();
        });
    }

    void pump()
    {
        // The running task still holds the token, so without this reset schedulePump() below would
        // take a pump to be queued already and the chain would stop with requests open.
        m_pumpToken.reset();
        if (!m_multi || m_requests.empty())
            return;
        int running = 0;
        curl_multi_perform(m_multi, &running);
        int left = 0;
        // finish() removes the handle, which invalidates the message, so both values are passed as
        // copies.
        while (CURLMsg* message = curl_multi_info_read(m_multi, &left))
            if (message->msg == CURLMSG_DONE)
                finish(message->easy_handle, message->data.result, false);

        // Done transfers have left the table by now, so one that completed in this round counts as
        // done even if its time is also up.
        const uint32_t now = Platform::getClockMilliseconds();
        // Gathered first because finish() erases from the map that the loop walks.
        std::vector<CURL*> late;
        for (const auto& entry : m_requests)
            if (reached(now, entry.second->startMs, entry.second->timeoutMs))
                late.push_back(entry.first);
        for (CURL* easy : late)
            finish(easy, CURLE_OPERATION_TIMEDOUT, true);

        if (!m_requests.empty())
            schedulePump();
    }

    CURLM* m_multi = nullptr;
    size_t m_maxBytes;
    bool m_alive = true;
    std::map<CURL*, std::unique_ptr<sRequest>> m_requests;
    std::weak_ptr<char> m_pumpToken;
};

cHttpTransportLinux::cHttpTransportLinux(size_t maxResponseBytes)
    : m_state(std::make_shared<cState>(maxResponseBytes))
{
}

cHttpTransportLinux::~cHttpTransportLinux()
{
    // Called here and not left to ~cState, because a running task may hold the state beyond this
    // destructor.
    m_state->shutdown();
}

size_t cHttpTransportLinux::pendingCount() const
{
    return m_state->pendingCount();
}

// The arguments after userData are pairs of const char*, key then value, closed by a null key:
// "a", "1", "b", "x y", null gives "a=1&b=x+y". A null value also ends the list, and its key is
// dropped.
bool cHttpTransportLinux::postForm(const cString& url, int tag, HttpCompletion completion, void* userData, ...)
{
    std::string body;
    va_list args;
    va_start(args, userData);
    for (;;) {
        const char* key = va_arg(args, const char*);
        if (!key)
            break;
        const char* value = va_arg(args, const char*);
        if (!value)
            break;
        if (!body.empty())
            body += '&';
        body += formEncode(key);
        body += '=';
        body += formEncode(value);
    }
    va_end(args);
    HttpHeaders headers{{"Content-Type", "application/x-www-form-urlencoded"}};
    m_state->start(K_POST_FORM, url, tag, &headers, std::move(body), std::move(completion), userData);
    // True says only that the request was taken in; a refusal shows as an empty body at the
    // completion. The same holds for the methods below.
    return true;
}

bool cHttpTransportLinux::postData(const cString& url, int tag, const HttpHeaders& headers, const cString& body,
                                   HttpCompletion completion, void* userData)
{
    m_state->start(K_POST_DATA, url, tag, &headers, body, std::move(completion), userData);
    return true;
}

bool cHttpTransportLinux::postData(const cString& url, int tag, const HttpHeaders& headers, const cString& body,
                                   const HttpOptions& options, HttpCompletion completion, void* userData)
{
    m_state->start(K_POST_DATA, url, tag, &headers, body, std::move(completion), userData, options);
    return true;
}

bool cHttpTransportLinux::get(const cString& url, int tag, HttpCompletion completion, void* userData)
{
    m_state->start(K_GET, url, tag, nullptr, std::string(), std::move(completion), userData);
    return true;
}

bool cHttpTransportLinux::get(const cString& url, int tag, const HttpOptions& options, HttpCompletion completion,
                              void* userData)
{
    m_state->start(K_GET, url, tag, nullptr, std::string(), std::move(completion), userData, options);
    return true;
}

bool cHttpTransportLinux::getWithParams(const cString& url, int tag, const HttpHeaders& headers,
                                        const cString& query, HttpCompletion completion, void* userData)
{
    // The question mark is added even for an empty query, so url must come without a query of its
    // own.
    m_state->start(K_GET_PARAMS, url + "?" + escapeQuery(query), tag, &headers, std::string(),
                   std::move(completion), userData);
    return true;
}

bool cHttpTransportLinux::put(const cString& url, int tag, const HttpHeaders& headers, const cString& body,
                              HttpCompletion completion, void* userData)
{
    m_state->start(K_PUT, url, tag, &headers, body, std::move(completion), userData);
    return true;
}

std::unique_ptr<iHttpTransport> createHttpTransport(size_t maxResponseBytes)
{
    return std::make_unique<cHttpTransportLinux>(maxResponseBytes);
}

} // namespace Engine
