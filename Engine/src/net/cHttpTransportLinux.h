#pragma once
// The HTTP transport over libcurl's multi interface. Transfers progress from
// a pump task on the main-thread queue, posted while requests are in flight,
// so nothing has to call update(). Completions are posted to the main-thread
// queue in turn and dropped when the transport is gone by then.

#include "iHttpTransport.h"

#include <memory>

namespace Engine {

class cHttpTransportLinux : public iHttpTransport {
public:
    explicit cHttpTransportLinux(size_t maxResponseBytes = kDefaultMaxHttpResponseBytes);
    ~cHttpTransportLinux() override;

    cHttpTransportLinux(const cHttpTransportLinux&) = delete;
    cHttpTransportLinux& operator=(const cHttpTransportLinux&) = delete;

    void update() override {}
    bool postForm(const cString& url, int tag, HttpCompletion completion, void* userData, ...) override;
    bool postData(const cString& url, int tag, const HttpHeaders& headers, const cString& body,
                  HttpCompletion completion, void* userData) override;
    bool postData(const cString& url, int tag, const HttpHeaders& headers, const cString& body,
                  const HttpOptions& options, HttpCompletion completion, void* userData) override;
    bool get(const cString& url, int tag, HttpCompletion completion, void* userData) override;
    bool get(const cString& url, int tag, const HttpOptions& options, HttpCompletion completion,
             void* userData) override;
    bool getWithParams(const cString& url, int tag, const HttpHeaders& headers, const cString& query,
                       HttpCompletion completion, void* userData) override;
    bool put(const cString& url, int tag, const HttpHeaders& headers, const cString& body,
             HttpCompletion completion, void* userData) override;

    // Requests started and not yet finished.
    size_t pendingCount() const;

    static constexpr uint32_t kTimeoutMs = 30000;
    static constexpr uint32_t kGetTimeoutMs = 60000;
    static constexpr long kMaxRedirects = 10;

    class cState;

private:
    std::shared_ptr<cState> m_state;
};

} // namespace Engine
