// The program buying and crediting: the capped world bought on the map, a
// purchase left unfinished by an earlier run credited once and only once,
// and the daily pack once a day, not again after the clock is set back.

#include "src/ProgramRun.h"

#include "online/cStoreStandIn.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

using namespace program_test;

namespace {

class PurchaseProgram : public ProgramTest {
protected:
    // A copy of the built bundle: edition "Type" 0 in its lite list (world
    // 700 capped at two missions) and the network up.
    static BundleCopy editionZeroBundle()
    {
        return BundleCopy({
            BundleCopy::replace(R"(<key>Type</key>\s*<integer>-1</integer>)",
                                "<key>Type</key><integer>0</integer><key>NetworkStandIn</key><true/>"),
            BundleCopy::replace(R"(<key>IsLite</key>\s*<false/>)", "<key>IsLite</key><true/>"),
        });
    }
    std::string runScript(const std::string& script, const std::string& logName,
                          const std::vector<std::string>& extra)
    {
        auto args = scriptedRunArgs(script);
        args.insert(args.end(), extra.begin(), extra.end());
        Program run(args, m_folders.root() + "/" + logName);
        EXPECT_TRUE(run.started());
        EXPECT_EQ(run.wait(std::chrono::seconds(120)), 0) << run.log();
        return run.log();
    }
    // A run of some frames without input.
    std::string runFrames(int frames, const std::string& logName, const std::vector<std::string>& extra)
    {
        auto args = baseArgs();
        args.insert(args.end(), {"--headless", "--device", "ipad", "--fixed-dt", "0.0166667", "--seed", "1",
                                 "--frames", std::to_string(frames)});
        args.insert(args.end(), extra.begin(), extra.end());
        Program run(args, m_folders.root() + "/" + logName);
        EXPECT_TRUE(run.started());
        EXPECT_EQ(run.wait(std::chrono::seconds(120)), 0) << run.log();
        return run.log();
    }
    // A file the program wrote into its common folder, unscrambled.
    std::string commonFile(const std::string& name) const
    {
        const ProfileFolders folders(m_folders.documents());
        Engine::cFileManager files("", "pack");
        std::unique_ptr<Engine::iFile> file(files.open(Engine::cString(name)));
        if (!file)
            return std::string();
        std::string text(file->getSize(), '\0');
        if (!text.empty() && file->read(&text[0], text.size()) != text.size())
            return std::string();
        return text;
    }
    std::string journal() const { return commonFile("profiles/00000001_alloc_full_chunk.dt"); }
    static int entries(const std::string& text)
    {
        int count = 0;
        for (size_t at = text.find("\"purchase_id\""); at != std::string::npos; at = text.find("\"purchase_id\"", at + 1))
            ++count;
        return count;
    }
    Engine::cStoreStandIn::sJournal storeJournal() const
    {
        Engine::cStoreStandIn::sJournal parsed;
        Engine::cString reason;
        EXPECT_TRUE(Engine::cStoreStandIn::parseJournal(
            readWholeFile(m_folders.documents() + "/" + Engine::cStoreStandIn::kJournalName), parsed, reason))
            << reason;
        return parsed;
    }
    // The store's journal with one purchase of "Package3" the app never finished.
    void unfinishedPackage3() const
    {
        Engine::cStoreStandIn::sJournal store;
        Engine::sStoreTransaction transaction;
        transaction.id = "1000000000000007";
        transaction.state = Engine::sStoreTransaction::Purchased;
        transaction.productId = "com.brickguard.game.stars250";
        store.nextId = 1000000000000008ull;
        store.unfinished.push_back(transaction);
        writeWholeFile(m_folders.documents() + "/" + Engine::cStoreStandIn::kJournalName,
                       Engine::cStoreStandIn::formatJournal(store));
    }
};

} // namespace

TEST_F(PurchaseProgram, TheCappedWorldIsBoughtOnTheMapShowsTheResultAndIsPlayed)
{
    const BundleCopy bundle = editionZeroBundle();
    writeProfileAfterFirstRun({{"last_selected_page", 1},
                               {"world_700_missions_count", 2},
                               {"world_700_mission_0_state", 4},
                               {"world_700_mission_1_state", 2}});
    const std::string log =
        runScript("buy_world.script", "buy.log", {"--bundle", bundle.path(), "--wall-clock", "2014-03-07T09:05:12"});
    EXPECT_TRUE(inOrder(log, {"buy_world_missions.png", "[InAppPurchase] buy feature 'com.brickguard.game.world2'",
                              "(II) purchase of World2 credited", "buy_world_result.png", "buy_world_bought.png", "Precaching resources for mode: 3",
                              "buy_world_level.png"}))
        << log;
    EXPECT_EQ(log.find("(EE)"), std::string::npos) << log;

    std::vector<uint8_t> missions, result, bought;
    readShot("buy_world_missions.png", missions);
    readShot("buy_world_result.png", result);
    readShot("buy_world_bought.png", bought);
    ASSERT_FALSE(HasFatalFailure());
    // The result panel (560 x 220, centred) with the store badge's blue bag
    // at its top; gone after "OK".
    const int panel = pixelAt(result, 1024, 232 + 20, 274 + 200);
    EXPECT_GT(countNear(result, 1024, 232 + 248, 274 + 36, 232 + 312, 274 + 76, 0x3476c4, 60), 200);
    EXPECT_GT(countNear(result, 1024, 232 + 10, 274 + 150, 232 + 200, 274 + 210, panel, 8), 5000);
    EXPECT_LT(countNear(bought, 1024, 232 + 248, 274 + 36, 232 + 312, 274 + 76, 0x3476c4, 60), 50);
    EXPECT_LT(countNear(missions, 1024, 232 + 248, 274 + 36, 232 + 312, 274 + 76, 0x3476c4, 60), 50);

    const auto stored = storedProfile(m_folders.documents());
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored.at("world_700_missions_count"), "-1");
    EXPECT_EQ(stored.at("purchase_count"), "1");
    EXPECT_EQ(stored.at("money_group"), "1");
    // The wall clock runs on from its start with the frames.
    const std::string text = journal();
    EXPECT_TRUE(std::regex_match(
        text, std::regex(R"(\{"version":1,"purchases":\[\{"purchase_id":"World2","price":"1.99","data":"2014:3:7:9:5:[0-9]+"\}\]\})")))
        << text;
    EXPECT_TRUE(storeJournal().unfinished.empty());
}

TEST_F(PurchaseProgram, APurchaseLeftUnfinishedIsCreditedOnceEvenWhenTheServiceForgotIt)
{
    writeProfileAfterFirstRun({});
    const int starsBefore = std::stoi(storedProfile(m_folders.documents()).at("shop_money"));
    unfinishedPackage3();
    const std::string first = runFrames(120, "first.log", {"--wall-clock", "2014-03-07T09:05:12"});
    EXPECT_NE(first.find("(II) purchase of Package3 credited"), std::string::npos) << first;
    auto stored = storedProfile(m_folders.documents());
    // The price list's 250, raised by a running sale.
    const int credited = std::stoi(stored.at("shop_money")) - starsBefore;
    EXPECT_GE(credited, 250);
    EXPECT_EQ(stored.at("purchase_count"), "1");
    const std::string journalAfter = journal();
    EXPECT_EQ(entries(journalAfter), 1) << journalAfter;
    EXPECT_TRUE(storeJournal().unfinished.empty());

    // A quit after the game's save, before the service wrote down the id.
    unfinishedPackage3();
    fs::remove(m_folders.documents() + "/iap_finished.txt");
    const std::string second = runFrames(120, "second.log", {"--wall-clock", "2014-03-07T10:00:00"});
    EXPECT_NE(second.find("transaction 1000000000000007 was credited before"), std::string::npos) << second;
    EXPECT_EQ(second.find("(II) purchase of Package3 credited"), std::string::npos) << second;
    stored = storedProfile(m_folders.documents());
    EXPECT_EQ(std::stoi(stored.at("shop_money")), starsBefore + credited);
    EXPECT_EQ(stored.at("purchase_count"), "1");
    EXPECT_EQ(journal(), journalAfter);
    EXPECT_TRUE(storeJournal().unfinished.empty()) << "finished this time";
}

TEST_F(PurchaseProgram, TheDailyPackComesOnceADayAndNotAfterTheClockIsSetBack)
{
    struct Run {
        const char* clock;
        int stars;   // added by the run
        const char* day;
    };
    // The fresh profile's first pack is the second (10 stars), then the third (5).
    const Run runs[] = {
        {"2014-03-07T09:00:00", 10, "1"},
        {"2014-03-07T10:00:00", 0, "1"},
        {"2014-03-08T09:30:00", 5, "2"},
        {"2014-03-07T09:30:00", 0, "2"},
    };
    int stars = 0;
    for (const Run& run : runs) {
        SCOPED_TRACE(run.clock);
        const std::string log = runScript("daily_reward.script", "daily.log", {"--wall-clock", run.clock});
        EXPECT_EQ(log.find("(EE)"), std::string::npos) << log;
        const auto stored = storedProfile(m_folders.documents());
        ASSERT_FALSE(stored.empty());
        stars += run.stars;
        EXPECT_EQ(std::stoi(stored.at("shop_money")), stars);
        EXPECT_EQ(stored.at("daily_last_day_pack_number"), run.day);
    }
    const std::string report = readWholeFile(m_folders.documents() + "/report.log");
    int collected = 0;
    // One line per report delegate: counted in one of them.
    const std::string event = R"("delegate":"flurryrd","call":"logEventWithParameters","event":"daily_pack_collect")";
    for (size_t at = report.find(event); at != std::string::npos; at = report.find(event, at + 1))
        ++collected;
    EXPECT_EQ(collected, 2) << report;
}
