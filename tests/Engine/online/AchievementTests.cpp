// The achievements hub: the profile delegate, the Game Center mirror over the
// stand-in and its file in the documents folder.

#include "GameCenterFixture.h"

#include "cXML.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;
using namespace Engine;

namespace {

// Records what reaches it into a shared list, as "<name>:<id>=<value>".
class cRecordingDelegate : public cAchievementsDelegate {
public:
    cRecordingDelegate(std::string name, std::vector<std::string>& out)
        : m_name(std::move(name))
        , m_out(out)
    {
    }
    void setProgress(const cString& id, uint32_t value) override
    {
        // Setting "veteran" to 7 on a delegate named "first" gives "first:veteran=7".
        m_out.push_back(m_name + ":" + id + "=" + std::to_string(value));
    }
    int getProgress(const cString&) override { return 0; }
    void showAchievements() override { m_out.push_back(m_name + ":show"); }
    void hideAchievements() override { m_out.push_back(m_name + ":hide"); }

private:
    std::string m_name;
    // Held by reference and shared between delegates, so that one list shows the order of calls
    // across all of them. The vector must outlive each delegate that writes to it.
    std::vector<std::string>& m_out;
};

using AchievementTest = GameCenterTest;

TEST_F(AchievementTest, TheProfileDelegateKeepsProgressInTheProfile)
{
    // Without a profile nothing is kept and nothing is known.
    g_achievements_system->setProgress("veteran", 30);
    EXPECT_TRUE(progress().empty());
    // The answer for unknown progress is -1, which keeps it apart from a stored 0.
    EXPECT_EQ(g_achievements_system->getProgress("veteran"), -1);

    startProfile();
    EXPECT_EQ(g_achievements_system->getProgress("veteran"), -1);
    g_achievements_system->setProgress("veteran", 150);
    // The profile takes 150 as it is. The cap at 100 belongs to the Game Center side, as the sync
    // test below shows.
    EXPECT_EQ(progress()["veteran"], 150u);
    EXPECT_EQ(g_achievements_system->getProgress("veteran"), 150);

    // Kept through a save and a new start.
    profile.reset();
    // The test calls no save itself, so the 150 read here must have been written by the time the
    // old profile was gone.
    startProfile();
    EXPECT_EQ(g_achievements_system->getProgress("veteran"), 150);

    // Removing hands the pointer back without deleting the delegate, so it can be registered
    // again. While it is out, getProgress() has no source and answers -1. The value itself stays
    // in the profile and is found again afterwards.
    cAchievementsDelegate* own = g_achievements_system->removeDelegate(cAchievementsSystem::kProfileDelegateName);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(g_achievements_system->getProgress("veteran"), -1);
    g_achievements_system->addDelegate(cAchievementsSystem::kProfileDelegateName, own);
    EXPECT_EQ(g_achievements_system->getProgress("veteran"), 150);
}

TEST_F(AchievementTest, SyncMirrorsTheProfileToGameCenterWithZeroesAndACap)
{
    startProfile();
    // These go straight into the profile's map, past setProgress(), so no delegate has heard of
    // them before sync(). "first_blood" is left out on purpose to show what sync() does with a
    // missing entry.
    progress()["veteran"] = 150;
    progress()["secret"] = 5;
    for (const char* id : {"first_blood", "veteran", "secret"})
        g_achievements_system->addAchievementId(id);

    createController();
    // The authentication result arrives through the main-thread queue.
    EXPECT_FALSE(controller->isAuthenticated());
    EXPECT_EQ(controller->playerAlias(), "");
    EXPECT_TRUE(achievements().empty());
    drain();
    ASSERT_TRUE(controller->isAuthenticated());
    EXPECT_EQ(controller->playerAlias(), "Ace");
    EXPECT_TRUE(log.contains("initGameCenter, init ok!"));

    g_achievements_system->sync();
    // at() throws on a missing key, so this also proves that sync() created the entry. The []
    // operator would insert a 0 itself and hide a failure.
    EXPECT_EQ(progress().at("first_blood"), 0u);   // stored as 0 in the profile...
    ASSERT_EQ(achievements().count("gc.first_blood"), 1u);
    EXPECT_EQ(achievements().at("gc.first_blood"), 0.0);   // ...and pushed as 0
    EXPECT_EQ(achievements().at("gc.veteran"), 100.0);     // 150 capped
    EXPECT_EQ(progress().at("veteran"), 150u);             // the profile keeps 150
    EXPECT_EQ(achievements().size(), 2u);                  // "secret" has no mapping

    g_achievements_system->setProgress("first_blood", 40);
    EXPECT_EQ(progress().at("first_blood"), 40u);
    EXPECT_EQ(achievements().at("gc.first_blood"), 40.0);
    // An id without a Game Center mapping is refused even for an authenticated player.
    EXPECT_FALSE(controller->reportAchievement("secret", 5));
}

TEST_F(AchievementTest, ProgressBeforeAuthenticationReachesOnlyTheProfile)
{
    startProfile();
    g_achievements_system->addAchievementId("veteran");
    createController();
    // The controller exists, but its authentication result is still waiting in the queue, so only
    // the profile takes this value.
    g_achievements_system->setProgress("veteran", 60);
    EXPECT_FALSE(controller->reportAchievement("veteran", 60));
    drain();
    EXPECT_EQ(progress().at("veteran"), 60u);
    EXPECT_TRUE(achievements().empty());   // nothing was queued for Game Center

    // sync() pushes the current profile values, which is how progress made before the sign-in
    // reaches Game Center after all.
    g_achievements_system->sync();
    EXPECT_EQ(achievements().at("gc.veteran"), 60.0);
}

TEST_F(AchievementTest, TheStandInsFileSurvivesARestart)
{
    startProfile();
    signIn();
    // The order matters: 30 comes after 80 and must not lower the mirrored value.
    g_achievements_system->setProgress("veteran", 80);
    g_achievements_system->setProgress("veteran", 30);   // Game Center keeps the highest
    g_achievements_system->setProgress("first_blood", 100);
    drain();
    EXPECT_EQ(achievements().at("gc.veteran"), 80.0);

    controller.reset();
    // Once the controller is gone, only the finished file may remain, with no temporary beside it.
    EXPECT_FALSE(fs::exists(filePath() + ".tmp"));
    createController();   // read at once, before any authentication
    EXPECT_EQ(achievements().at("gc.veteran"), 80.0);
    EXPECT_EQ(achievements().at("gc.first_blood"), 100.0);
}

TEST_F(AchievementTest, DamagedGameCenterFilesAreLoggedAndIgnored)
{
    // Each text breaks a rule of the format: no header, another version, a percentage outside 0 to
    // 100, one that is not a number or overflows a double, a repeated id, a slash in an id, a
    // negative score, a score one above INT64_MAX, a missing value, a doubled space, an unknown
    // record kind, and a control character after the value.
    const char* const damaged[] = {
        "",
        "gamecenter 2\n",
        "gamecenter 1\nachievement gc.veteran 101\n",
        "gamecenter 1\nachievement gc.veteran -1\n",
        "gamecenter 1\nachievement gc.veteran nan\n",
        "gamecenter 1\nachievement gc.veteran 1e999\n",
        "gamecenter 1\nachievement gc.veteran 10\nachievement gc.veteran 20\n",
        "gamecenter 1\nachievement gc/veteran 10\n",
        "gamecenter 1\nscore gc.world1 -5\n",
        "gamecenter 1\nscore gc.world1 9223372036854775808\n",
        "gamecenter 1\nscore gc.world1\n",
        "gamecenter 1\nscore  gc.world1 5\n",
        "gamecenter 1\nbadge gc.world1 5\n",
        "gamecenter 1\nscore gc.world1 5\x01\n",
    };
    for (const char* text : damaged) {
        SCOPED_TRACE(text);
        // The old controller has to go before the file is written, so that it cannot write over
        // the new text. The ".damaged" copy and the log are cleared too, or traces of the previous
        // round could satisfy the checks of this one.
        controller.reset();
        fs::remove(filePath() + ".damaged");
        writeWholeFile(filePath(), text);
        log.clear();
        signIn();
        EXPECT_TRUE(log.contains("(EE) Game Center stand-in:")) << log.text();
        EXPECT_TRUE(achievements().empty());
        EXPECT_TRUE(scores().empty());
        // The rejected text is kept unchanged under the ".damaged" name, so nothing is lost when a
        // new file is written.
        EXPECT_EQ(readWholeFile(filePath() + ".damaged"), text);
        EXPECT_TRUE(controller->reportAchievement("veteran", 10));   // works on
        EXPECT_EQ(achievements().at("gc.veteran"), 10.0);
    }

    // The largest values it writes read back.
    controller.reset();
    // The score is INT64_MAX, one less than the value refused above. 99.5 has an exact binary
    // form, so comparing for equality is sound.
    writeWholeFile(filePath(), "gamecenter 1\nachievement gc.veteran 99.5\nscore gc.world1 9223372036854775807\n");
    createController();
    EXPECT_EQ(achievements().at("gc.veteran"), 99.5);
    EXPECT_EQ(scores().at("gc.world1"), INT64_MAX);
}

TEST_F(AchievementTest, ARefusedAuthenticationIsLoggedAndReportsAnswerFalse)
{
    std::string config = kGameCenterConfig;
    const std::string alias = "<key>PlayerAlias</key><string>Ace</string>";
    // The alias entry is swapped for one that refuses authentication. If the alias text were not
    // found, find() would give npos and replace() would throw, so the test cannot run on with an
    // unchanged configuration.
    config.replace(config.find(alias), alias.size(), "<key>Authenticate</key><false/>");
    folders.writeBundlePlist("config", config);
    startProfile();
    createController();
    drain();
    EXPECT_FALSE(controller->isAuthenticated());
    EXPECT_TRUE(log.contains("initGameCenter, Catch error in authenticateWithCompletionHandler:"));
    EXPECT_FALSE(controller->reportAchievement("veteran", 50));
    EXPECT_EQ(controller->playerAlias(), "");

    standIn().setAuthenticationAllowed(true);
    // True only says that the attempt was started. The outcome comes through the main-thread
    // queue, so isAuthenticated() stays false until drain().
    EXPECT_TRUE(controller->authenticate());
    EXPECT_FALSE(controller->isAuthenticated());
    drain();
    EXPECT_TRUE(controller->isAuthenticated());
    EXPECT_TRUE(controller->reportAchievement("veteran", 50));
}

TEST_F(AchievementTest, GameCenterIsAvailableFromSystemVersion41)
{
    createController();
    // The device description is shared by the whole process, so it is put back at the end. The
    // loop uses EXPECT, which lets a failing case carry on to that point.
    const Platform::sDeviceInfo saved = Platform::getDevice();
    // 4.1 is the boundary and must itself count as available.
    for (const auto& c : {std::make_pair(4.0f, false), std::make_pair(4.1f, true), std::make_pair(6.1f, true)}) {
        Platform::sDeviceInfo device = saved;
        device.systemVersion = c.first;
        Platform::setDevice(device);
        // Detection is repeated after each change of the device, and once more after the saved one
        // is restored.
        Platform::detectDevice();
        EXPECT_EQ(controller->isAvailable(), c.second) << c.first;
    }
    Platform::setDevice(saved);
    Platform::detectDevice();
}

TEST_F(AchievementTest, DelegatesAreCalledInNameOrderReplacedAndRemovedWithoutDeleting)
{
    startProfile();
    progress()["veteran"] = 7;
    g_achievements_system->addAchievementId("veteran");
    std::vector<std::string> calls;
    // These live on the stack and the system keeps plain pointers to them, so each must be
    // replaced or removed before the test ends.
    cRecordingDelegate first("first", calls);
    cRecordingDelegate second("second", calls);
    cRecordingDelegate early("a", calls);

    g_achievements_system->addDelegate("zz", &first);   // registering syncs
    EXPECT_EQ(calls, std::vector<std::string>({"first:veteran=7"}));
    // The key given here decides the order, not the name the delegate records. "A" comes before
    // "zz", so early is called first although it was added later.
    g_achievements_system->addDelegate("A", &early);
    calls.clear();
    g_achievements_system->addDelegate("zz", &second);   // replaces the first
    g_achievements_system->setProgress("veteran", 9);
    g_achievements_system->showAchievements();
    // Registering syncs all delegates, not just the new one, so early receives 7 again when second
    // arrives. Nothing from first appears, as it was replaced under the same key.
    EXPECT_EQ(calls, std::vector<std::string>({"a:veteran=7", "second:veteran=7", "a:veteran=9", "second:veteran=9",
                                               "a:show", "second:show"}));
    EXPECT_EQ(progress().at("veteran"), 9u);

    EXPECT_EQ(g_achievements_system->removeDelegate("zz"), &second);
    EXPECT_EQ(g_achievements_system->removeDelegate("zz"), nullptr);
    EXPECT_EQ(g_achievements_system->removeDelegate("A"), &early);

    // The controller joins as "GameCenter" and leaves when it is deleted.
    signIn();
    controller.reset();
    EXPECT_EQ(g_achievements_system->removeDelegate("GameCenter"), nullptr);
    // These two calls would reach a deleted object if the controller had stayed registered.
    g_achievements_system->setProgress("veteran", 10);
    g_achievements_system->showAchievements();
}

TEST_F(AchievementTest, AchievementIdsComeFromTheNotificationsDocument)
{
    // The id is the first word of the name: leading spaces are skipped and whatever follows the
    // next space is dropped, which gives "first_blood" and "veteran".
    const std::string text = "<notifications><items>"
                             "<item name=\"first_blood  extra words\"/>"
                             "<item name=\" veteran\"/>"
                             "</items></notifications>";
    cXML xml(text.c_str(), static_cast<int>(text.size()));
    g_achievements_system->addAchievementId("old");
    // Loading replaces the list, so "old" is gone afterwards.
    g_achievements_system->loadAchievementIds(&xml);
    EXPECT_EQ(g_achievements_system->getAchievementIds(), std::vector<cString>({"first_blood", "veteran"}));

    // A null document leaves the list as it was, whereas a document without items, as below,
    // empties it.
    g_achievements_system->loadAchievementIds(nullptr);
    EXPECT_EQ(g_achievements_system->getAchievementIds().size(), 2u);

    const std::string bare = "<notifications/>";
    cXML none(bare.c_str(), static_cast<int>(bare.size()));
    g_achievements_system->loadAchievementIds(&none);
    EXPECT_TRUE(g_achievements_system->getAchievementIds().empty());
}

TEST_F(AchievementTest, ItemsWithoutANameGiveNoProfileProperty)
{
    // The notification items of the game's own list name no achievement.
    const std::string text = "<notifications><items><item kind=\"0\"/><item name=\"veteran\"/><item/></items>"
                             "</notifications>";
    cXML xml(text.c_str(), static_cast<int>(text.size()));
    g_achievements_system->loadAchievementIds(&xml);
    startProfile();
    g_achievements_system->sync();
    // count() is used because it does not insert. Reading with [] would create the very entry that
    // must be absent.
    EXPECT_EQ(progress().count(""), 0u);
    EXPECT_EQ(progress().at("veteran"), 0u);

    // An empty name already in a profile is not written back.
    progress()[""] = 0;
    profile->save();
    ASSERT_TRUE(fs::exists(folders.documents() + "/00000001.xml"));
    // Saving is switched off so that destroying the profile cannot rewrite the file. The in-memory
    // map is then cleared, and what the next start finds must come from the file that save()
    // wrote.
    profile->setSaveSuppressed(true);
    profile.reset();
    progress().clear();
    startProfile();
    EXPECT_EQ(progress().count(""), 0u);
}

TEST_F(AchievementTest, AStrayTemporaryOfTheStandInsFileIsRemovedWhenTheFileIsRead)
{
    // The text breaks off in the middle of a record, like a write that was cut short.
    writeWholeFile(filePath() + ".tmp", "gamecenter 1\nhalf a rec");
    createController();
    EXPECT_FALSE(fs::exists(filePath() + ".tmp"));
    EXPECT_TRUE(log.contains("Removed the stale temporary file")) << log.text();
}

TEST_F(AchievementTest, TheViewOpensOnlyForAnAuthenticatedPlayer)
{
    createController();
    // Authentication is still queued, so this call must open nothing. The same call after drain()
    // does open the view.
    g_achievements_system->showAchievements();
    EXPECT_FALSE(log.contains("achievement view closed"));
    drain();
    g_achievements_system->showAchievements();
    EXPECT_TRUE(log.contains("(II) Game Center stand-in: achievements of Ace"));
    EXPECT_TRUE(log.contains("achievement view closed"));
}

} // namespace
