// The login client against the signature-checking services server on
// 127.0.0.1: registration on a first start and login on later ones, the
// session key signed into later requests, one login in flight with a retry
// that backs off, the binding answers, the strict registration answer and
// what the log never holds.

#include "tgn/cLoginClient.h"
#include "tgn/cServiceManager.h"

#include "file/cFileManager.h"
#include "logic/cSettings.h"
#include "support/LogCapture.h"
#include "support/ServicesServer.h"
#include "support/TempFolders.h"
#include "../../net/NetFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using tgn::cLoginClient;
using tgn::cServiceManager;

namespace {

// What the delegates of one test recorded. Ids and keys share one list so that a test can check
// which of them fired first.
struct sSeen {
    std::vector<std::string> order;   // "id N KEY" and "key KEY" as fired
    // Type and code of each error, the code as text. The message is dropped.
    std::vector<std::pair<int, std::string>> errors;
    tgn::sUserInfo info;
};
// The delegates call plain functions, which know no fixture, so this pointer leads them to the
// running test's record. It must be set whenever a delegate can fire, since they use it unchecked.
sSeen* s_seen = nullptr;

// With an empty key the entry keeps its trailing blank, as in "id 12 ", which the binding tests
// compare exactly.
void onUserId(int id, const Engine::cString& key)
{
    s_seen->order.push_back("id " + std::to_string(id) + " " + key.c_str());
}
void onKey(const Engine::cString& key)
{
    s_seen->order.push_back(std::string("key ") + key.c_str());
}
void onError(int type, int code, std::string)
{
    s_seen->errors.emplace_back(type, std::to_string(code));
}
void onInfo(const tgn::sUserInfo& info)
{
    s_seen->info = info;
}

// Service errors such as 1005 also travel in an OK response, so the client has to find them in the
// body.
LocalHttpServer::Response json(const std::string& body)
{
    return LocalHttpServer::Response::ok(body);
}

const std::string kLogin = std::string(ServicesServer::kSlug) + "/login/simple";
const std::string kRegister = std::string(ServicesServer::kSlug) + "/register/simple";
const std::string kBind = std::string(ServicesServer::kSlug) + "/bind_social_network";

class LoginClient : public NetFixture {
protected:
    void SetUp() override
    {
        NetFixture::SetUp();
        s_seen = &seen;
        files = std::make_unique<Engine::cFileManager>("", "pack");
        settings = std::make_unique<Engine::cSettings>("sys/settings.xml");
    }
    // The hub goes first, while s_seen still points to the record, so a delegate fired during its
    // destruction has somewhere to write. The settings go before the file manager, in reverse
    // order of SetUp.
    void TearDown() override
    {
        hub.reset();
        delete cServiceManager::m_this;
        settings.reset();
        files.reset();
        s_seen = nullptr;
        NetFixture::TearDown();
    }
    // A hub with the login client of that user id, the configuration loaded
    // (which sends the first login or registration).
    cLoginClient* start(int userId, const char* device = "DEV-4711")
    {
        // A plain assignment would build the new manager before destroying the old one, so tests
        // that start twice call hub.reset() first. That also ends the client pointer of the
        // earlier start.
        hub = std::make_unique<cServiceManager>();
        hub->setSigner(ServicesServer::kTestSecret);
        auto client = std::make_unique<cLoginClient>(userId, 1);
        client->setDeviceId(device);
        // The delegates are attached before the configuration is requested, because its arrival
        // sends the first request and the answer must not be missed.
        client->userIdDelegate() += new tge::delegates::cStaticDelegate<int, const Engine::cString&>(&onUserId);
        client->sessionKeyDelegate() += new tge::delegates::cStaticDelegate<const Engine::cString&>(&onKey);
        client->errorDelegate() += new tge::delegates::cStaticDelegate<int, int, std::string>(&onError);
        client->userInfoDelegate() += new tge::delegates::cStaticDelegate<const tgn::sUserInfo&>(&onInfo);
        hub->registerClient(std::move(client));
        hub->requestConfig(server.configUrl());
        // EXPECT and not ASSERT, since a fatal gtest assertion returns without a value and this
        // function returns a pointer. The local client was moved from, so the pointer is fetched
        // from the hub.
        EXPECT_TRUE(runUntil([&] { return hub->hasConfiguration(); })) << log.text();
        return hub->getClient<cLoginClient>();
    }
    // Waits until the request in flight was answered.
    bool answered(cLoginClient* client)
    {
        // With nothing in flight the condition holds at once, so this proves an answer only after
        // a request was sent.
        return runUntil([&] { return !client->isConnecting(); });
    }
    // Counts every request since the test began: the server belongs to the fixture and outlives
    // each hub.
    std::vector<ServicesServer::Request> requestsTo(const std::string& path) const
    {
        std::vector<ServicesServer::Request> out;
        for (const auto& r : server.requests())
            if (r.path == path)
                out.push_back(r);
        return out;
    }
    int storedUserId()
    {
        // Stays -1 when the settings hold no id, which lets a test tell "never stored" from a
        // stored 0.
        int id = -1;
        settings->getInt(Engine::cString("tgn"), Engine::cString("user_id"), id);
        return id;
    }

    TempFolders folders;
    ServicesServer server;
    LogCapture log;
    sSeen seen;
    std::unique_ptr<Engine::cFileManager> files;
    std::unique_ptr<Engine::cSettings> settings;
    std::unique_ptr<cServiceManager> hub;
};

std::string field(const ServicesServer::Request& request, const std::string& name)
{
    const auto it = request.fields.find(name);
    // "(none)" sets a missing field apart from one sent empty.
    return it == request.fields.end() ? std::string("(none)") : it->second;
}

} // namespace

TEST_F(LoginClient, AFirstStartRegistersALaterOneLogsInAndTheSessionIsSigned)
{
    // Set before start(), which already sends the registration.
    server.answer(kRegister, json(R"({"session_key":"S-first","user_id":4242})"));
    cLoginClient* client = start(0);
    ASSERT_TRUE(answered(client)) << log.text();
    const auto registrations = requestsTo(kRegister);
    ASSERT_EQ(registrations.size(), 1u);
    EXPECT_EQ(field(registrations[0], "device_id"), "DEV-4711");
    EXPECT_EQ(field(registrations[0], "platform"), "1");
    EXPECT_EQ(field(registrations[0], "sid"), "(none)");
    EXPECT_EQ(seen.order, (std::vector<std::string>{"id 4242 S-first", "key S-first"}))
        << "the id comes before the session key";
    EXPECT_EQ(client->userId(), 4242);
    EXPECT_TRUE(client->loggedIn());
    EXPECT_EQ(storedUserId(), 4242);
    // A later request carries the session, signed.
    tgn::transports::tParams params;
    params.emplace("a", tgn::transports::sParam::textValue("1"));
    hub->post(server.url(std::string(ServicesServer::kSlug) + "/list_profiles"), 0, nullptr, nullptr, params);
    // Waits for the request to show up in the server's own record, as no delegate is given for its
    // answer.
    ASSERT_TRUE(runUntil([&] { return requestsTo(std::string(ServicesServer::kSlug) + "/list_profiles").size() == 1; }));
    EXPECT_EQ(field(requestsTo(std::string(ServicesServer::kSlug) + "/list_profiles")[0], "sid"), "S-first");
    EXPECT_TRUE(server.everySignatureValid());

    // The next start logs in with the stored id.
    hub.reset();
    // The second start writes to the same record, so the first start's entries must go.
    seen.order.clear();
    server.answer(kLogin, json(R"({"session_key":"S-second"})"));
    client = start(4242);
    ASSERT_TRUE(answered(client)) << log.text();
    const auto logins = requestsTo(kLogin);
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(field(logins[0], "user_id"), "4242");
    EXPECT_EQ(field(logins[0], "device_id"), "DEV-4711");
    // A login with a known id reports the key alone, with no "id" entry before it.
    EXPECT_EQ(seen.order, (std::vector<std::string>{"key S-second"}));
    EXPECT_EQ(requestsTo(kRegister).size(), 1u) << "no second registration";
    // Neither the device id nor a session key reaches the log.
    EXPECT_EQ(log.text().find("DEV-4711"), std::string::npos) << log.text();
    EXPECT_EQ(log.text().find("S-first"), std::string::npos);
    EXPECT_EQ(log.text().find("S-second"), std::string::npos);
}

TEST_F(LoginClient, OneLoginIsInFlightAndAFailedOneIsTriedAgainLaterAndLater)
{
    server.setDefaultAnswer(kLogin, json(R"({"errorCode":1005,"errorMessage":"try again"})"));
    cLoginClient* client = start(77);
    // A retry while the first login waits sends nothing.
    EXPECT_TRUE(client->isConnecting());
    // 30 s is longer than the first wait of 10 s, so only the request in flight holds the retry
    // back. These seconds do not count towards the next wait either.
    client->update(30.0f);
    ASSERT_TRUE(answered(client)) << log.text();
    EXPECT_EQ(requestsTo(kLogin).size(), 1u);
    EXPECT_TRUE(seen.errors.empty()) << "1005 logs in again without the error delegate";
    // Then the waits grow: 10, 20 and 40 s.
    std::vector<float> sent;
    float t = 0.0f;
    // The sends are expected near 10, 30 and 70 s of time passed to update(). The 200 s limit ends
    // the loop if they never come.
    while (sent.size() < 3 && t < 200.0f) {
        client->update(0.5f);
        t += 0.5f;
        if (client->isConnecting()) {
            sent.push_back(t);
            // Without this the same request would still be in flight at the next step and be
            // recorded twice.
            ASSERT_TRUE(answered(client));
        }
    }
    ASSERT_EQ(sent.size(), 3u);
    // The tolerance is a little more than one step of 0.5 s, so a retry one step late still
    // passes.
    EXPECT_NEAR(sent[0], 10.0f, 0.6f);
    EXPECT_NEAR(sent[1] - sent[0], 20.0f, 0.6f);
    EXPECT_NEAR(sent[2] - sent[1], 40.0f, 0.6f);
    // 1003: the server does not know the user, who registers anew.
    server.setDefaultAnswer(kLogin, json(R"({"errorCode":1003,"errorMessage":"no such user"})"));
    server.answer(kRegister, json(R"({"session_key":"S-new","user_id":78})"));
    // The interval has already grown: if doubling goes on, the next waits are 80 and 160 s, which
    // together stay below 300.
    for (float u = 0; u < 300.0f && requestsTo(kRegister).empty(); u += 0.5f) {
        client->update(0.5f);
        if (client->isConnecting()) {
            ASSERT_TRUE(answered(client));
        }
    }
    ASSERT_EQ(requestsTo(kRegister).size(), 1u);
    EXPECT_EQ(client->userId(), 78);
    EXPECT_EQ(client->sessionKey(), Engine::cString("S-new"));
    EXPECT_FLOAT_EQ(client->retryInterval(), cLoginClient::kRetryInterval) << "a session sets the interval back";
}

TEST_F(LoginClient, AnotherClientsSessionErrorLogsInAgainOnTheTimer)
{
    server.answer(kLogin, json(R"({"session_key":"S1"})"));
    cLoginClient* client = start(5);
    ASSERT_TRUE(answered(client));
    ASSERT_TRUE(client->loggedIn());
    server.answer(kLogin, json(R"({"session_key":"S2"})"));
    client->notifyError(0, 107, "session expired");
    // The key is gone within notifyError itself, as no update ran in between.
    EXPECT_TRUE(client->sessionKey().empty());
    EXPECT_FALSE(client->isConnecting()) << "not at once";
    EXPECT_EQ(seen.errors.size(), 1u) << "the error delegate still hears it";
    for (float t = 0; t < 30.0f && client->sessionKey().empty(); t += 0.5f) {
        client->update(0.5f);
        if (client->isConnecting()) {
            ASSERT_TRUE(answered(client));
        }
    }
    EXPECT_EQ(client->sessionKey(), Engine::cString("S2"));
    // The first login and a single renewal.
    EXPECT_EQ(requestsTo(kLogin).size(), 2u);
}

TEST_F(LoginClient, BindingAnswersSwitchTheUserOnlyToAnotherKnownOne)
{
    server.setDefaultAnswer(kLogin, json(R"({"session_key":"S"})"));
    cLoginClient* client = start(10);
    ASSERT_TRUE(answered(client));
    struct Case {
        const char* answer;
        int userId;
        // Logins since the test began, not for this case alone.
        size_t logins;
    };
    // The cases run in order on one client. An id of 0, the user's own id and an id sent as text
    // leave user 10 in place, and only 12 switches and causes a second login.
    const Case cases[] = {
        {R"({"user_id":0})", 10, 1},
        {R"({"user_id":10})", 10, 1},
        {R"({"user_id":"11"})", 10, 1},
        {R"({"user_id":12,"user_info":[{"lang":"ru","utc_offset":3},{"lang":5}],"social_accounts":{"1":"fb12","3":7,"6":"x"}})",
         12, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        seen.order.clear();
        server.answer(kBind, json(c.answer));
        client->bindSocialNetwork(1, "fb12");
        ASSERT_TRUE(runUntil([&] { return requestsTo(kBind).size() > 0 && !client->isConnecting() &&
                                          server.requestCount() > 0; }));
        // The condition is never true, so the loop runs its full time and an unwanted login could
        // show up. From the second case on, earlier bind requests already satisfy the wait above,
        // so this one also gives the answer time to arrive.
        runUntil([&] { return false; }, 300);
        EXPECT_EQ(client->userId(), c.userId);
        EXPECT_EQ(requestsTo(kLogin).size(), c.logins);
        EXPECT_EQ(storedUserId(), c.userId);
    }
    // The last case's entries, as the list is cleared in each round. The key is empty because the
    // new user has no session yet.
    EXPECT_EQ(seen.order.front(), "id 12 ") << "the new user reaches the game";
    // The entry whose "lang" is a number is kept with an empty language, not dropped.
    ASSERT_EQ(seen.info.local_info.size(), 2u);
    EXPECT_EQ(seen.info.local_info[0].lang, Engine::cString("ru"));
    EXPECT_EQ(seen.info.local_info[0].utc_offset, 3);
    EXPECT_TRUE(seen.info.local_info[1].lang.empty());
    // Of the accounts 1, 3 and 6 only 1 remains: 3 has a number as its value, and 6 is left out
    // although its value is text.
    EXPECT_EQ(seen.info.social_accounts.size(), 1u);
    EXPECT_EQ(seen.info.social_accounts.at(1), Engine::cString("fb12"));
    const auto bind = requestsTo(kBind).front();
    EXPECT_EQ(field(bind, "network_type"), "1");
    EXPECT_EQ(field(bind, "network_user_id"), "fb12");
}

TEST_F(LoginClient, ABindingBeforeLoginAndARegistrationWithoutANumericIdChangeNothing)
{
    // Each answer would lose the account: none sets an id.
    const char* answers[] = {
        R"({"session_key":"S","user_id":"not a number"})",
        R"({"session_key":"S","user_id":0})",
        R"({"session_key":"S","user_id":-4})",
        R"({"session_key":"S","user_id":12.5})",
        R"({"user_id":5})",
    };
    bool first = true;
    for (const char* answer : answers) {
        SCOPED_TRACE(answer);
        hub.reset();
        // Replaces the contents, not the object, so s_seen stays valid.
        seen = sSeen();
        log.clear();
        server.answer(kRegister, json(answer));
        cLoginClient* client = start(0);
        if (first) {
            // The registration is still unanswered, so there is no user to bind. The error comes
            // within the call, before the network runs again.
            client->bindSocialNetwork(1, "fb");
            ASSERT_FALSE(seen.errors.empty());
            EXPECT_EQ(seen.errors.front(), (std::pair<int, std::string>{2, "-1"})) << "User not logged";
            first = false;
        }
        ASSERT_TRUE(answered(client));
        EXPECT_EQ(client->userId(), 0);
        EXPECT_TRUE(client->sessionKey().empty());
        EXPECT_FALSE(client->loggedIn());
        EXPECT_TRUE(seen.order.empty()) << "the game hears of no id";
        EXPECT_EQ(storedUserId(), -1) << "nothing was stored";
        // The type names the request: 1 for a registration, 0 for the refused login in the last
        // test and 2 for the binding above.
        EXPECT_TRUE(log.contains("LoginService error: 0 (Unknown error), type: 1")) << log.text();
    }
}

TEST_F(LoginClient, AgainstTheServersAccountsABoundDeviceBecomesTheAccountsUserAndAStrangerRegisters)
{
    // From here the server answers from its own accounts and hands out ids upwards from
    // kFirstUserId.
    server.enableMemoryAccounts();
    const int first = ServicesServer::kFirstUserId;
    cLoginClient* client = start(0, "DEV-A");
    ASSERT_TRUE(runUntil([&] { return !client->sessionKey().empty(); })) << log.text();
    ASSERT_EQ(client->userId(), first);
    client->bindSocialNetwork(1, "fb-77");
    // The user id does not change when binding its own account, so the arrival of the user info
    // shows that the answer came.
    ASSERT_TRUE(runUntil([&] { return seen.info.user_id != 0; })) << log.text();
    EXPECT_EQ(client->userId(), first) << "its own account";

    // A second device registers, then binds the same account: it becomes
    // that user and logs in as it.
    hub.reset();
    seen = sSeen();
    client = start(0, "DEV-B");
    ASSERT_TRUE(runUntil([&] { return !client->sessionKey().empty(); })) << log.text();
    ASSERT_EQ(client->userId(), first + 1);
    client->bindSocialNetwork(1, "fb-77");
    // Both parts are needed: DEV-B already has a key from its registration, and the id changes
    // before the new login is answered.
    ASSERT_TRUE(runUntil([&] { return client->userId() == first && !client->sessionKey().empty(); })) << log.text();
    // Searched for, since the entries of DEV-B's own registration come first.
    EXPECT_NE(std::find(seen.order.begin(), seen.order.end(), "id " + std::to_string(first) + " "), seen.order.end())
        << "the game hears of the account's user";
    EXPECT_EQ(seen.info.social_accounts.at(1), Engine::cString("fb-77"));
    EXPECT_EQ(server.userOfDevice("DEV-B"), first);
    EXPECT_EQ(storedUserId(), first);
    EXPECT_EQ(requestsTo(kLogin).back().fields.count("sid"), 0u) << "the old user's session stays behind";

    // A device that does not own the id is refused and registers anew.
    hub.reset();
    client = start(first, "DEV-C");
    // The refusal and the new registration need both the client's timer and the network, so each
    // step moves both, at most 60 times.
    for (float t = 0; t < 30.0f && client->sessionKey().empty(); t += 0.5f) {
        client->update(0.5f);
        runFor(5);
    }
    // The ids first and first + 1 went to DEV-A and DEV-B.
    EXPECT_EQ(client->userId(), first + 2);
    EXPECT_EQ(storedUserId(), first + 2);
    EXPECT_TRUE(log.contains("LoginService error: 1003 (unknown user), type: 0")) << log.text();
}
