#pragma once
// The "servertime" client: the URL of the server-time request and the
// delegate its answer would reach. Nothing sends the request yet.

#include "tgn/cServiceManager.h"

#include <cstdint>
#include <string>

namespace tgn {

// What a server-time answer carries.
struct sServerTime {
    int64_t serverTime = 0;    // seconds since 1970 on the server
    int64_t receiptTime = 0;   // the device clock when the answer was handled
};

class cServerTime : public iServiceClient {
public:
    static constexpr const char* kServiceName = "servertime";
    using tServerTimeDelegate = tge::delegates::cMultiDelegate1<const sServerTime&>;

    const char* getServiceName() const override { return kServiceName; }
    void init(const cConfigParams& params) override;
    void deinit() override { m_initialized = false; }
    void update(float) override {}

    virtual tServerTimeDelegate& serverTimeDelegate() { return m_serverTime; }

    const std::string& serverTimeUrl() const { return m_url; }

private:
    std::string m_url;
    tServerTimeDelegate m_serverTime;
};

} // namespace tgn
