// The services hub and the profile backup client against a server of the
// test's own on 127.0.0.1: configuration, signed list, get and save requests
// and the answers' error path.

#include "tgn/Crypto.h"
#include "tgn/cLoginClient.h"
#include "tgn/cProfileBackupClient.h"
#include "tgn/cSavedProfile.h"
#include "tgn/cServiceManager.h"

#include "Platform.h"
#include "support/LocalHttpServer.h"
#include "support/LogCapture.h"
#include "support/ServicesServer.h"
#include "../../net/NetFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using tgn::cProfileBackupClient;
using tgn::cServiceManager;

namespace {

// Shared by the hub's signer and expectedSig(), so both sides compute with the same key. One test
// also searches the request for it, to see that the key itself is not sent.
const char* const kSecret = "0123456789abcdefABCDEF0123456789";

// What the callbacks received, one list per delegate, in order of arrival. The tests wait on the
// sizes of these lists.
struct sRecord {
    std::vector<std::vector<tgn::sSaveInfo>> lists;
    std::vector<std::string> profiles;   // the answers' "profile_hash"
    std::vector<int> saved;
    struct sError {
        int type;
        int code;
        std::string message;
    };
    std::vector<sError> errors;
};
// The callbacks are plain functions and find the current fixture's record here. Both fixtures in
// these tests set it in SetUp and clear it only after their hub is destroyed.
sRecord* s_record = nullptr;

void onList(const std::vector<tgn::sSaveInfo>& list)
{
    s_record->lists.push_back(list);
}
void onProfile(const rapidjson::Document& answer)
{
    // The subscript needs the member to exist, since rapidjson asserts on a missing one. A "?"
    // marks a hash that is there but is not text, so the callback is still recorded.
    s_record->profiles.push_back(answer["profile_hash"].IsString() ? answer["profile_hash"].GetString() : "?");
}
void onSaved(int id)
{
    s_record->saved.push_back(id);
}
void onError(int type, int code, std::string message)
{
    s_record->errors.push_back({type, code, std::move(message)});
}

std::string pathOf(const std::string& target)
{
    // Without a '?' find() returns npos and substr() gives the whole target. "/a/b?x=1" becomes
    // "/a/b".
    return target.substr(0, target.find('?'));
}

ServicesServer::Fields queryFields(const std::string& target)
{
    return ServicesServer::queryFields(target);
}

// The signature the server expects for these text fields.
std::string expectedSig(const ServicesServer::Fields& fields)
{
    // Callers pass the fields as received, with "sig" still among them, so the comparison holds
    // only if signatureOf leaves that entry out.
    return ServicesServer::signatureOf(fields, kSecret);
}

class ProfileBackupClient : public NetFixture {
protected:
    // Registers the client but requests no configuration, so that a test can look at the
    // unconfigured state first or script a failing one. Most of the tests then call configure()
    // themselves.
    void SetUp() override
    {
        NetFixture::SetUp();
        s_record = &record;
        hub = std::make_unique<cServiceManager>();
        hub->setSigner(kSecret);
        hub->registerClient(std::make_unique<cProfileBackupClient>());
        // Borrowed from the hub. It stays valid while the client is registered, which the registry
        // test ends early.
        client = hub->getClient<cProfileBackupClient>();
        ASSERT_NE(client, nullptr);
        client->profilesListDelegate() += new tge::delegates::cStaticDelegate<const std::vector<tgn::sSaveInfo>&>(&onList);
        client->profileDelegate() += new tge::delegates::cStaticDelegate<const rapidjson::Document&>(&onProfile);
        client->profileSavedDelegate() += new tge::delegates::cStaticDelegate<int>(&onSaved);
        client->errorDelegate() += new tge::delegates::cStaticDelegate<int, int, std::string>(&onError);
    }
    void TearDown() override
    {
        hub.reset();
        s_record = nullptr;
        NetFixture::TearDown();
    }

    std::string config() const
    {
        // The address is wrapped in line breaks and spaces on purpose. The endpoint test expects
        // plain addresses, so the surrounding blanks have to be removed when the element is read.
        return "<Services>\n  <backupService>\n    " + server.url("") +
               "\n  </backupService>\n  <applicationSlug>/brick_guard</applicationSlug>\n</Services>";
    }
    void configure()
    {
        // The answer is queued before the request goes out. This server hands out what the test
        // queued, so an answer must be ready for each request, the configuration included.
        server.enqueue(LocalHttpServer::Response::ok(config()));
        hub->requestConfig(server.url("/config/brick_guard/services.xml"));
        // A failure here ends only configure(), not the test that called it.
        ASSERT_TRUE(runUntil([&] { return client->isInitialized(); })) << log.text();
    }
    // Sends through fn and waits for the answer's effect.
    LocalHttpServer::Request exchange(const std::function<void()>& send, LocalHttpServer::Response answer,
                                      const std::function<bool()>& done)
    {
        const size_t before = server.requestCount();
        server.enqueue(std::move(answer));
        send();
        // The request count alone would end the wait as soon as the request arrives, before the
        // client has handled the answer; done() covers that second part. If done() is true from
        // the start, the wait ends on arrival and the answer may still be on its way.
        EXPECT_TRUE(runUntil([&] { return server.requestCount() > before && done(); })) << log.text();
        return server.requests().back();
    }

    // The server, log and record are declared before the hub, so they are destroyed after it.
    LocalHttpServer server;
    LogCapture log;
    sRecord record;
    std::unique_ptr<cServiceManager> hub;
    cProfileBackupClient* client = nullptr;
};

} // namespace

TEST_F(ProfileBackupClient, ConfigurationBuildsTheEndpointsFromItsFirstTokens)
{
    // The client is already registered, but this lookup yields it only once it has been
    // configured; getClient() returns it in either state.
    EXPECT_EQ(hub->getInitializedClient(cProfileBackupClient::kServiceName), nullptr);
    configure();
    const auto first = server.requests().front();
    // Comparing the whole target, not just its path, shows that no query was added.
    EXPECT_EQ(first.target, "/config/brick_guard/services.xml") << "the configuration is not signed";
    EXPECT_EQ(client->listUrl(), server.url("") + "/brick_guard/list_profiles");
    EXPECT_EQ(client->getUrl(), server.url("") + "/brick_guard/get_profile");
    EXPECT_EQ(client->saveUrl(), server.url("") + "/brick_guard/save_profile");
    EXPECT_EQ(hub->getInitializedClient(cProfileBackupClient::kServiceName), client);
}

TEST_F(ProfileBackupClient, ConfigurationIsRetriedAfterAnEmptyAnswerButNotAfterAForeignOne)
{
    // This answer has a status but no body, which is what makes it count as empty. A positive
    // countdown shows that the retry is planned.
    server.enqueue(LocalHttpServer::Response::withStatus(500, "Server Error"));
    hub->requestConfig(server.url("/services.xml"));
    ASSERT_TRUE(runUntil([&] { return hub->retryCountdown() > 0.0f; })) << log.text();
    EXPECT_FALSE(client->isInitialized());
    // Countdown by example: 5 of the 6 seconds pass here, so the server must still have seen one
    // request. The 1.0f further down completes the 6 and sends the second.
    hub->update(5.0f);
    runFor(50);
    EXPECT_EQ(server.requestCount(), 1u) << "no retry before 6 s";
    // Queued only now, after the check that no early retry came, but before the update that sends
    // the retry and needs an answer.
    server.enqueue(LocalHttpServer::Response::ok("<html>no</html>"));
    hub->update(1.0f);
    // A rejected configuration changes nothing in the client that could be waited for, so the log
    // line serves as the signal.
    ASSERT_TRUE(runUntil([&] { return log.contains("Invalid services xml!"); })) << log.text();
    EXPECT_EQ(server.requestCount(), 2u);
    EXPECT_EQ(hub->retryCountdown(), 0.0f) << "a foreign answer is not retried";
    EXPECT_FALSE(client->isInitialized());
}

TEST_F(ProfileBackupClient, ListIsSignedAndDeliversTheValidEntries)
{
    configure();
    // Of the four elements, the second has its id as text and the third is a bare number. Both are
    // skipped with one log line each, and the first and last are delivered in their original
    // order.
    const auto request = exchange([&] { client->listProfiles(); },
                                  LocalHttpServer::Response::ok(
                                      R"([{"profile_id": 5, "human_name": "Zo\u00eb", "score": 120, "created": "c1", "updated": "u1"},
                                          {"profile_id": "6", "human_name": "x", "score": 1, "created": "c", "updated": "u"},
                                          7,
                                          {"profile_id": 9, "human_name": "B", "score": -3, "created": "c2", "updated": "u2"}])"),
                                  [&] { return !record.lists.empty(); });
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(pathOf(request.target), "/brick_guard/list_profiles");
    const auto fields = queryFields(request.target);
    ASSERT_EQ(fields.count("app_id"), 1u);
    EXPECT_EQ(fields.find("app_id")->second, std::string(Platform::getBundleId()));
    EXPECT_EQ(fields.count("sid"), 0u) << "no login, no session";
    ASSERT_EQ(fields.count("sig"), 1u);
    // Recomputed from the fields as they arrived at the server, so a value damaged by the query's
    // encoding would show up here as well.
    EXPECT_EQ(fields.find("sig")->second, expectedSig(fields));
    EXPECT_EQ(request.target.find(kSecret), std::string::npos);

    ASSERT_EQ(record.lists.size(), 1u);
    const auto& list = record.lists[0];
    ASSERT_EQ(list.size(), 2u) << "the two invalid elements are skipped";
    // The id is a number in the answer but text in the client, ready to be passed to getProfile().
    EXPECT_EQ(list[0].profile_id, "5");
    EXPECT_EQ(list[0].human_name, Engine::cWString(L"Zo\u00eb"));
    EXPECT_EQ(list[0].score, 120);
    EXPECT_EQ(list[0].created, "c1");
    EXPECT_EQ(list[0].updated, "u1");
    EXPECT_EQ(list[1].profile_id, "9");
    EXPECT_EQ(list[1].score, -3);
    EXPECT_EQ(log.count("invalid json description of saved profile"), 2);
}

TEST_F(ProfileBackupClient, AnswersOfEachRequestTypeReachTheirDelegates)
{
    configure();
    // An empty list still fires; a list that is no array does not.
    exchange([&] { client->listProfiles(); }, LocalHttpServer::Response::ok("[]"),
             [&] { return record.lists.size() == 1; });
    EXPECT_TRUE(record.lists[0].empty());
    exchange([&] { client->listProfiles(); }, LocalHttpServer::Response::ok("{}"),
             [&] { return log.contains("list of saved profiles response is not an array"); });
    // Still 1: the object was logged and did not reach the delegate.
    EXPECT_EQ(record.lists.size(), 1u);

    const auto get = exchange([&] { client->getProfile("5"); },
                              LocalHttpServer::Response::ok(R"({"profile_hash": "h1", "profile_data": "AA=="})"),
                              [&] { return record.profiles.size() == 1; });
    EXPECT_EQ(pathOf(get.target), "/brick_guard/get_profile");
    const auto fields = queryFields(get.target);
    ASSERT_EQ(fields.count("profile_id"), 1u);
    EXPECT_EQ(fields.find("profile_id")->second, "5");
    EXPECT_EQ(fields.find("sig")->second, expectedSig(fields));
    EXPECT_EQ(record.profiles[0], "h1");

    // A get answer without the snapshot, or a save answer with a text id, fires nothing.
    exchange([&] { client->getProfile("5"); }, LocalHttpServer::Response::ok(R"({"profile_hash": "h1"})"),
             [] { return true; });
    // Nothing is expected to fire for these two answers, so done() is simply true and the exchange
    // ends once the request has arrived. The empty snapshot is enough, as only the answer matters
    // here.
    exchange([&] { client->saveProfile(L"n", 1, tgn::cSavedProfile(std::vector<tgn::cSavedProfile::File>())); },
             LocalHttpServer::Response::ok(R"({"profile_id": "17"})"), [] { return true; });
    exchange([&] { client->saveProfile(L"n", 1, tgn::cSavedProfile(std::vector<tgn::cSavedProfile::File>())); },
             LocalHttpServer::Response::ok(R"({"profile_id": 17})"), [&] { return !record.saved.empty(); });
    // Leaves time for late callbacks from the exchanges that did not wait for their answers;
    // without it the size checks could pass too early.
    runFor(50);
    EXPECT_EQ(record.profiles.size(), 1u);
    // Both save answers carry 17, one as text and one as a number, so the single entry shows that
    // just one of them fired.
    EXPECT_EQ(record.saved, std::vector<int>{17});
    EXPECT_TRUE(record.errors.empty());
}

TEST_F(ProfileBackupClient, SaveIsAMultipartPostWithTheSnapshotOutsideTheSignature)
{
    configure();
    const tgn::cSavedProfile snapshot(std::vector<tgn::cSavedProfile::File>{{"profiles/1.xml", {'a', 'b', 'c'}}});
    // The client packs the same snapshot again when saving, so the comparisons below rely on
    // pack() giving equal results for equal files.
    const auto packed = snapshot.pack();
    const auto request = exchange([&] { client->saveProfile(L"Zo\u00eb's map", 4321, snapshot); },
                                  LocalHttpServer::Response::ok(R"({"profile_id": 3})"),
                                  [&] { return !record.saved.empty(); });
    EXPECT_EQ(request.method, "POST");
    // The whole target has no query: all fields travel in the body.
    EXPECT_EQ(request.target, "/brick_guard/save_profile");
    const std::string contentType = request.header("Content-Type");
    // rfind() with position 0 can match only at the start, so this is a "starts with" test. The
    // rest of the boundary is left open.
    EXPECT_EQ(contentType.rfind("multipart/form-data; boundary=BRICK_GUARD_TGN_BOUNDARY_STRING_", 0), 0u)
        << contentType;
    ServicesServer::Fields parts;
    std::map<std::string, std::string> files;
    ASSERT_TRUE(ServicesServer::multipartFields(request.body, ServicesServer::boundaryOf(contentType), parts, files));
    std::map<std::string, std::string> fields(parts.begin(), parts.end());
    // Merges text and file parts so that each can be read by name. insert() keeps an entry that is
    // already there, so a text part would win over a file part of the same name.
    fields.insert(files.begin(), files.end());
    EXPECT_EQ(fields["app_id"], std::string(Platform::getBundleId()));
    // The wide name is sent as UTF-8, where U+00EB takes the two bytes C3 AB.
    EXPECT_EQ(fields["human_name"], "Zo\xc3\xab's map");
    EXPECT_EQ(fields["score"], "4321");
    EXPECT_EQ(fields["profile_hash"], packed.first);
    EXPECT_EQ(fields["profile_data"], std::string(packed.second.begin(), packed.second.end()));
    // Checked in the raw body, because the parsed parts keep names and contents but not these
    // header lines.
    EXPECT_NE(request.body.find("name=\"profile_data\"; filename=\"profile_data\"\r\n"
                                "Content-Type: application/octet-stream"),
              std::string::npos);
    std::multimap<std::string, std::string> signedFields;
    // The snapshot's bytes are left out, while profile_hash, name, score and app_id stay among the
    // signed fields.
    for (const auto& field : fields)
        if (field.first != "profile_data")
            signedFields.emplace(field.first, field.second);
    EXPECT_EQ(fields["sig"], expectedSig(signedFields));
    EXPECT_EQ(record.saved, std::vector<int>{3});
}

TEST_F(ProfileBackupClient, FailuresReachTheErrorDelegateWithCodeAndMessage)
{
    configure();
    struct Case {
        const char* name;
        LocalHttpServer::Response answer;
        int code;
        std::string message;
    };
    // The body decides, not the status: an error object is read alike with 200 and 400. A missing
    // message stays empty, while an answer without a readable error object gives code 0 and
    // "Unknown error", whatever its status.
    const std::vector<Case> cases = {
        {"error object", LocalHttpServer::Response::ok(R"({"errorCode": 1201, "errorMessage": "no such profile"})"),
         1201, "no such profile"},
        {"error object with status 400",
         LocalHttpServer::Response::withStatus(400, "Bad Request", R"({"errorCode": 1005, "errorMessage": "old"})"), 1005,
         "old"},
        {"error without message", LocalHttpServer::Response::ok(R"({"errorCode": 3})"), 3, ""},
        {"empty answer", LocalHttpServer::Response::ok(""), 0, "Unknown error"},
        {"not JSON", LocalHttpServer::Response::ok("<html>"), 0, "Unknown error"},
        {"server error", LocalHttpServer::Response::withStatus(503, "Unavailable"), 0, "Unknown error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both are emptied for each case. A leftover error would end the wait at once, and the
        // last three cases log the same line, so an old one could pass for a new one.
        record.errors.clear();
        log.clear();
        exchange([&] { client->getProfile("5"); }, c.answer, [&] { return !record.errors.empty(); });
        ASSERT_EQ(record.errors.size(), 1u);
        // The log line below prints this type as 1.
        EXPECT_EQ(record.errors[0].type, cProfileBackupClient::kGetProfile);
        EXPECT_EQ(record.errors[0].code, c.code);
        EXPECT_EQ(record.errors[0].message, c.message);
        EXPECT_TRUE(log.contains("cProfileBackupClient error: " + std::to_string(c.code) + " (" + c.message +
                                 "), type: 1"))
            << log.text();
    }
    EXPECT_TRUE(record.profiles.empty());
}

TEST_F(ProfileBackupClient, WithoutASignerRequestsCarryNoSignature)
{
    configure();
    // Removed only after the configuration, which shows that the signer is looked at when a
    // request is sent rather than fixed when the client is set up.
    hub->removeSigner();
    const auto request =
        exchange([&] { client->listProfiles(); }, LocalHttpServer::Response::ok("[]"), [&] { return !record.lists.empty(); });
    EXPECT_EQ(queryFields(request.target).count("sig"), 0u);
}

TEST_F(ProfileBackupClient, RegistryReplacesAndRemovesClientsByName)
{
    hub->registerClient(cProfileBackupClient::kServiceName, nullptr);
    EXPECT_EQ(hub->getClient(cProfileBackupClient::kServiceName), client) << "a null client is ignored";
    hub->registerClient(std::make_unique<cProfileBackupClient>());
    // The new client is created while the hub still holds the old one, so the two can't share an
    // address and the comparison is meaningful.
    EXPECT_NE(hub->getClient(cProfileBackupClient::kServiceName), client);
    hub->unregisterClient(cProfileBackupClient::kServiceName);
    EXPECT_EQ(hub->getClient(cProfileBackupClient::kServiceName), nullptr);
    EXPECT_EQ(hub->clientCount(), 0u);
    // The hub no longer holds the client this pointer was taken from, so it is cleared.
    client = nullptr;
}

namespace {

// The backup client with the login client against the server's memory
// accounts, where a backup needs a live session and is the user's own.
class ProfileBackupAccounts : public NetFixture {
protected:
    // Only the server is prepared here. The hub is made by start(), because the test needs one
    // without a login and then another with it.
    void SetUp() override
    {
        NetFixture::SetUp();
        s_record = &record;
        server.enableMemoryBackup();
        server.enableMemoryAccounts();
    }
    void TearDown() override
    {
        hub.reset();
        s_record = nullptr;
        NetFixture::TearDown();
    }
    // Replaces the hub with a fresh one and returns its backup client. Pointers from an earlier
    // start() are dead afterwards, while the server's accounts and profiles and the record carry
    // over.
    cProfileBackupClient* start(bool withLogin)
    {
        hub.reset();
        hub = std::make_unique<cServiceManager>();
        hub->setSigner(ServicesServer::kTestSecret);
        if (withLogin) {
            auto login = std::make_unique<tgn::cLoginClient>(0, 1);
            // Set before the client is moved into the hub, so the id is in place when the
            // configuration lets the login begin.
            login->setDeviceId("DEV-A");
            hub->registerClient(std::move(login));
        }
        hub->registerClient(std::make_unique<cProfileBackupClient>());
        auto* backup = hub->getClient<cProfileBackupClient>();
        backup->profilesListDelegate() +=
            new tge::delegates::cStaticDelegate<const std::vector<tgn::sSaveInfo>&>(&onList);
        backup->profileDelegate() += new tge::delegates::cStaticDelegate<const rapidjson::Document&>(&onProfile);
        backup->profileSavedDelegate() += new tge::delegates::cStaticDelegate<int>(&onSaved);
        backup->errorDelegate() += new tge::delegates::cStaticDelegate<int, int, std::string>(&onError);
        hub->requestConfig(server.configUrl());
        // Waits for the backup client only. A caller that needs a session has to wait for the
        // login itself.
        EXPECT_TRUE(runUntil([&] { return backup->isInitialized(); })) << log.text();
        return backup;
    }

    ServicesServer server;
    LogCapture log;
    sRecord record;
    std::unique_ptr<cServiceManager> hub;
};

} // namespace

TEST_F(ProfileBackupAccounts, ABackupNeedsASessionAndAUserSeesOnlyTheirOwnSnapshots)
{
    // The two snapshots differ in one letter of their content, so that a hash can tell whose was
    // delivered.
    const auto mine = tgn::cSavedProfile(std::vector<tgn::cSavedProfile::File>{{"profiles/00000001.xml", {'<', 'a', '/', '>'}}}).pack();
    const auto theirs = tgn::cSavedProfile(std::vector<tgn::cSavedProfile::File>{{"profiles/00000001.xml", {'<', 'b', '/', '>'}}}).pack();
    // Seeded before any device has registered, under the id that the first one to do so will get.
    const int seeded = server.seedProfile(ServicesServer::kFirstUserId, "Seeded", 30, mine.first,
                                          std::string(mine.second.begin(), mine.second.end()));
    server.seedProfile(ServicesServer::kFirstUserId + 7, "Someone else", 99, theirs.first,
                       std::string(theirs.second.begin(), theirs.second.end()));

    // Without a login the server asks for one.
    cProfileBackupClient* backup = start(false);
    backup->listProfiles();
    ASSERT_TRUE(runUntil([&] { return !record.errors.empty(); })) << log.text();
    // The refusal arrives as an ordinary error with code 107. It stays in the record, which is why
    // the later check expects two errors.
    EXPECT_EQ(record.errors[0].code, 107);
    EXPECT_TRUE(record.lists.empty());

    // The device registers as the first user and sees the seeded snapshot.
    backup = start(true);
    auto* login = hub->getClient<tgn::cLoginClient>();
    // start() does not wait for the login; a list request sent before the key is there would be
    // refused like the one above.
    ASSERT_TRUE(runUntil([&] { return !login->sessionKey().empty(); })) << log.text();
    EXPECT_EQ(login->userId(), ServicesServer::kFirstUserId);
    EXPECT_EQ(server.userOfDevice("DEV-A"), ServicesServer::kFirstUserId);
    backup->listProfiles();
    ASSERT_TRUE(runUntil([&] { return record.lists.size() == 1; })) << log.text();
    ASSERT_EQ(record.lists[0].size(), 1u);
    // Two profiles are stored, but only the one seeded for this user is listed.
    EXPECT_EQ(record.lists[0][0].profile_id, std::to_string(seeded));
    EXPECT_EQ(record.lists[0][0].score, 30);
    backup->getProfile(record.lists[0][0].profile_id);
    ASSERT_TRUE(runUntil([&] { return record.profiles.size() == 1; })) << log.text();
    EXPECT_EQ(record.profiles[0], mine.first);
    // Another user's snapshot is not there for this one.
    backup->getProfile("2");
    ASSERT_TRUE(runUntil([&] { return record.errors.size() == 2; })) << log.text();
    // The same code that the failure cases above pair with "no such profile": the other user's
    // snapshot is treated as absent, not as forbidden.
    EXPECT_EQ(record.errors[1].code, 1201);

    // An upload is kept as sent, under the user, and listed next.
    const tgn::cSavedProfile upload(std::vector<tgn::cSavedProfile::File>{{"profiles/00000001.xml", {'<', 'c', '/', '>'}}});
    backup->saveProfile(L"Missions: 1, Score: 40", 40, upload);
    ASSERT_TRUE(runUntil([&] { return record.saved.size() == 1; })) << log.text();
    const auto stored = server.storedProfiles();
    // Two seeded profiles and the upload, which is added at the end and so has index 2.
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[2].userId, ServicesServer::kFirstUserId);
    EXPECT_EQ(stored[2].humanName, "Missions: 1, Score: 40");
    EXPECT_EQ(stored[2].score, 40);
    const auto packed = upload.pack();
    EXPECT_EQ(stored[2].hash, packed.first);
    EXPECT_EQ(stored[2].data, std::string(packed.second.begin(), packed.second.end()));
    backup->listProfiles();
    ASSERT_TRUE(runUntil([&] { return record.lists.size() == 2; })) << log.text();
    // The user's seeded snapshot and the upload. The store holds three, but the third belongs to
    // someone else.
    EXPECT_EQ(record.lists[1].size(), 2u);
    // Every backup request after the registration carried its session.
    bool registered = false;
    // The requests are walked in order of arrival. Those of the first hub, sent without a session,
    // come before the registration and are passed over; after it, "_profile" picks out the list,
    // get and save requests alike.
    for (const auto& request : server.requests()) {
        registered = registered || request.path == "/bg/register/simple";
        if (registered && request.path.find("_profile") != std::string::npos) {
            EXPECT_EQ(request.sessionUser, ServicesServer::kFirstUserId) << request.path;
        }
    }
    // Without this the loop would pass unnoticed if no registration was found, as it would then
    // have checked nothing.
    EXPECT_TRUE(registered);
}
