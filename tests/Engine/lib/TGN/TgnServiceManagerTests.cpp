// The services hub against the signature-checking services server on
// 127.0.0.1: clients registered by the start-up's masks, base URLs that are
// refused, a root without children, answers for removed clients and bad
// signatures.

#include "tgn/cProfileBackupClient.h"
#include "tgn/cSavedProfile.h"
#include "tgn/cLoginClient.h"
#include "tgn/cServiceManager.h"

#include "support/LogCapture.h"
#include "support/ServicesServer.h"
#include "../../net/NetFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using tgn::cProfileBackupClient;
using tgn::cServiceManager;

namespace {

// What the callbacks below have recorded. Tests wait on these counts with runUntil, because the
// answers arrive while the loop runs and not inside the request call.
struct sSeen {
    int lists = 0;
    int loads = 0;
    std::vector<std::pair<int, std::string>> errors;
};
// The delegates take plain functions, which carry no state, so they reach the current test's
// record through this pointer. It is set in SetUp and cleared in TearDown, and no callback may run
// outside that span.
sSeen* s_seen = nullptr;

void onList(const std::vector<tgn::sSaveInfo>&)
{
    ++s_seen->lists;
}
void onError(int, int code, std::string message)
{
    // Keeps the code and the message. The first argument is not recorded.
    s_seen->errors.emplace_back(code, std::move(message));
}

void onLoaded(cServiceManager*)
{
    ++s_seen->loads;
}

// The delegates belong to one client object, so a client registered later under the same name has
// to be watched again.
void watch(cProfileBackupClient& client)
{
    client.profilesListDelegate() += new tge::delegates::cStaticDelegate<const std::vector<tgn::sSaveInfo>&>(&onList);
    client.errorDelegate() += new tge::delegates::cStaticDelegate<int, int, std::string>(&onError);
}

// Most tests call configuredHub, set an answer on the local server, make a client request and run
// the loop until a counter in seen changes. The start-up test uses initServices instead, which
// leaves its manager in cServiceManager::m_this.
class TgnServiceManager : public NetFixture {
protected:
    void SetUp() override
    {
        NetFixture::SetUp();
        s_seen = &seen;
    }
    void TearDown() override
    {
        // The hub goes first, while the server, the network base and the record its callbacks use
        // still exist.
        hub.reset();
        // Removes a manager that initServices left behind when a test ended before taking it over;
        // deleting null does nothing. This relies on a manager's destructor clearing the pointer,
        // or one already destroyed would be deleted again.
        delete cServiceManager::m_this;
        s_seen = nullptr;
        NetFixture::TearDown();
    }
    // A hub signing with the secret, the backup client watched, the
    // configuration loaded.
    cProfileBackupClient* configuredHub(const std::string& secret = ServicesServer::kTestSecret)
    {
        hub = std::make_unique<cServiceManager>();
        hub->setSigner(secret);
        hub->registerClient(std::make_unique<cProfileBackupClient>());
        // The hub owns the client. The pointer is good until the client is unregistered or the hub
        // is reset.
        auto* client = hub->getClient<cProfileBackupClient>();
        watch(*client);
        hub->configLoadedDelegate() += new tge::delegates::cStaticDelegate<cServiceManager*>(&onLoaded);
        // The count before the request is kept, so a second call in the same test waits for its
        // own load and not for an earlier one.
        const int loads = seen.loads;
        hub->requestConfig(server.configUrl());
        // An ASSERT can't be used in a function that returns a value, so a failed load is recorded
        // and the client is returned anyway.
        EXPECT_TRUE(runUntil([&] { return seen.loads > loads; })) << log.text();
        return client;
    }

    ServicesServer server;
    LogCapture log;
    sSeen seen;
    // Declared last and so destroyed first, before the server, the log and the record.
    std::unique_ptr<cServiceManager> hub;
};

} // namespace

TEST_F(TgnServiceManager, StartUpRegistersTheClientsOfItsMasks)
{
    struct Case {
        uint32_t flags;
        std::vector<std::string> names;
    };
    // A client is registered when its mask shares a bit with the flags. For example, servertime
    // has 6 and appears for 2, 4 and 7, while 8 shares no bit with 5 or 6 and leaves only the
    // login client.
    const std::vector<Case> cases = {
        {0, {}},
        // 5 is "either of 1 and 4", 6 "either of 2 and 4".
        {1, {"login", "party_tournament"}},
        {2, {"login", "profileBackupService", "servertime"}},
        {4, {"login", "tournament", "party_tournament", "servertime"}},
        {8, {"login"}},
        {7, {"login", "profileBackupService", "tournament", "party_tournament", "servertime"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        const size_t before = server.requestCount();
        tgn::initServices(ServicesServer::kTestSecret, server.configUrl(), c.flags, 0, 1);
        // Takes over the manager, so each round destroys its own before the next start-up.
        std::unique_ptr<cServiceManager> started(cServiceManager::m_this);
        ASSERT_NE(started, nullptr);
        EXPECT_TRUE(started->hasSigner());
        // The count together with the lookups by name proves that the expected clients are there
        // and no others.
        EXPECT_EQ(started->clientCount(), c.names.size());
        for (const std::string& name : c.names)
            EXPECT_NE(started->getClient(name), nullptr) << name;
        ASSERT_TRUE(runUntil([&] { return started->hasConfiguration(); })) << "the configuration is asked for always";
        EXPECT_EQ(server.requestCount(), before + 1);
        EXPECT_EQ(server.requests().back().path, ServicesServer::kConfigPath);
        // Registering isn't enough for this lookup: it gives a client only after the configuration
        // has initialised it.
        for (const std::string& name : c.names)
            EXPECT_NE(started->getInitializedClient(name), nullptr) << name;
        EXPECT_EQ(log.count("(EE)"), 0) << log.text();
    }
    // The secret must not turn up in the log of any round.
    EXPECT_EQ(log.text().find(ServicesServer::kTestSecret), std::string::npos);
}

TEST_F(TgnServiceManager, SignedRequestsAreAcceptedAndWrongOrMissingSignaturesRefused)
{
    cProfileBackupClient* client = configuredHub();
    server.answer("/bg/list_profiles", LocalHttpServer::Response::ok("[]"));
    client->listProfiles();
    ASSERT_TRUE(runUntil([&] { return seen.lists == 1; })) << log.text();
    EXPECT_TRUE(server.everySignatureValid());

    // Replaces the signer on the same hub. The client takes the current one for each request, so
    // nothing has to be registered again.
    hub->setSigner("another secret of thirty-two ch.");
    client->listProfiles();
    // Each refusal is awaited before the signer changes again, which keeps the recorded requests
    // in a known order.
    ASSERT_TRUE(runUntil([&] { return seen.errors.size() == 1; })) << log.text();
    hub->removeSigner();
    client->listProfiles();
    ASSERT_TRUE(runUntil([&] { return seen.errors.size() == 2; })) << log.text();
    for (const auto& error : seen.errors) {
        EXPECT_EQ(error.first, 1);
        EXPECT_EQ(error.second, "bad signature");
    }
    const auto requests = server.requests();
    // The configuration, the accepted list, the one with the wrong signature and the one without
    // any.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_FALSE(requests[2].signatureValid);
    // Without a signer the field is left out altogether, not sent empty.
    EXPECT_EQ(requests[3].fields.count("sig"), 0u);
    EXPECT_EQ(seen.lists, 1);
}

TEST_F(TgnServiceManager, EncodedValuesKeepTheirSignature)
{
    cProfileBackupClient* client = configuredHub();
    server.answer("/bg/get_profile", LocalHttpServer::Response::ok(R"({"errorCode": 1201})"));
    // The signature is made over the raw value while the body carries it encoded. The two agree at
    // the server only if decoding gives back the same bytes.
    client->getProfile("a&b=c d\xc3\xa9");
    ASSERT_TRUE(runUntil([&] { return seen.errors.size() == 1; })) << log.text();
    // A signature error would have code 1, so 1201 shows that the request got past that check.
    EXPECT_EQ(seen.errors[0].first, 1201) << "not a signature error";
    const auto request = server.requests().back();
    EXPECT_TRUE(request.signatureValid);
    ASSERT_EQ(request.fields.count("profile_id"), 1u);
    EXPECT_EQ(request.fields.find("profile_id")->second, "a&b=c d\xc3\xa9");
}

TEST_F(TgnServiceManager, AnErrorObjectWithAnErrorStatusKeepsItsCode)
{
    cProfileBackupClient* client = configuredHub();
    for (int code : {1003, 1005}) {
        server.answer("/bg/list_profiles",
                      LocalHttpServer::Response::withStatus(
                          400, "Bad Request", R"({"errorCode":)" + std::to_string(code) + R"(,"errorMessage":"no"})"));
        client->listProfiles();
    }
    // Both requests were sent before this wait, so their answers may arrive in either order; the
    // codes are sorted before they are compared.
    ASSERT_TRUE(runUntil([&] { return seen.errors.size() == 2; })) << log.text();
    std::vector<int> codes = {seen.errors[0].first, seen.errors[1].first};
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, (std::vector<int>{1003, 1005}));
    EXPECT_EQ(seen.errors[0].second, "no");
}

TEST_F(TgnServiceManager, BaseUrlsThatAreNotHttpsLeaveTheClientOff)
{
    struct Case {
        const char* name;
        std::string document;
    };
    const std::vector<Case> cases = {
        {"plain http elsewhere",
         "<Services><backupService>http://example.invalid</backupService><applicationSlug>/bg</applicationSlug></Services>"},
        {"a slug that moves the host",
         "<Services><backupService>http://127.0.0.1</backupService><applicationSlug>@example.invalid/bg"
         "</applicationSlug></Services>"},
        {"a root without children", "<Services/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        // Destroys the old hub before configuredHub builds the next. Assigning over it would
        // create the new one while the old one still exists.
        hub.reset();
        server.setConfiguration(c.document);
        cProfileBackupClient* client = configuredHub();
        EXPECT_FALSE(client->isInitialized());
        EXPECT_EQ(hub->getInitializedClient(cProfileBackupClient::kServiceName), nullptr);
        // Exactly one error is expected: a refused URL is reported once, and an empty root is no
        // error of its own.
        EXPECT_EQ(log.count("(EE)"), 1) << log.text();
        EXPECT_TRUE(log.contains("\"backupService\" is not an https URL")) << log.text();
    }
    // A root without children still initialises a client that needs no URL.
    hub->registerClient(std::make_unique<tgn::cLoginClient>());
    // The hub is still the one from the last case. The login client joined after that load, so the
    // configuration is requested again to initialise it.
    hub->requestConfig(server.configUrl());
    ASSERT_TRUE(runUntil([&] { return hub->getInitializedClient("login") != nullptr; })) << log.text();
    EXPECT_EQ(hub->configParams().size(), 0u);
    for (const auto& request : server.requests())
        EXPECT_EQ(request.path, ServicesServer::kConfigPath) << "nothing is sent to a refused host";
}

TEST_F(TgnServiceManager, AnswersForARemovedClientAreDropped)
{
    cProfileBackupClient* client = configuredHub();
    LocalHttpServer::Response late = LocalHttpServer::Response::ok("[]");
    // The delay leaves time to replace the client while its request is under way.
    late.delayMs = 200;
    server.answer("/bg/list_profiles", late);
    client->listProfiles();
    // The configuration and the list: the request has reached the server, so an answer is sure to
    // come.
    ASSERT_TRUE(runUntil([&] { return server.requestCount() == 2; }));
    // A new client, perhaps at the old one's address, takes the name.
    hub->unregisterClient(cProfileBackupClient::kServiceName);
    hub->registerClient(std::make_unique<cProfileBackupClient>());
    // The new client is watched as well, so an answer delivered to it by mistake would be counted.
    watch(*hub->getClient<cProfileBackupClient>());
    ASSERT_TRUE(runUntil([&] { return log.contains("an answer for a removed client is dropped"); })) << log.text();
    // Runs on a little after the log line, to catch a callback that comes late.
    runFor(30);
    EXPECT_EQ(seen.lists, 0);
    EXPECT_TRUE(seen.errors.empty());
}

TEST_F(TgnServiceManager, TheServersMemoryBackupGivesASavedProfileBack)
{
    server.enableMemoryBackup();
    cProfileBackupClient* client = configuredHub();
    std::vector<int> saved;
    // Lambdas without captures can serve as plain functions, so they reach the local vectors
    // through these static pointers.
    static std::vector<int>* s_saved = nullptr;
    static std::vector<std::string>* s_hashes = nullptr;
    std::vector<std::string> hashes;
    s_saved = &saved;
    s_hashes = &hashes;
    client->profileSavedDelegate() += new tge::delegates::cStaticDelegate<int>([](int id) { s_saved->push_back(id); });
    client->profileDelegate() += new tge::delegates::cStaticDelegate<const rapidjson::Document&>(
        [](const rapidjson::Document& answer) { s_hashes->push_back(answer["profile_hash"].GetString()); });
    const tgn::cSavedProfile snapshot(std::vector<tgn::cSavedProfile::File>{{"profiles/1.xml", {'<', 'p', '/', '>'}}});
    client->saveProfile(L"Zo\u00eb", 12, snapshot);
    ASSERT_TRUE(runUntil([&] { return saved.size() == 1; })) << log.text();
    client->listProfiles();
    ASSERT_TRUE(runUntil([&] { return seen.lists == 1; })) << log.text();
    // Fetches by the id the server gave out when saving, so all three calls concern the same
    // stored profile.
    client->getProfile(std::to_string(saved[0]));
    ASSERT_TRUE(runUntil([&] { return hashes.size() == 1; })) << log.text();
    // Packing the same snapshot again gives the same bytes, so its hash can be compared with the
    // one the server returns.
    EXPECT_EQ(hashes[0], snapshot.pack().first);
    EXPECT_TRUE(server.everySignatureValid());
    EXPECT_TRUE(seen.errors.empty());
    // The vectors end with this test, so the static pointers must not outlast it.
    s_saved = nullptr;
    s_hashes = nullptr;
}
