// The web image download queue against a server of the test's own.

#include "cImageLoader.h"
#include "iEngine.h"

#include "NetFixture.h"
#include "support/LocalHttpServer.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

using Engine::cImageLoader;

namespace {

// The engine's answer to "is the internet reachable", switched by the test.
class NetworkSwitch : public Engine::iEngine {
public:
    void* getWindow() const override { return nullptr; }
    bool isNetworkAvailable() override { return up; }
    // Read anew at each question, so a test can bring the network up between two updates.
    bool up = true;
};

// Its address is the user pointer of a request, so it has to outlive that request or the loader.
struct Received {
    int calls = 0;
    std::string bytes;
};

// A plain function, told apart by its user pointer: cancel finds a request by the pair of the two.
void onDone(const std::vector<uint8_t>& bytes, void* user)
{
    auto* received = static_cast<Received*>(user);
    ++received->calls;
    received->bytes.assign(bytes.begin(), bytes.end());
}

class ImageLoader : public NetFixture {
protected:
    void SetUp() override
    {
        NetFixture::SetUp();
        loader = std::make_unique<cImageLoader>();
    }
    void TearDown() override
    {
        // The loader goes first, then the base clears whatever is still in the queue.
        loader.reset();
        NetFixture::TearDown();
    }

    // The game's frames: the loader is updated, then the run loop drains its queue.
    bool framesUntil(const std::function<bool()>& done, float dt = 0)
    {
        return runUntil([&] {
            // With the default dt of 0 these frames do not move the retry timer, so a test can
            // wait for answers without setting off a timed retry.
            loader->update(dt);
            return done();
        });
    }

    const cImageLoader::sTextureMemoryStruct& record(size_t index) const
    {
        // Records stand in the order they were requested. The index must be below the size of the
        // list, as nothing here checks it.
        auto it = loader->getRequests().begin();
        std::advance(it, index);
        return **it;
    }

    LocalHttpServer server;
    LogCapture log;
    std::unique_ptr<cImageLoader> loader;
};

} // namespace

TEST_F(ImageLoader, RequestsOfOneFrameGoOutTogetherAtTheNextUpdateWithTheirUrlAsGiven)
{
    server.setDefaultResponse(LocalHttpServer::Response::ok("img"));
    Received a, b;
    // Capitals and the query must survive, because paths on a server may depend on case.
    loader->request(server.url("/Pics/Bob.PNG?Size=Big"), &onDone, &a, true);
    loader->request(server.url("/pics/ann.png"), &onDone, &b, true);
    // A timer at zero means that the next update sends without waiting.
    EXPECT_EQ(loader->getRetryTimer(), 0.0f);
    runFor(20);
    EXPECT_EQ(server.requestCount(), 0u) << "nothing goes out before the update";

    loader->update(0.016f);
    ASSERT_EQ(loader->getRequests().size(), 2u);
    // No longer pending means that the request has been handed on and waits for its answer.
    EXPECT_FALSE(record(0).pending);
    EXPECT_FALSE(record(1).pending);
    EXPECT_EQ(loader->getRetryTimer(), cImageLoader::kRetryPeriod);

    ASSERT_TRUE(framesUntil([&] { return a.calls == 1 && b.calls == 1; }));
    // Two requests sent together may arrive in either order, so they are compared as a set.
    std::set<std::string> targets;
    for (const auto& r : server.requests())
        targets.insert(r.target);
    EXPECT_EQ(targets, (std::set<std::string>{"/Pics/Bob.PNG?Size=Big", "/pics/ann.png"}));
    EXPECT_EQ(a.bytes, "img");
    EXPECT_TRUE(loader->getRequests().empty());
}

TEST_F(ImageLoader, WhileTheNetworkIsDownNothingGoesOutUntilATimerExpiryFindsItUp)
{
    NetworkSwitch engine;
    engine.up = false;
    Received done;
    loader->request(server.url("/a.png"), &onDone, &done, true);
    // The update finds the network down: the record stays pending and the timer starts.
    loader->update(0.016f);
    ASSERT_EQ(loader->getRequests().size(), 1u);
    EXPECT_TRUE(record(0).pending);

    engine.up = true;
    // Just short of the 15 seconds. The network is up again, but that alone must not send
    // anything.
    loader->update(14.9f);
    runFor(30);
    EXPECT_TRUE(record(0).pending) << "the next try waits for the 15-second timer";
    EXPECT_EQ(server.requestCount(), 0u);

    // 14.9 and 0.2 seconds pass the limit, and this expiry finds the network up.
    loader->update(0.2f);
    EXPECT_FALSE(record(0).pending);
    EXPECT_TRUE(runUntil([&] { return server.requestCount() >= 1; }));
}

TEST_F(ImageLoader, FailedDownloadsAreRetriedWithAGrowingBackOffThenGivenUp)
{
    ManualClock clock;
    server.setDefaultResponse(LocalHttpServer::Response::withStatus(503, "Busy", "retry later"));
    Received done;
    const std::string url = server.url("/flaky.png");
    loader->request(url, &onDone, &done, true);

    // Number of requests the server should have seen so far, starting with the first try below.
    size_t sent = 1;
    loader->update(0);
    // Four doubling gaps follow the first try, which makes the five tries of kMaxTries.
    for (uint32_t gap : {1000u, 2000u, 4000u, 8000u}) {
        SCOPED_TRACE(gap);
        // Waits until the 503 has come back and the record is pending again. The clock stands
        // still meanwhile, so the back-off cannot run out here.
        ASSERT_TRUE(framesUntil([&] { return !loader->getRequests().empty() && record(0).pending; }));
        ASSERT_EQ(server.requestCount(), sent);
        clock.advance(gap - 1);
        // Several updates, since any one of them might send too early.
        for (int i = 0; i < 3; ++i)
            loader->update(0.016f);
        runFor(20);
        EXPECT_EQ(server.requestCount(), sent) << "not before the back-off is over";
        EXPECT_TRUE(record(0).pending);
        // The last millisecond of the gap, after which a single update has to send.
        clock.advance(1);
        loader->update(0.016f);
        ++sent;
        ASSERT_TRUE(runUntil([&] { return server.requestCount() >= sent; }));
    }
    // The fifth failure has no gap after it: the request completes once, with no bytes.
    ASSERT_TRUE(framesUntil([&] { return done.calls > 0; }));
    EXPECT_EQ(done.calls, 1);
    EXPECT_EQ(done.bytes, "");
    EXPECT_EQ(server.requestCount(), size_t(cImageLoader::kMaxTries));
    EXPECT_TRUE(loader->getRequests().empty());
    EXPECT_EQ(log.count("(WW) [cImageLoader] giving up on '" + url + "' after 5 tries"), 1) << log.text();
    EXPECT_FALSE(log.contains("retry later"));
}

TEST_F(ImageLoader, WithoutRetryAnEmptyOrOversizedAnswerCompletesEmpty)
{
    server.enqueue(LocalHttpServer::Response::ok(""));
    // One byte over the limit.
    server.enqueue(LocalHttpServer::Response::ok(std::string(cImageLoader::kMaxImageBytes + 1, 'x')));
    Received empty, oversized;
    loader->request(server.url("/empty"), &onDone, &empty, false);
    // The first request is finished before the second is made, so each gets the answer queued for
    // it.
    ASSERT_TRUE(framesUntil([&] { return empty.calls > 0; }));
    loader->request(server.url("/huge"), &onDone, &oversized, false);
    ASSERT_TRUE(framesUntil([&] { return oversized.calls > 0; }));
    EXPECT_EQ(empty.calls, 1);
    EXPECT_EQ(empty.bytes, "");
    EXPECT_EQ(oversized.calls, 1);
    EXPECT_EQ(oversized.bytes, "");
    EXPECT_EQ(server.requestCount(), 2u);
    EXPECT_TRUE(loader->getRequests().empty());
}

TEST_F(ImageLoader, CancelledRequestsCallNothing)
{
    auto slow = LocalHttpServer::Response::ok("late");
    // Keeps the first request unanswered long enough to be cancelled in flight.
    slow.delayMs = 100;
    server.enqueue(slow);
    server.setDefaultResponse(LocalHttpServer::Response::ok("img"));
    Received inFlight, queued, other;
    loader->request(server.url("/in-flight"), &onDone, &inFlight, true);
    loader->update(0);
    ASSERT_TRUE(runUntil([&] { return server.requestCount() >= 1; }));
    loader->request(server.url("/queued"), &onDone, &queued, true);
    loader->request(server.url("/other"), &onDone, &other, true);
    loader->cancel(&onDone, &inFlight);
    loader->cancel(&onDone, &queued);
    EXPECT_EQ(loader->getRequests().size(), 3u) << "cancelled records keep their place";
    // Cancelling clears the callback and leaves the record in the list, so the places of the
    // others do not shift.
    EXPECT_EQ(record(0).completion, nullptr);

    // Also waits for the list to empty, which shows that cancelled records are removed in the end.
    ASSERT_TRUE(framesUntil([&] { return other.calls > 0 && loader->getRequests().empty(); }));
    runFor(50);
    EXPECT_EQ(inFlight.calls, 0);
    EXPECT_EQ(queued.calls, 0);
    for (const auto& r : server.requests())
        EXPECT_NE(r.target, "/queued") << "a cancelled request that was not out is not sent";
}

TEST_F(ImageLoader, DeletingTheLoaderDropsAnswersInFlight)
{
    LocalHttpServer::Response held;
    held.delayMs = 50;
    server.enqueue(held);
    Received done;
    loader->request(server.url("/x"), &onDone, &done, true);
    loader->update(0);
    ASSERT_TRUE(runUntil([&] { return server.requestCount() >= 1; }));
    loader.reset();
    // Runs well past the 50 ms delay, so the answer would have had time to arrive.
    runFor(150);
    EXPECT_EQ(done.calls, 0);
    EXPECT_EQ(cImageLoader::m_this, nullptr);
}
