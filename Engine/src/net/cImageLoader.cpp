/*
 * Keeps a list of image requests and fetches them through an HTTP transport, with growing pauses
 * when an answer is empty. request() only adds a record; update() sends what is due, and
 * onAnswer() ends the record or puts it back for another try. The record's address travels through
 * the transport as user data and leads the answer back to it.
 */
#include "cImageLoader.h"

#include "Platform.h"
#include "cWebTexture.h"
#include "iEngine.h"
#include "iHttpTransport.h"

#include <algorithm>

namespace Engine {

namespace {

// The signed difference survives a clock wrap: due 0xFFFFFFF0 and now 5 give 21, so the time is
// reached.
bool reached(uint32_t now, uint32_t due)
{
    return static_cast<int32_t>(now - due) >= 0;
}

// Without an engine nothing reports the network down.
bool networkAvailable()
{
    return !iEngine::m_this || iEngine::m_this->isNetworkAvailable();
}

} // namespace

cImageLoader::cImageLoader() : m_transport(createHttpTransport(kMaxImageBytes))
{
    cWebTexture::registerWithResourceManager();
}

cImageLoader::~cImageLoader()
{
    // The transport goes first, which silences its outstanding completions; they capture this
    // loader and point at the records.
    m_transport.reset();
    m_requests.clear();
}

bool cImageLoader::request(const cString& url, Completion completion, void* userData, bool retryOnEmpty)
{
    auto record = std::make_unique<sTextureMemoryStruct>();
    record->url = url;
    record->completion = completion;
    record->userData = userData;
    record->retryOnEmpty = retryOnEmpty;
    m_requests.push_back(std::move(record));
    // An expired timer lets the next update() send fresh requests without waiting out the period.
    m_timer = 0;
    return true;
}

// Marks each match instead of erasing it. While an answer is out the record must keep its address
// occupied, or a new record placed there could be mistaken for it in onAnswer().
void cImageLoader::cancel(Completion completion, void* userData)
{
    for (auto& record : m_requests) {
        if (record->completion == completion && record->userData == userData) {
            record->completion = nullptr;
            record->userData = nullptr;
        }
    }
}

void cImageLoader::send(sTextureMemoryStruct& record)
{
    record.pending = false;
    ++record.tries;
    m_transport->get(record.url, 0,
                     [this](const int&, const HttpBody& body, void* user) {
                         onAnswer(body, static_cast<sTextureMemoryStruct*>(user));
                     },
                     &record);
}

void cImageLoader::update(float dt)
{
    const uint32_t now = Platform::getClockMilliseconds();
    // A cancelled record that is not out yet has no answer to wait for.
    m_requests.remove_if([](const std::unique_ptr<sTextureMemoryStruct>& r) { return r->pending && !r->completion; });

    m_timer -= dt;
    const bool tick = m_timer <= 0;
    if (tick)
        m_timer = kRetryPeriod;
    bool asked = false;
    bool up = false;
    for (auto& record : m_requests) {
        if (!record->pending)
            continue;
        const bool retry = record->tries > 0;
        // Fresh requests go out at the timer's expiry; retries when their back-off is over.
        if (retry ? !reached(now, record->retryAtMs) : !tick)
            continue;
        // The network is queried at most once per update, and only when something is due. If it is
        // down, retries stay due while fresh requests wait for the next tick.
        if (!asked) {
            up = networkAvailable();
            asked = true;
        }
        if (!up)
            break;
        send(*record);
    }
    m_transport->update();
}

void cImageLoader::onAnswer(const std::vector<uint8_t>& body, sTextureMemoryStruct* record)
{
    const auto it = std::find_if(m_requests.begin(), m_requests.end(),
                                 [record](const std::unique_ptr<sTextureMemoryStruct>& r) { return r.get() == record; });
    if (it == m_requests.end())
        return;
    sTextureMemoryStruct& answered = **it;
    if (!answered.completion) {
        m_requests.erase(it);
        return;
    }
    const bool empty = body.empty() || body.size() > kMaxImageBytes;
    if (empty && answered.retryOnEmpty) {
        if (answered.tries < kMaxTries) {
            // Keeps its place and goes out again once the back-off is over.
            answered.pending = true;
            // tries includes the attempt just answered, so the pauses are one, two, then four
            // times kFirstBackoffMs.
            answered.retryAtMs = Platform::getClockMilliseconds() + (kFirstBackoffMs << (answered.tries - 1));
            return;
        }
        Platform::log("(WW) [cImageLoader] giving up on '%s' after %d tries", answered.url.c_str(), answered.tries);
    }
    // The record is gone before the completion runs, which may request or cancel.
    const Completion completion = answered.completion;
    void* const userData = answered.userData;
    m_requests.erase(it);
    completion(empty ? std::vector<uint8_t>() : body, userData);
}

} // namespace Engine
