// The services' transport over libcurl against servers of the test's own on
// 127.0.0.1: encoded bodies and queries as the server records them, error
// bodies handed over, no redirect, a response cap, a time-out, a refused
// self-signed certificate; and the reachability flags.

#include "tgn/Transport.h"
#include "tgn/tgnReachability.h"

#include "support/LocalHttpServer.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"
#include "support/ServicesServer.h"
#include "../../net/NetFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tgn::transports::sParam;
using tgn::transports::tParams;

namespace {

// One record per request, handed over as user data. The type starts at -1, which no test sends, so
// a missing callback can't look like a match.
struct sAnswer {
    int calls = 0;
    int type = -1;
    void* userData = nullptr;
    std::string body;
};

void record(const int& type, const std::vector<uint8_t>& body, void* userData)
{
    // The transport hands back the pointer given with the request, so the sAnswer must live until
    // the callback has come.
    auto* answer = static_cast<sAnswer*>(userData);
    // Counts up instead of setting a flag, so a second completion of the same request shows.
    ++answer->calls;
    answer->type = type;
    answer->userData = userData;
    answer->body.assign(body.begin(), body.end());
}

// Builds a map of text values only; a binary part has to be added by the test itself.
tParams textParams(std::initializer_list<std::pair<const char*, const char*>> fields)
{
    tParams params;
    for (const auto& field : fields)
        params.emplace(field.first, sParam::textValue(field.second));
    return params;
}

// Each test gets a new transport, a local server and a captured log. A request returns at once,
// and its callback comes only while await, runUntil or runFor runs the loop.
class TgnTransport : public NetFixture {
protected:
    void SetUp() override
    {
        NetFixture::SetUp();
        transport = tgn::transports::createHttpTransport();
    }
    void TearDown() override
    {
        // The transport is destroyed while the server and the network base are still up, because
        // it may hold open transfers.
        transport.reset();
        NetFixture::TearDown();
    }
    // An ASSERT needs a function that returns nothing, and its failure leaves only this helper:
    // the calling test goes on with an empty record.
    void await(const sAnswer& answer) { ASSERT_TRUE(runUntil([&] { return answer.calls > 0; })) << log.text(); }

    LocalHttpServer server;
    LogCapture log;
    std::unique_ptr<tgn::transports::iHttpTransport> transport;
};

} // namespace

TEST_F(TgnTransport, BodiesAndQueriesReachTheServerEncoded)
{
    struct Case {
        const char* name;
        bool post;
        tParams params;
        std::string sent;   // the body of a POST, the target of a GET
    };
    std::vector<Case> cases;
    // The pairs are given in reverse order, so the expected texts also show that they are sent by
    // name.
    cases.push_back({"plain form", true, textParams({{"b", "2"}, {"a", "1"}}), "a=1&b=2"});
    cases.push_back({"form with separators, blank and UTF-8", true,
                     textParams({{"n", "x&y=z w\xc3\xa9"}, {"k y", "+"}}), "k%20y=%2B&n=x%26y%3Dz%20w%C3%A9"});
    // An empty form is still a POST with the form's content type and a length of 0.
    cases.push_back({"empty form", true, tParams(), ""});
    cases.push_back({"query", false, textParams({{"b", "2"}, {"a", "1 &"}}), "/q?a=1%20%26&b=2"});
    // With no parameters the target is the bare path, without a question mark.
    cases.push_back({"empty query", false, tParams(), "/q"});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        sAnswer answer;
        const size_t before = server.requestCount();
        if (c.post)
            transport->post(server.url("/p"), 7, &record, &answer, c.params);
        else
            transport->getWithParams(server.url("/q"), 7, &record, &answer, c.params);
        await(answer);
        ASSERT_EQ(server.requestCount(), before + 1);
        const auto request = server.requests().back();
        if (c.post) {
            EXPECT_EQ(request.method, "POST");
            EXPECT_EQ(request.body, c.sent);
            EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
            // The length counts the encoded bytes, which can be more than the values have: "+" is
            // sent as three characters.
            EXPECT_EQ(request.header("Content-Length"), std::to_string(c.sent.size()));
        } else {
            EXPECT_EQ(request.method, "GET");
            EXPECT_EQ(request.target, c.sent);
        }
        // The server reads back exactly the values that were sent.
        const auto fields = c.post ? ServicesServer::formFields(request.body) : ServicesServer::queryFields(request.target);
        // Equal sizes rule out extra fields; the loop then compares each value with what the
        // caller passed in.
        ASSERT_EQ(fields.size(), c.params.size());
        for (const auto& param : c.params)
            EXPECT_EQ(fields.find(param.first)->second, param.second.text) << param.first;
        // The type and the user data come back unchanged, which is how a caller tells its requests
        // apart.
        EXPECT_EQ(answer.type, 7);
        EXPECT_EQ(answer.userData, &answer);
    }
}

TEST_F(TgnTransport, MultipartPartsTravelUnderTheSuffixedBoundary)
{
    // A complete boundary line with its line breaks. If the body used the fixed boundary as it is,
    // this value would end its own part too early.
    const std::string clash = std::string("\r\n--") + tgn::transports::kBoundary + "\r\n";
    tParams params = textParams({{"name", "Zo\xc3\xab"}, {"score", "4"}});
    params.emplace("profile_data", sParam::binaryValue(std::vector<uint8_t>(clash.begin(), clash.end())));
    sAnswer answer;
    transport->post(server.url("/save"), 2, &record, &answer, params);
    await(answer);
    const auto request = server.requests().back();
    const std::string boundary = ServicesServer::boundaryOf(request.header("Content-Type"));
    // The boundary is the fixed text, an underscore and a suffix.
    EXPECT_EQ(boundary.rfind(std::string(tgn::transports::kBoundary) + "_", 0), 0u) << request.header("Content-Type");
    ServicesServer::Fields fields;
    std::map<std::string, std::string> files;
    // Splits the body by the boundary announced in the header, so header and body must agree.
    ASSERT_TRUE(ServicesServer::multipartFields(request.body, boundary, fields, files)) << request.body;
    EXPECT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields.find("name")->second, "Zo\xc3\xab");
    EXPECT_EQ(fields.find("score")->second, "4");
    EXPECT_EQ(files["profile_data"], clash) << "the snapshot holds the fixed boundary and survives";
    EXPECT_EQ(request.header("Content-Length"), std::to_string(request.body.size()));
}

TEST_F(TgnTransport, BodiesComeWithAnyStatusAndRedirectsAreNotFollowed)
{
    struct Case {
        const char* name;
        LocalHttpServer::Response response;
        std::string body;
    };
    LocalHttpServer::Response redirect = LocalHttpServer::Response::withStatus(302, "Found", "moved");
    // The target is the test's own server, so a followed redirect would show up as another
    // request.
    redirect.headers.emplace_back("Location", server.url("/elsewhere"));
    LocalHttpServer::Response emptyRedirect = LocalHttpServer::Response::withStatus(301, "Moved");
    emptyRedirect.headers.emplace_back("Location", server.url("/elsewhere"));
    const std::vector<Case> cases = {
        {"error object with 400",
         LocalHttpServer::Response::withStatus(400, "Bad Request", R"({"errorCode":1003,"errorMessage":"m"})"),
         R"({"errorCode":1003,"errorMessage":"m"})"},
        {"500 without a body", LocalHttpServer::Response::withStatus(500, "Server Error"), ""},
        {"redirect with a body", redirect, "moved"},
        {"redirect without a body", emptyRedirect, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each status is tried with both methods, since a client may treat redirects of a POST and
        // a GET differently.
        for (bool post : {true, false}) {
            server.enqueue(c.response);
            const size_t before = server.requestCount();
            sAnswer answer;
            if (post)
                transport->post(server.url("/p"), 1, &record, &answer, textParams({{"a", "1"}}));
            else
                transport->get(server.url("/g"), 1, &record, &answer);
            await(answer);
            EXPECT_EQ(answer.body, c.body);
            // Gives a second request or a second callback time to appear before the counts are
            // compared.
            runFor(30);
            EXPECT_EQ(server.requestCount(), before + 1) << "nothing follows the answer";
            EXPECT_EQ(answer.calls, 1);
        }
    }
}

TEST_F(TgnTransport, AnswersOverEightMebibytesAreATransportError)
{
    const size_t cap = tgn::transports::kMaxAnswerBytes;
    // The first body has exactly the permitted size, the second one byte more.
    server.enqueue(LocalHttpServer::Response::ok(std::string(cap, 'a')));
    server.enqueue(LocalHttpServer::Response::ok(std::string(cap + 1, 'a')));
    sAnswer atCap, over;
    transport->get(server.url("/a"), 1, &record, &atCap);
    // The queued responses are handed out in order, so the first request is finished before the
    // second is sent.
    await(atCap);
    transport->get(server.url("/b"), 1, &record, &over);
    await(over);
    EXPECT_EQ(atCap.body.size(), cap);
    // The whole body is dropped, not cut at the limit. The callback still comes, so the caller
    // isn't left waiting.
    EXPECT_EQ(over.body, "");
    EXPECT_TRUE(log.contains("[cHttpTransportLinux] Error httpGetRequest")) << log.text();
}

TEST_F(TgnTransport, ATimedOutRequestCompletesOnceWithAnEmptyBody)
{
    // Time-outs follow this clock, so thirty seconds pass in one step and the test need not wait
    // for them.
    ManualClock clock;
    LocalHttpServer::Response silent;
    // The server takes the request but holds back its answer.
    silent.hold = true;
    server.setDefaultResponse(silent);
    sAnswer post, get;
    transport->post(server.url("/p"), 3, &record, &post, textParams({{"a", "1"}}));
    transport->get(server.url("/g"), 4, &record, &get);
    // Both requests must have arrived before the clock moves, so that both time-outs are already
    // running.
    ASSERT_TRUE(runUntil([&] { return server.requestCount() == 2; }));
    // One millisecond short of the limit nothing may complete; the single step further down then
    // reaches it.
    clock.advance(tgn::transports::kTimeoutMs - 1);
    runFor(30);
    EXPECT_EQ(post.calls + get.calls, 0);
    clock.advance(1);
    ASSERT_TRUE(runUntil([&] { return post.calls == 1 && get.calls == 1; })) << "a GET waits 30 seconds too";
    // Another full time-out passes, to show that a request already completed isn't reported again.
    clock.advance(tgn::transports::kTimeoutMs);
    runFor(50);
    EXPECT_EQ(post.calls, 1);
    EXPECT_EQ(get.calls, 1);
    EXPECT_EQ(post.body, "");
    EXPECT_EQ(get.type, 4);
}

TEST_F(TgnTransport, ASelfSignedCertificateIsRefused)
{
    LocalHttpServer secure(LocalHttpServer::Mode::Https);
    secure.setDefaultResponse(LocalHttpServer::Response::ok("secret answer"));
    sAnswer get, post;
    transport->get(secure.url("/g"), 1, &record, &get);
    transport->post(secure.url("/p"), 2, &record, &post, textParams({{"a", "1"}}));
    // A refused connection completes like any other request, with one callback and an empty body.
    ASSERT_TRUE(runUntil([&] { return get.calls == 1 && post.calls == 1; })) << log.text();
    EXPECT_EQ(get.body, "");
    EXPECT_EQ(post.body, "");
    // The server may notice the broken handshake later than the client does, so this is awaited as
    // well.
    EXPECT_TRUE(runUntil([&] { return secure.failedHandshakes() == 2; })) << "the server saw both handshakes";
    EXPECT_EQ(secure.requestCount(), 0u) << "no request went over the untrusted connection";
}

TEST_F(TgnTransport, QueriesAndBodiesAreNotLogged)
{
    // An error status without a body makes the transport log an error, and that is where a URL
    // with its query could slip in.
    server.setDefaultResponse(LocalHttpServer::Response::withStatus(503, "Unavailable"));
    sAnswer get, post;
    transport->getWithParams(server.url("/g"), 1, &record, &get, textParams({{"sid", "SESSION42"}, {"sig", "SIG42"}}));
    transport->post(server.url("/p"), 1, &record, &post, textParams({{"sid", "SESSION43"}}));
    ASSERT_TRUE(runUntil([&] { return get.calls == 1 && post.calls == 1; }));
    // Proves that the error line was written; otherwise the two checks after it would pass on an
    // empty log.
    EXPECT_TRUE(log.contains("Error httpGetRequest")) << log.text();
    // The shared start of both session values, so one check covers the query and the POST body.
    EXPECT_FALSE(log.contains("SESSION4")) << log.text();
    EXPECT_FALSE(log.contains("SIG42")) << log.text();
}

TEST(TgnReachability, FlagsMapToTheNetworkStatus)
{
    using R = tgnReachability;
    struct Case {
        uint32_t flags;
        int network;
        int localWiFi;
    };
    // A reachable network that still needs a connection counts as not reachable, unless it
    // connects on demand or on traffic without the user's intervention. The WWAN flag overrides
    // this: it gives WWAN even when a connection is required. The local Wi-Fi status needs both
    // the reachable and the direct flag, and the direct flag alone gives nothing.
    const Case cases[] = {
        {0, R::kNotReachable, R::kNotReachable},
        {R::kIsDirect, R::kNotReachable, R::kNotReachable},
        {R::kReachable, R::kReachableViaWiFi, R::kNotReachable},
        {R::kReachable | R::kIsDirect, R::kReachableViaWiFi, R::kReachableViaWiFi},
        {R::kReachable | R::kIsWWAN | R::kConnectionRequired, R::kReachableViaWWAN, R::kNotReachable},
        {R::kReachable | R::kConnectionRequired, R::kNotReachable, R::kNotReachable},
        {R::kReachable | R::kConnectionRequired | R::kConnectionOnDemand, R::kReachableViaWiFi, R::kNotReachable},
        {R::kReachable | R::kConnectionRequired | R::kConnectionOnTraffic, R::kReachableViaWiFi, R::kNotReachable},
        {R::kReachable | R::kConnectionRequired | R::kConnectionOnTraffic | R::kInterventionRequired,
         R::kNotReachable, R::kNotReachable},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(R::networkStatusForFlags(c.flags), c.network) << std::hex << c.flags;
        EXPECT_EQ(R::localWiFiStatusForFlags(c.flags), c.localWiFi) << std::hex << c.flags;
    }
    // An empty host name gives no object at all, so callers have to check for null.
    EXPECT_EQ(R::reachabilityWithHostName(""), nullptr);
    ASSERT_NE(R::reachabilityWithHostName("services.example.com"), nullptr);
    // Without an engine the flags cannot be read.
    const auto internet = R::reachabilityForInternetConnection();
    // Unreadable flags count as not reachable, and no connection is reported as required.
    EXPECT_EQ(internet->currentReachabilityStatus(), R::kNotReachable);
    EXPECT_FALSE(internet->connectionRequired());
    EXPECT_TRUE(R::reachabilityForLocalWiFi()->isLocalWiFi());
}
