// The party-tournament and server-time clients against the services server
// on 127.0.0.1: the four requests, the answers read member by member (an
// empty current tournament, a negative time to live, "is_processed" of any
// value, social accounts), and an error code 2001 that logs in no one.

#include "tgn/cLoginClient.h"
#include "tgn/cPartyTournamentClient.h"
#include "tgn/cServerTime.h"
#include "tgn/cServiceManager.h"

#include "Platform.h"
#include "file/cFileManager.h"
#include "logic/cSettings.h"
#include "support/LogCapture.h"
#include "support/ManualWallClock.h"
#include "support/ServicesServer.h"
#include "support/TempFolders.h"
#include "../../net/NetFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using tgn::cLoginClient;
using tgn::cPartyTournamentClient;
using tgn::cServiceManager;
using Tournament = tgn::cPartyTournamentClient::sTournament;

namespace {

// The record the static callbacks write to. Each of the five callbacks below adds to exactly one
// member, so total() grows by one per callback and a test can wait for "something arrived" without
// saying what it expects.
struct sSeen {
    struct sInfo {
        Tournament current;
        std::vector<Tournament> rewards;
        int skip = -1;
        int processed = -1;
    };
    std::vector<sInfo> infos;
    std::vector<cPartyTournamentClient::sFullTournamentInfo> full;
    std::vector<std::pair<bool, int>> scores;
    int rewardsTaken = 0;
    std::vector<std::pair<int, int>> errors;   // type, code
    size_t total() const { return infos.size() + full.size() + scores.size() + rewardsTaken + errors.size(); }
};
// The static delegates call plain functions, which carry no state of their own, so the callbacks
// reach the running test's record through this pointer. It is set before the delegates are
// attached and cleared after the hub is gone; a callback outside that span would dereference null.
sSeen* s_seen = nullptr;

void onInfo(const Tournament& current, const std::vector<Tournament>& rewards, const int skip, const int processed)
{
    s_seen->infos.push_back({current, rewards, skip, processed});
}
void onFull(const cPartyTournamentClient::sFullTournamentInfo& info) { s_seen->full.push_back(info); }
void onScore(const bool updated, const int score) { s_seen->scores.emplace_back(updated, score); }
void onReward() { ++s_seen->rewardsTaken; }
// The message text is dropped here; the error test checks it through the log instead.
void onError(int type, int code, std::string) { s_seen->errors.emplace_back(type, code); }

// The scripted answers and the expected request paths both go through this helper, so they share
// the slug prefix.
std::string path(const char* name)
{
    return std::string(ServicesServer::kSlug) + name;
}

class PartyTournamentClient : public NetFixture {
protected:
    void SetUp() override
    {
        NetFixture::SetUp();
        s_seen = &seen;
        files = std::make_unique<Engine::cFileManager>("", "pack");
        settings = std::make_unique<Engine::cSettings>("sys/settings.xml");
        // The login answer has to be in place before requestConfig below: no test starts a login
        // itself, yet the wait at the end of SetUp needs it finished. Its key "S-9" is the "sid"
        // that the requests are later expected to carry.
        server.answer(path("/login/simple"), LocalHttpServer::Response::ok(R"({"session_key":"S-9"})"));
        hub = std::make_unique<cServiceManager>();
        hub->setSigner(ServicesServer::kTestSecret);
        hub->registerClient(std::make_unique<cLoginClient>(31, 1));
        auto client = std::make_unique<cPartyTournamentClient>();
        // The delegates are attached while the client is still held here. The move into the hub
        // empties this pointer, which is why the client is looked up again afterwards.
        client->tournamentInfoDelegate() +=
            new tge::delegates::cStaticDelegate<const Tournament&, const std::vector<Tournament>&, const int,
                                                const int>(&onInfo);
        client->fullTournamentInfoDelegate() +=
            new tge::delegates::cStaticDelegate<const cPartyTournamentClient::sFullTournamentInfo&>(&onFull);
        client->scoreUpdatedDelegate() += new tge::delegates::cStaticDelegate<const bool, const int>(&onScore);
        client->rewardTakenDelegate() += new tge::delegates::cStaticDelegate<>(&onReward);
        client->errorDelegate() += new tge::delegates::cStaticDelegate<int, int, std::string>(&onError);
        hub->registerClient(std::move(client));
        hub->registerClient(std::make_unique<tgn::cServerTime>());
        hub->requestConfig(server.configUrl());
        // Both halves matter: a configuration alone would let a test send before the login has
        // answered, and its requests would then lack the "sid" they are compared with. A fatal
        // failure here makes gtest skip the test body, but TearDown still runs.
        ASSERT_TRUE(runUntil([&] {
            return hub->hasConfiguration() && !hub->getClient<cLoginClient>()->isConnecting();
        })) << log.text();
        // Borrowed from the hub, which owns the client, so it is valid only until hub.reset() in
        // TearDown.
        party = hub->getClient<cPartyTournamentClient>();
        ASSERT_TRUE(party->isInitialized());
    }
    void TearDown() override
    {
        // The hub goes first and s_seen is cleared after it, so a callback made while the clients
        // are being destroyed still finds the record. Settings and files follow in the reverse
        // order of their creation.
        hub.reset();
        settings.reset();
        files.reset();
        s_seen = nullptr;
        NetFixture::TearDown();
    }

    size_t loginCount() const
    {
        size_t n = 0;
        // The comparison yields a bool, which adds 1 for a login request and 0 for another one.
        for (const auto& r : server.requests())
            n += r.path == path("/login/simple");
        return n;
    }
    ServicesServer::Request exchange(const char* name, const std::string& answer, const std::function<void()>& send)
    {
        server.answer(path(name), LocalHttpServer::Response::ok(answer));
        // The count is taken before the send, so that a callback made at once, inside send(), also
        // ends the wait. An answer that triggers no callback would run into the wait's limit, so
        // such cases can't use this helper.
        const size_t before = seen.total();
        send();
        // An EXPECT, because gtest's ASSERT macros need a function that returns void. The returned
        // request is simply the latest one the server saw, which is the right one as long as
        // requests are sent one at a time.
        EXPECT_TRUE(runUntil([&] { return seen.total() > before; })) << name << "\n" << log.text();
        return server.requests().back();
    }

    // Members are destroyed in reverse order, so the folders, server, log, record and clock
    // declared above the hub would outlive it even without the explicit resets.
    TempFolders folders;
    ServicesServer server;
    LogCapture log;
    sSeen seen;
    ManualWallClock clock;
    std::unique_ptr<Engine::cFileManager> files;
    std::unique_ptr<Engine::cSettings> settings;
    std::unique_ptr<cServiceManager> hub;
    cPartyTournamentClient* party = nullptr;
};

// Takes out the signature, whose value depends on the other fields, so that the rest can be
// compared literally; the signature has its own check. Being a multimap, the result also shows a
// field that was sent twice.
std::multimap<std::string, std::string> ownFields(const ServicesServer::Request& request)
{
    std::multimap<std::string, std::string> fields = request.fields;
    fields.erase("sig");
    return fields;
}

} // namespace

TEST_F(PartyTournamentClient, RequestsAndTheirAnswers)
{
    // The clock's value is scaled down by a million to the unit of receiptTime. The equality
    // checks below rely on the clock standing still until the answer has been handled.
    const int64_t now = clock.now() / 1000000;
    // Tournament info: the first current entry, a negative time to live as 0.
    ServicesServer::Request sent = exchange(
        "/get_tournament_info",
        R"({"skip_counter":3,"is_processed":false,"current_tournament_info":[{"rank":4,"type":"weekly",)"
        R"("current_tournament_id":"T-1","party_id":12,"ttl":-30,"mission_id":7},{"rank":99}],)"
        R"("reward_info":[{"rank":1,"type":"daily","tournament_id":"T-0","party_id":11,"ttl":50},{"rank":"2"}]})",
        [&] { party->getTournamentInfo(); });
    EXPECT_EQ(sent.http.method, "GET");
    EXPECT_TRUE(sent.signatureValid);
    EXPECT_EQ(ownFields(sent), (std::multimap<std::string, std::string>{{"sid", "S-9"}}));
    ASSERT_EQ(seen.infos.size(), 1u);
    const sSeen::sInfo& info = seen.infos[0];
    EXPECT_EQ(info.skip, 3);
    EXPECT_EQ(info.processed, 1) << "any \"is_processed\" counts";
    EXPECT_EQ(info.current.rank, 4);
    EXPECT_EQ(std::string(info.current.type), "weekly");
    EXPECT_EQ(std::string(info.current.tournamentId), "T-1");
    EXPECT_EQ(info.current.partyId, 12);
    EXPECT_EQ(info.current.timeToLive, 0);
    EXPECT_EQ(info.current.missionId, 7);
    EXPECT_EQ(info.current.receiptTime, now);
    // With the -30 taken as 0, the finish equals the receipt time instead of lying 30 before it.
    EXPECT_EQ(info.current.finishTime, now);
    // The second reward has no usable member at all and still takes its place in the list: entries
    // are not filtered.
    ASSERT_EQ(info.rewards.size(), 2u);
    EXPECT_EQ(std::string(info.rewards[0].tournamentId), "T-0");
    EXPECT_EQ(info.rewards[0].partyId, 11);
    EXPECT_EQ(info.rewards[0].timeToLive, 0) << "a reward's other fields stay 0";
    EXPECT_EQ(info.rewards[1].rank, 0) << "an integer member given as text counts as absent";

    // An empty current list and no "is_processed": all zero.
    exchange("/get_tournament_info", R"({"current_tournament_info":[],"ttl":5})", [&] { party->getTournamentInfo(); });
    // An empty current list is still delivered, as a second callback.
    ASSERT_EQ(seen.infos.size(), 2u);
    EXPECT_EQ(seen.infos[1].processed, 0);
    EXPECT_EQ(seen.infos[1].skip, 0);
    EXPECT_EQ(seen.infos[1].current.rank, 0);
    EXPECT_TRUE(seen.infos[1].current.tournamentId.empty());
    EXPECT_TRUE(seen.infos[1].current.type.empty());
    // The times stay 0 although the clock reads something else: without a current tournament there
    // is no receipt to stamp.
    EXPECT_EQ(seen.infos[1].current.receiptTime, 0);
    EXPECT_EQ(seen.infos[1].current.finishTime, 0);
    EXPECT_TRUE(seen.infos[1].rewards.empty());

    // The full rating, with the social accounts that hold text.
    sent = exchange("/get_full_tournament_info",
                    R"({"tournament_info":[{"score":500,"user_id":31,"rank":1,)"
                    R"("social_accounts":{"1":"fb-31","3":7,"5":"tw-31","6":"other"}},{"score":"5"}]})",
                    [&] { party->getFullTournamentInfo("T-1", 12); });
    EXPECT_EQ(sent.http.method, "GET");
    EXPECT_EQ(ownFields(sent), (std::multimap<std::string, std::string>{
                                   {"party_id", "12"}, {"sid", "S-9"}, {"tournament_id", "T-1"}}));
    ASSERT_EQ(seen.full.size(), 1u);
    ASSERT_EQ(seen.full[0].ratings.size(), 2u);
    EXPECT_EQ(seen.full[0].ratings[0].userId, 31);
    EXPECT_EQ(seen.full[0].ratings[0].score, 500);
    // Account 3 is dropped because its value is a number. Account 6 does hold text and is dropped
    // as well, so the key counts too, not only the kind of value.
    EXPECT_EQ(seen.full[0].ratings[0].socialAccounts,
              (std::map<int, Engine::cString>{{1, "fb-31"}, {5, "tw-31"}}));
    // The score "5" is text and reads as 0, but the entry itself stays in the list.
    EXPECT_EQ(seen.full[0].ratings[1].score, 0);
    EXPECT_TRUE(seen.full[0].text.empty());

    sent = exchange("/update_score", R"({"is_updated":true,"score":640})", [&] { party->updateScore("T-1", 12, 640); });
    EXPECT_EQ(sent.http.method, "POST");
    EXPECT_EQ(ownFields(sent), (std::multimap<std::string, std::string>{
                                   {"party_id", "12"}, {"score", "640"}, {"sid", "S-9"}, {"tournament_id", "T-1"}}));
    // The number 1 is not taken for true, and the missing score reads as 0, so this answer is
    // delivered as {false, 0}.
    exchange("/update_score", R"({"is_updated":1})", [&] { party->updateScore("T-1", 12, 1); });
    EXPECT_EQ(seen.scores, (std::vector<std::pair<bool, int>>{{true, 640}, {false, 0}}));

    // The answer has no member the client could know, and the reward still counts as taken.
    sent = exchange("/take_reward", R"({"anything":[1,2]})", [&] { party->takeReward("T-0", 11); });
    EXPECT_EQ(sent.http.method, "POST");
    EXPECT_EQ(seen.rewardsTaken, 1);

    // Without "tournament_info" nothing is delivered.
    const size_t before = seen.total();
    const size_t requests = server.requestCount();
    // Here the member is present but is an object, not an array. Since no callback is expected,
    // exchange() would wait in vain; the test waits for the request to arrive, then runs on for a
    // while so that a wrong delivery could show. total() includes errors, so none may be reported
    // either.
    server.answer(path("/get_full_tournament_info"), LocalHttpServer::Response::ok(R"({"tournament_info":{}})"));
    party->getFullTournamentInfo("T-1", 12);
    ASSERT_TRUE(runUntil([&] { return server.requestCount() == requests + 1; }));
    runFor(100);
    EXPECT_EQ(seen.total(), before);
    EXPECT_TRUE(server.everySignatureValid());
}

TEST_F(PartyTournamentClient, ErrorsGoToTheErrorDelegateAnd2001IsNotSpecial)
{
    // Compared with the count at the end, so the logins made during SetUp don't matter.
    const size_t logins = loginCount();
    exchange("/take_reward", R"({"errorCode":2001,"errorMessage":"session"})", [&] { party->takeReward("T", 1); });
    exchange("/get_tournament_info", "[1,", [&] { party->getTournamentInfo(); });
    // The first number is the request type: 4 for the reward, 1 for the tournament info. The
    // cut-off JSON has no code to read and is reported as 0.
    EXPECT_EQ(seen.errors, (std::vector<std::pair<int, int>>{{4, 2001}, {1, 0}}));
    EXPECT_EQ(seen.rewardsTaken, 0);
    EXPECT_TRUE(log.contains("TournamentClient error 2001 (session), type: 4"));
    // Gives a login set off by the 2001 time to reach the server before the count is compared.
    runFor(100);
    EXPECT_EQ(loginCount(), logins);
}

TEST_F(PartyTournamentClient, TheServerTimeClientOnlyBuildsItsUrl)
{
    auto* time = hub->getClient<tgn::cServerTime>();
    ASSERT_NE(time, nullptr);
    EXPECT_TRUE(time->isInitialized());
    EXPECT_EQ(time->serverTimeUrl(), server.url(path("/get_server_time")));
    EXPECT_EQ(party->url(cPartyTournamentClient::kSettings), server.url(path("/get_tournament_settings")));
    EXPECT_EQ(party->url(cPartyTournamentClient::kTakeReward), server.url(path("/take_reward")));
    // The client stays registered in the hub; only its initialized state is dropped.
    time->deinit();
    EXPECT_FALSE(time->isInitialized());
}

TEST_F(PartyTournamentClient, ARoundTripThroughTheLoopbackTournament)
{
    server.enableMemoryTournament();
    // Requests run side by side: each waits for the one before it.
    const auto step = [&](const std::function<void()>& send) {
        const size_t before = seen.total();
        send();
        // ASSERT leaves only this lambda, so after a failed step the test carries on with the next
        // one; the size checks further down stop it before a missing element is read.
        ASSERT_TRUE(runUntil([&] { return seen.total() > before; })) << log.text();
    };
    step([&] { party->getTournamentInfo(); });
    ASSERT_EQ(seen.infos.size(), 1u);
    const Tournament current = seen.infos[0].current;
    EXPECT_EQ(std::string(current.tournamentId), "party-1");
    EXPECT_GT(current.finishTime, current.receiptTime);
    step([&] { party->updateScore(current.tournamentId, current.partyId, 300); });
    // The lower score must not replace the better one: after 300, sending 200 is answered with
    // {false, 300}, and the rating list still holds one entry with 300.
    step([&] { party->updateScore(current.tournamentId, current.partyId, 200); });
    step([&] { party->getFullTournamentInfo(current.tournamentId, current.partyId); });
    step([&] { party->takeReward(current.tournamentId, current.partyId); });
    EXPECT_EQ(seen.rewardsTaken, 1);
    EXPECT_EQ(seen.scores, (std::vector<std::pair<bool, int>>{{true, 300}, {false, 300}}));
    ASSERT_EQ(seen.full.size(), 1u);
    ASSERT_EQ(seen.full[0].ratings.size(), 1u);
    EXPECT_EQ(seen.full[0].ratings[0].score, 300);
    EXPECT_TRUE(seen.errors.empty());
}
