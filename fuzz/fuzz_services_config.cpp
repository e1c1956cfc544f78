// The online services' configuration is a server answer: the bytes are the
// body of the configuration request, which the service manager reads; its
// clients are set up from it and the backup client then asks for its list
// (through a transport that records requests and answers nothing more).

#include "tgn/Transport.h"
#include "tgn/cLoginClient.h"
#include "tgn/cProfileBackupClient.h"
#include "tgn/cServiceManager.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// Hands the input to the first request at the next update; later requests
// get an empty answer.
class cFuzzTransport : public tgn::transports::iHttpTransport {
public:
    explicit cFuzzTransport(std::vector<uint8_t> body) : m_body(std::move(body)) {}

    void update() override
    {
        std::vector<sPending> pending;
        pending.swap(m_pending);
        for (const sPending& p : pending)
            p.completion(p.requestType, p.body, p.userData);
    }
    int post(const std::string&, int requestType, tgn::transports::tCompletion completion, void* userData,
             const tgn::transports::tParams&) override
    {
        return queue(requestType, completion, userData);
    }
    int get(const std::string&, int requestType, tgn::transports::tCompletion completion, void* userData) override
    {
        return queue(requestType, completion, userData);
    }

private:
    struct sPending {
        int requestType;
        tgn::transports::tCompletion completion;
        void* userData;
        std::vector<uint8_t> body;
    };

    int queue(int requestType, tgn::transports::tCompletion completion, void* userData)
    {
        if (!completion || m_pending.size() > 8)
            return 0;
        m_pending.push_back({requestType, completion, userData, m_first ? m_body : std::vector<uint8_t>()});
        m_first = false;
        return static_cast<int>(m_pending.size());
    }

    std::vector<uint8_t> m_body;
    std::vector<sPending> m_pending;
    bool m_first = true;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tgn::cServiceManager manager(std::make_unique<cFuzzTransport>(std::vector<uint8_t>(data, data + size)));
    manager.registerClient(std::make_unique<tgn::cLoginClient>());
    manager.registerClient(std::make_unique<tgn::cProfileBackupClient>());
    manager.requestConfig("https://127.0.0.1/config/brick_guard/services.xml");
    manager.update(0.1f);
    if (auto* backup = manager.getInitializedClient<tgn::cProfileBackupClient>())
        backup->listProfiles();
    manager.update(0.1f);
    manager.update(0.1f);
    return 0;
}
