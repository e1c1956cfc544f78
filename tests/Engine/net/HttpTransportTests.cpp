// The HTTP transport against a server of the test's own on 127.0.0.1.

#include "iHttpTransport.h"
#include "net/cHttpTransportLinux.h"

#include "NetFixture.h"
#include "support/LocalHttpServer.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using Engine::HttpBody;
using Engine::HttpHeaders;
using Engine::iHttpTransport;

namespace {

// Sends real requests through the transport to a local server and compares three records: what the
// server received, what the completion was given and what was logged. A test scripts the server's
// answers, sends with a Completion's callback, then calls await, which drains the main-thread
// queue until that callback has run. A Completion has to stay at its address until then, because
// its callback writes through this. The parser of JSON answers is tested mostly on its own, on
// bytes handed to it directly, and once on an answer that came through the transport.
struct Completion {
    int calls = 0;
    // No test sends -1, so a tag that was never delivered cannot pass for a real one.
    int tag = -1;
    void* userData = nullptr;
    std::string body;

    Engine::HttpCompletion callback()
    {
        return [this](const int& t, const HttpBody& b, void* user) {
            ++calls;
            tag = t;
            userData = user;
            // The body comes in by reference, so its bytes are copied for the checks made after
            // the callback has returned.
            body.assign(b.begin(), b.end());
        };
    }
};

class HttpTransport : public NetFixture {
protected:
    void SetUp() override
    {
        // The base goes first: the proxy variables are gone from the environment and the queue is
        // empty before the transport is created.
        NetFixture::SetUp();
        transport = Engine::createHttpTransport();
    }

    // Runs the queue until the completion has run once.
    void await(const Completion& done, int timeoutMs = 5000)
    {
        // A failed ASSERT leaves this helper, not the test that called it. The test then goes on
        // and compares a Completion that still holds its defaults.
        ASSERT_TRUE(runUntil([&] { return done.calls > 0; }, timeoutMs)) << log.text();
    }

    // Members are destroyed in reverse order, so the transport goes while the log capture and the
    // server still exist.
    LocalHttpServer server;
    LogCapture log;
    std::unique_ptr<iHttpTransport> transport;
    // Its address alone matters: the completion must hand back the very pointer that was passed
    // in.
    int user = 0;
};

} // namespace

// Each case posts one field list and checks the request down to its last byte, then the
// completion's tag, pointer and body. The cases share one transport and one server, so case i is
// also request i.
TEST_F(HttpTransport, FormPostSendsEncodedFieldsWithExactBytes)
{
    struct Case {
        const char* name;
        // postForm takes its pairs as variable arguments ended by nullptr. Such a list cannot be
        // stored as data, so each case holds a function that makes the call.
        std::function<void(iHttpTransport&, const std::string&, Engine::HttpCompletion, void*)> post;
        std::string body;
    };
    const std::vector<Case> cases = {
        {"two pairs", [](iHttpTransport& t, const std::string& u, Engine::HttpCompletion c, void* d) {
             t.postForm(u, 7, c, d, "a", "1", "b", "2", nullptr);
         }, "a=1&b=2"},
        {"no pairs", [](iHttpTransport& t, const std::string& u, Engine::HttpCompletion c, void* d) {
             // The end marker stands where the first key would be, which makes a POST with an
             // empty body and a Content-Length of 0.
             t.postForm(u, 7, c, d, nullptr);
         }, ""},
        {"separators stay data", [](iHttpTransport& t, const std::string& u, Engine::HttpCompletion c, void* d) {
             // Left as they are, these fields would read x=a&b=c&k=v=1, three pairs instead of
             // two. The '&' and '=' inside a key or a value therefore become %26 and %3D.
             t.postForm(u, 7, c, d, "x", "a&b=c", "k=v", "1", nullptr);
         }, "x=a%26b%3Dc&k%3Dv=1"},
        {"utf-8, blanks and reserved", [](iHttpTransport& t, const std::string& u, Engine::HttpCompletion c, void* d) {
             // Each byte of a UTF-8 character is escaped by itself, so C3 BC becomes %C3%BC. A
             // blank turns into '+', and that is why a real '+' has to become %2B.
             t.postForm(u, 7, c, d, "name", "J\xC3\xBCrgen O'Neil +1%", nullptr);
         }, "name=J%C3%BCrgen+O%27Neil+%2B1%25"},
        {"a null value ends the list", [](iHttpTransport& t, const std::string& u, Engine::HttpCompletion c, void* d) {
             // The cast makes the argument a char pointer like the other values. Key b is dropped
             // along with its missing value, and the pair c=3 behind it is not sent.
             t.postForm(u, 7, c, d, "a", "1", "b", static_cast<const char*>(nullptr), "c", "3", nullptr);
         }, "a=1"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        // Each answer carries its case number, so an answer left over from an earlier case would
        // not match.
        server.enqueue(LocalHttpServer::Response::ok("answer " + std::to_string(i)));
        Completion done;
        cases[i].post(*transport, server.url("/form"), done.callback(), &user);
        await(done);
        // Has to stop the test on a mismatch, because the next line indexes the list with i. It
        // also shows that no earlier case sent an extra request.
        ASSERT_EQ(server.requestCount(), i + 1);
        const auto request = server.requests()[i];
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.target, "/form");
        EXPECT_EQ(request.body, cases[i].body);
        EXPECT_EQ(request.header("Content-Length"), std::to_string(cases[i].body.size()));
        EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
        // With an empty body the tail is just the blank line that ends the headers, so the check
        // still catches stray bytes after it.
        const std::string tail = "\r\n\r\n" + cases[i].body;
        EXPECT_EQ(request.raw.substr(request.raw.size() - tail.size()), tail) << "nothing follows the body";
        EXPECT_EQ(done.calls, 1);
        EXPECT_EQ(done.tag, 7);
        EXPECT_EQ(done.userData, &user);
        EXPECT_EQ(done.body, "answer " + std::to_string(i));
    }
}

// The token must reach the server as given and must not turn up in the log.
TEST_F(HttpTransport, PostDataSendsBodyUnchangedAndHeaderValuesAreNotLogged)
{
    // Mixes quotes, a two-byte character, a line break and bytes that are no valid UTF-8, so that
    // any re-encoding or trimming shows. The last piece is built with an explicit length of 3.
    const std::string body = std::string("{\"n\":\"Zo\xC3\xAB & co\"}\r\n") + std::string("\x01\x7f\xff", 3);
    server.enqueue(LocalHttpServer::Response::ok("{\"ok\":1}"));
    Completion done;
    transport->postData(server.url("/data"), 3, HttpHeaders{{"X-Token", "tok-123456"}, {"Content-Type", "application/json"}},
                        body, done.callback(), &user);
    await(done);
    // at() throws when no request arrived, where [] would read past the end.
    const auto request = server.requests().at(0);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.body, body);
    EXPECT_EQ(request.raw.substr(request.raw.size() - body.size()), body);
    // The length counts bytes, not characters: 22 here, two of them for the one accented letter.
    EXPECT_EQ(request.header("Content-Length"), std::to_string(body.size()));
    EXPECT_EQ(request.header("X-Token"), "tok-123456");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.header("Cache-Control"), "no-cache");
    // A client that sends Expect: 100-continue holds its body back until the server agrees or a
    // wait runs out, which delays the post.
    EXPECT_FALSE(request.hasHeader("Expect"));
    EXPECT_EQ(done.tag, 3);
    EXPECT_EQ(done.body, "{\"ok\":1}");
    EXPECT_FALSE(log.contains("tok-123456"));
}

// The two calls treat their input differently: get takes a finished URL, while getWithParams takes
// raw names and values and escapes them itself.
TEST_F(HttpTransport, GetSendsTheUrlUnchangedAndGetWithParamsEscapesTheQuery)
{
    Completion plain;
    // %41 is an escaped 'A'. It may neither be decoded to "Ab" nor escaped again to "%2541b".
    transport->get(server.url("/path/x.png?size=2&v=%41b"), 1, plain.callback(), &user);
    await(plain);

    Completion query;
    // The '&' and '=' of this string stay separators, so a value handed in this way cannot contain
    // them as data. The other reserved characters are escaped, even '?' and '/'.
    transport->getWithParams(server.url("/q"), 2, HttpHeaders{{"X-Client", "game"}},
                             "name=Jo Ann&path=a/b?c#d%!*'();:@+$,[]~\xC3\xA9", query.callback(), nullptr);
    await(query);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/path/x.png?size=2&v=%41b");
    EXPECT_EQ(requests[0].body, "");
    EXPECT_EQ(requests[1].method, "GET");
    // A blank is %20 in a query, unlike the '+' of a form body, and '~' stays because it is an
    // unreserved character.
    EXPECT_EQ(requests[1].target,
              "/q?name=Jo%20Ann&path=a%2Fb%3Fc%23d%25%21%2A%27%28%29%3B%3A%40%2B%24%2C%5B%5D~%C3%A9");
    EXPECT_EQ(requests[1].header("X-Client"), "game");
    EXPECT_EQ(query.tag, 2);
    EXPECT_EQ(query.userData, nullptr);
}

TEST_F(HttpTransport, PutSendsMethodHeadersAndBodyAndLogsHeaderNamesOnly)
{
    server.enqueue(LocalHttpServer::Response::withStatus(201, "Created", "stored"));
    Completion done;
    transport->put(server.url("/item/4"), 9, HttpHeaders{{"Authorization", "Bearer abc.def"}}, "payload=1&x",
                   done.callback(), &user);
    await(done);
    const auto request = server.requests().at(0);
    EXPECT_EQ(request.method, "PUT");
    EXPECT_EQ(request.body, "payload=1&x");
    // "payload=1" is 9 bytes and "&x" adds 2.
    EXPECT_EQ(request.header("Content-Length"), "11");
    EXPECT_EQ(request.header("Authorization"), "Bearer abc.def");
    EXPECT_EQ(done.body, "stored") << "any 2xx status is a success";
    // The name of the header may be logged, its value may not.
    EXPECT_TRUE(log.contains("Authorization"));
    EXPECT_FALSE(log.contains("abc.def"));
}

// If the caller's 2 went out with this six-byte body, the server would take "ab" as the body and
// "cdef" as the start of another request. The name is in lower case because header names compare
// without regard to case.
TEST_F(HttpTransport, CallerContentLengthCannotChangeTheFraming)
{
    Completion done;
    transport->postData(server.url("/"), 1, HttpHeaders{{"content-length", "2"}}, "abcdef", done.callback(), nullptr);
    await(done);
    const auto request = server.requests().at(0);
    EXPECT_EQ(request.header("Content-Length"), "6");
    EXPECT_EQ(request.body, "abcdef");
}

// A completion has no error argument, so an empty body is its one sign of failure. The reason can
// be told from the log alone, which is why each case also names the text expected there.
TEST_F(HttpTransport, EveryFailureGivesAnEmptyBodyWithTagAndUserData)
{
    struct Case {
        const char* name;
        // Runs before the request is sent and queues the server's answer. Cases that never reach
        // the server queue nothing, or the answer would be left for the next case.
        std::function<void(LocalHttpServer&)> script;
        std::function<void(iHttpTransport&, LocalHttpServer&, Engine::HttpCompletion, void*)> send;
        std::string logged;
        bool sent;   // reaches the server
    };
    auto get = [](const std::string& path) {
        // Captures path by value, because the returned function is called long after the argument
        // is gone.
        return [path](iHttpTransport& t, LocalHttpServer& s, Engine::HttpCompletion c, void* d) {
            t.get(s.url(path), 42, c, d);
        };
    };
    auto reply = [](LocalHttpServer::Response r) { return [r](LocalHttpServer& s) { s.enqueue(r); }; };
    auto nothing = [](LocalHttpServer&) {};
    const std::vector<Case> cases = {
        {"empty 200", reply(LocalHttpServer::Response::ok("")), get("/"),
         "[cHttpTransportLinux] Error httpGetRequest", true},
        {"404 with an error body", reply(LocalHttpServer::Response::withStatus(404, "Not Found", "{\"errorCode\":5,\"mail\":\"p@q.r\"}")),
         get("/"), "HTTP status 404", true},
        {"500", reply(LocalHttpServer::Response::withStatus(500, "Server Error", "boom")),
         [](iHttpTransport& t, LocalHttpServer& s, Engine::HttpCompletion c, void* d) {
             // Sent as a form so that the POST wording of the log line is covered too.
             t.postForm(s.url("/"), 42, c, d, "a", "b", nullptr);
         },
         "Error httpPostRequest: HTTP status 500", true},
        {"closed without an answer", reply([] { LocalHttpServer::Response r; r.closeWithoutAnswer = true; return r; }()),
         get("/"), "Error httpGetRequest: ", true},
        {"refused connection", nothing,
         [](iHttpTransport& t, LocalHttpServer&, Engine::HttpCompletion c, void* d) {
             // Nothing listens on this port, so the connection itself fails and the server counts
             // no request.
             t.get("http://127.0.0.1:" + std::to_string(LocalHttpServer::closedPort()) + "/", 42, c, d);
         },
         "Error httpGetRequest: ", false},
        {"other scheme", nothing,
         [](iHttpTransport& t, LocalHttpServer&, Engine::HttpCompletion c, void* d) {
             // If this scheme were followed, the completion would get the contents of a local file
             // as if they had been downloaded.
             t.get("file:///etc/hostname", 42, c, d);
         },
         "only http and https", false},
        {"line break in the URL", nothing,
         [](iHttpTransport& t, LocalHttpServer& s, Engine::HttpCompletion c, void* d) {
             // Sent as it is, the line break would end the request line and turn the rest into a
             // header of its own.
             t.get(s.url("/a\r\nX-Injected: 1"), 42, c, d);
         },
         "only http and https URLs without blanks", false},
        {"line break in a header value", nothing,
         [](iHttpTransport& t, LocalHttpServer& s, Engine::HttpCompletion c, void* d) {
             // The same break inside a header value. The log is expected to name the header
             // without quoting its value.
             t.postData(s.url("/"), 42, HttpHeaders{{"X-A", "1\r\nX-Injected: 1"}}, "b", c, d);
         },
         "header 'X-A' holds control characters", false},
        {"redirect to another scheme", reply([] {
             // The first address is plain http and does reach the server, so the scheme has to be
             // checked again for the redirect's target.
             auto r = LocalHttpServer::Response::withStatus(302, "Found");
             r.headers = {{"Location", "file:///etc/hostname"}};
             return r;
         }()),
         get("/"), "Error httpGetRequest: ", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so that the expected text must come from this one.
        log.clear();
        // The server's count runs on over the cases, so each is judged by the difference.
        const size_t before = server.requestCount();
        c.script(server);
        Completion done;
        c.send(*transport, server, done.callback(), &user);
        await(done);
        // await returns after the first call. These 20 ms give a wrong second call time to show
        // up.
        runFor(20);
        EXPECT_EQ(done.calls, 1);
        EXPECT_EQ(done.tag, 42);
        EXPECT_EQ(done.userData, &user);
        EXPECT_EQ(done.body, "");
        EXPECT_TRUE(log.contains(c.logged)) << log.text();
        EXPECT_FALSE(log.contains("p@q.r")) << "error bodies are not logged";
        EXPECT_EQ(server.requestCount() - before, c.sent ? 1u : 0u);
    }
    EXPECT_FALSE(log.contains("X-Injected"));
    for (const auto& r : server.requests())
        EXPECT_FALSE(r.hasHeader("X-Injected"));
}

// The two answers are served in the order they were queued: the redirect to the first request, the
// text to the second.
TEST_F(HttpTransport, RedirectWithinHttpIsFollowed)
{
    auto moved = LocalHttpServer::Response::withStatus(302, "Found");
    // A path without a host, which has to be resolved against the address of the first request.
    moved.headers = {{"Location", "/there"}};
    server.enqueue(moved);
    server.enqueue(LocalHttpServer::Response::ok("arrived"));
    Completion done;
    transport->get(server.url("/here"), 1, done.callback(), nullptr);
    await(done);
    EXPECT_EQ(done.body, "arrived");
    ASSERT_EQ(server.requestCount(), 2u);
    EXPECT_EQ(server.requests()[1].target, "/there");
}

// The cap is inclusive: 1000 bytes pass, 1001 do not.
TEST_F(HttpTransport, ResponsesOverTheCapAreRefused)
{
    // Replaces the fixture's transport by one with a cap small enough to test on both sides.
    transport = Engine::createHttpTransport(1000);
    server.enqueue(LocalHttpServer::Response::ok(std::string(1000, 'a')));
    auto unannounced = LocalHttpServer::Response::ok(std::string(5000, 'b'));
    unannounced.headers = {{"Transfer-Encoding", "chunked"}};
    // One chunk in wire form: its size in hex (1388 is 5000), the data, then the zero chunk that
    // ends the body. With no length announced, the cap can be enforced only by counting the bytes
    // as they arrive.
    unannounced.body = "1388\r\n" + std::string(5000, 'b') + "\r\n0\r\n\r\n";   // no Content-Length to trust
    server.enqueue(unannounced);
    server.enqueue(LocalHttpServer::Response::ok(std::string(1001, 'c')));

    Completion atCap, chunked, over;
    transport->get(server.url("/1"), 1, atCap.callback(), nullptr);
    // Each request is finished before the next is sent, so the queued answers go to the addresses
    // they are meant for.
    await(atCap);
    transport->get(server.url("/2"), 2, chunked.callback(), nullptr);
    await(chunked);
    transport->get(server.url("/3"), 3, over.callback(), nullptr);
    await(over);
    EXPECT_EQ(atCap.body.size(), 1000u);
    EXPECT_EQ(chunked.body, "");
    EXPECT_EQ(over.body, "");
    EXPECT_EQ(log.count("response larger than 1000 bytes"), 2) << log.text();
}

// Time is moved by hand, so limits of 30 and 60 seconds are tested to the millisecond without
// waiting for them.
TEST_F(HttpTransport, RequestsTimeOutOnThePlatformClock)
{
    ManualClock clock;
    LocalHttpServer::Response silent;
    // The server accepts the request and leaves it without an answer.
    silent.hold = true;
    server.setDefaultResponse(silent);

    Completion post, get;
    transport->postForm(server.url("/p"), 1, post.callback(), nullptr, "a", "1", nullptr);
    transport->get(server.url("/g"), 2, get.callback(), nullptr);
    // The clock stays still until both requests have arrived, so both waits start from the same
    // reading.
    ASSERT_TRUE(runUntil([&] { return server.requestCount() == 2; }));

    clock.advance(29999);
    // Real time, in which the transport could notice a timeout. At 29999 ms there must be none.
    runFor(30);
    EXPECT_EQ(post.calls, 0);
    clock.advance(1);
    await(post);
    EXPECT_EQ(post.body, "");
    EXPECT_TRUE(log.contains("Error httpPostRequest: timed out after 30000 ms")) << log.text();
    EXPECT_EQ(get.calls, 0) << "a GET waits 60 seconds";

    // Together with the first 30000 ms this makes the 60000 of a GET.
    clock.advance(30000);
    await(get);
    EXPECT_EQ(get.body, "");
    EXPECT_TRUE(log.contains("Error httpGetRequest: timed out after 60000 ms"));
}

TEST_F(HttpTransport, DeletingTheTransportCancelsRequestsInFlightAndQueuedCompletions)
{
    auto concrete = std::make_unique<Engine::cHttpTransportLinux>();
    LocalHttpServer::Response slow;
    slow.hold = true;
    server.enqueue(slow);

    Completion inFlight;
    concrete->get(server.url("/held"), 1, inFlight.callback(), nullptr);
    // The request must have reached the server, or the reset would not hit one in flight.
    ASSERT_TRUE(runUntil([&] { return server.requestCount() == 1; }));
    concrete.reset();
    runFor(50);
    EXPECT_EQ(inFlight.calls, 0);

    // A completion already in the main-thread queue is dropped as well.
    concrete = std::make_unique<Engine::cHttpTransportLinux>();
    server.enqueue(LocalHttpServer::Response::ok("late"));
    Completion queued;
    concrete->get(server.url("/fast"), 2, queued.callback(), nullptr);
    // runUntil asks its condition before it drains the queue, so it can return with the request
    // finished and its completion still waiting there.
    ASSERT_TRUE(runUntil([&] { return concrete->pendingCount() == 0; }));
    ASSERT_EQ(queued.calls, 0) << "the finished request's completion waits in the queue";
    concrete.reset();
    runFor(50);
    EXPECT_EQ(queued.calls, 0);
}

// The callable owns nothing and deletes the transport from inside the transport's own completion.
// Whichever answer comes first, the other two must be dropped.
TEST_F(HttpTransport, ACompletionMayDeleteItsTransportAndTheOthersAreDropped)
{
    server.setDefaultResponse(LocalHttpServer::Response::ok("x"));
    int calls = 0;
    auto deleting = [&](const int&, const HttpBody&, void*) {
        ++calls;
        transport.reset();
    };
    auto* raw = dynamic_cast<Engine::cHttpTransportLinux*>(transport.get());
    ASSERT_NE(raw, nullptr);
    raw->get(server.url("/1"), 1, deleting, nullptr);
    // Completions run while the queue is drained, and nothing drains it between these three sends,
    // so raw stays valid for them. It dangles as soon as the first completion has run.
    raw->get(server.url("/2"), 2, deleting, nullptr);
    raw->get(server.url("/3"), 3, deleting, nullptr);
    ASSERT_TRUE(runUntil([&] { return calls > 0; }));
    runFor(50);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(transport, nullptr);
}

// Needs no server: the bytes go straight into the parser.
TEST(JsonResponse, ErrorAnswersAndBadJsonAreRefused)
{
    struct Case {
        std::string body;
        bool accepted;
        std::string logged;
    };
    // An errorCode refuses an answer when it is a member of the top-level object, while the same
    // object inside an array is accepted. The case with the zero byte passes its length of 9, so
    // the parser gets all the bytes and cannot stop after the valid {"a":1}. The depth limit is
    // inclusive: kMaxJsonDepth brackets pass, one more fails.
    const std::vector<Case> cases = {
        {"{\"errorCode\":5}", false, "Srv response error: errorCode=5"},
        {"{\"errorCode\":\"x\",\"token\":\"s3cr3t\"}", false, "Srv response error: errorCode"},
        {"[{\"errorCode\":5}]", true, ""},
        {"{\"score\":10,\"name\":\"a\"}", true, ""},
        {"not json", false, "JSON parse error:"},
        {"", false, "JSON parse error:"},
        {std::string("{\"a\":1}\0{", 9), false, "JSON parse error:"},
        // Nesting is bounded before the recursive reader runs out of stack.
        {std::string(Engine::kMaxJsonDepth, '[') + std::string(Engine::kMaxJsonDepth, ']'), true, ""},
        {std::string(Engine::kMaxJsonDepth + 1, '[') + std::string(Engine::kMaxJsonDepth + 1, ']'), false,
         "JSON parse error:"},
        {std::string(1000000, '['), false, "JSON parse error:"},
    };
    for (const auto& c : cases) {
        // Cut to 40 characters, since one case is a million brackets long.
        SCOPED_TRACE(c.body.substr(0, 40));
        // A fresh capture for each case, because an accepted answer must leave the log empty.
        LogCapture log;
        HttpBody body(c.body.begin(), c.body.end());
        rapidjson::Document document;
        EXPECT_EQ(Engine::parseJsonResponse(body, document), c.accepted);
        EXPECT_EQ(body.size(), c.body.size()) << "the body keeps its length";
        if (!c.logged.empty())
            EXPECT_TRUE(log.contains(c.logged)) << log.text();
        else
            EXPECT_TRUE(log.lines().empty()) << log.text();
        EXPECT_FALSE(log.contains("s3cr3t"));
    }
}

// The transport checks the HTTP status and not the content, so this error answer arrives as a
// normal body and is refused only by the parser.
TEST_F(HttpTransport, JsonErrorAnswerThroughTheTransport)
{
    server.enqueue(LocalHttpServer::Response::ok("{\"errorCode\":5}"));
    Completion done;
    transport->postForm(server.url("/score"), 1, done.callback(), nullptr, "score", "10", nullptr);
    await(done);
    HttpBody body(done.body.begin(), done.body.end());
    rapidjson::Document document;
    EXPECT_FALSE(Engine::parseJsonResponse(body, document));
    EXPECT_TRUE(document.IsObject());
    // The document is filled although the parser returned false, so a caller can still read the
    // code.
    EXPECT_EQ(document["errorCode"].GetInt(), 5);
}
