#pragma once
// The download queue of web images: requests go out over an HTTP transport
// of its own while the network is available, in the order they were made,
// at the next expiry of the retry timer (15 seconds, or at once after a new
// request). A request that asked for it is sent again after an empty or
// failed answer, with a back-off that doubles from one second, and is given
// up after kMaxTries tries. The game creates the loader and updates it
// first thing in every frame. Main thread only.

#include "cSingleton.h"
#include "cString.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

namespace Engine {

class iHttpTransport;

class cImageLoader : public cSingleton<cImageLoader> {
public:
    // The response bytes (empty when the download failed) and the user data.
    using Completion = void (*)(const std::vector<uint8_t>& bytes, void* userData);

    struct sTextureMemoryStruct {
        cString url;
        Completion completion = nullptr;   // none once cancelled
        void* userData = nullptr;
        bool pending = true;               // waits to be sent
        bool retryOnEmpty = false;         // an empty answer sends it again
        int tries = 0;                     // sent so often
        uint32_t retryAtMs = 0;            // after a failed try: not before this time (platform clock)
    };

    static constexpr float kRetryPeriod = 15.0f;
    static constexpr int kMaxTries = 5;
    static constexpr uint32_t kFirstBackoffMs = 1000;
    static constexpr size_t kMaxImageBytes = 8u * 1024u * 1024u;

    cImageLoader();
    // Deletes the transport (no answer arrives afterwards) and every record.
    ~cImageLoader() override;

    // Queues a download of the URL, exactly as given; always true.
    bool request(const cString& url, Completion completion, void* userData, bool retryOnEmpty);
    // dt: the frame time in seconds.
    virtual void update(float dt);
    // Every record of this function and user data keeps its place but loses
    // both, so that its answer is dropped.
    void cancel(Completion completion, void* userData);

    const std::list<std::unique_ptr<sTextureMemoryStruct>>& getRequests() const { return m_requests; }
    float getRetryTimer() const { return m_timer; }

private:
    void send(sTextureMemoryStruct& record);
    void onAnswer(const std::vector<uint8_t>& body, sTextureMemoryStruct* record);

    std::unique_ptr<iHttpTransport> m_transport;
    float m_timer = kRetryPeriod;
    std::list<std::unique_ptr<sTextureMemoryStruct>> m_requests;
};

} // namespace Engine
