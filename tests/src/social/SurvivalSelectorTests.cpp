// The survival view of the map screen over the pack's "survival_selector"
// (1024 x 768: play centred at 208, 548, authorize at 742, 388), with the
// Facebook stand-in and a tournament of the test's own: the time texts,
// the week's map, the login-state widgets, the ranking's order, the resume
// file and a failed login.

#include "src/MenuFixture.h"

#include "social/SurvivalTournamentLink.h"
#include "social/cFriend.h"
#include "social/cSurvivalFBDelegate.h"
#include "social/cSurvivalSelector.h"
#include "state/cResumeGame.h"
#include "system/lists/guiList.h"
#include "system/widgets/guiManager.h"
#include "system/widgets/guiText.h"

#include "FacebookDelegate.h"
#include "cXML.h"
#include "file/cFileManager.h"
#include "iFile.h"
#include "support/ManualWallClock.h"

#include <cmath>
#include <limits>

namespace {

using survival_link::sRankingRow;

// The view reads the tournament through a pointer to this fixture's member. A test therefore
// changes the member and then lets the view read it again, by a frame, a static call or a new
// open().
class SurvivalSelector : public MenuFixture {
protected:
    void SetUp() override
    {
        // The files are registered before the base SetUp() runs, so that they are there when it
        // builds the environment.
        for (const char* name :
             {"missionselector/selectionmanager.xml", "game/resume_saved_game_confirmation.xml",
              "atlases/social.png", "atlases/social_map.xml", "social/avatar_placeholder.png",
              "game/maps/world_100_2.png", "game/maps/world_100_3.png", "game/maps/world_100_4.png",
              "game/maps/world_100_0.png", "sys/strings.xml"})
            m_files[name] = packFile(name);
        // Unlike the assignments above, emplace keeps an entry that is already there.
        // SurvivalSelectorNoSchemes relies on this: it puts in its own schemes file before calling
        // this SetUp(), and an assignment here would overwrite it.
        m_files.emplace("missionselector/map_schemes.xml", packFile("missionselector/map_schemes.xml"));
        MenuFixture::SetUp();
        network->up = true;
        layout = parse(packFile("missionselector/selectionmanager.xml"));
        survival_link::setTournamentData(&tournament);
    }
    // The view is destroyed first, while the tournament and Facebook it uses still exist. The
    // static delegate pointer is cleared after the release, so it can't carry this test's delegate
    // into the next test.
    void TearDown() override
    {
        selector.reset();
        survival_link::setTournamentData(nullptr);
        releaseFacebook();
        cApp::m_survivalFBDelegate = nullptr;
        Platform::clearMainThreadTasks();
        Platform::reloadBundlePropertyLists();
        MenuFixture::TearDown();
    }
    // The stand-in's login ends as given ("open" or "error").
    void facebook(const char* login)
    {
        folders.writeBundlePlist("config", std::string("<key>SocialStandIn</key><dict><key>Login</key><string>") +
                                               login + "</string><key>Me</key><dict><key>Id</key><string>p</string>"
                                                       "</dict></dict>");
        folders.writeBundlePlist("Info", "<key>FacebookAppID</key><integer>100</integer>");
        Platform::reloadBundlePropertyLists();
        // One delegate serves both the application and Facebook. The lists are reloaded before it
        // is set up, so the login outcome chosen above is already in force.
        cApp::m_survivalFBDelegate = new cSurvivalFBDelegate();
        initFacebook(cApp::m_survivalFBDelegate);
    }
    static void drain()
    {
        for (int i = 0; i < 20 && Platform::runMainThreadTasks() > 0; ++i) {
        }
    }
    cSurvivalSelector& open()
    {
        // The new view is built before the assignment destroys the former one, so two exist for a
        // moment. show() runs after that, which leaves the new view as the shown one.
        selector = std::make_unique<cSurvivalSelector>(layout.get());
        selector->show();
        return *selector;
    }
    guiObject* widget(int id) { return selector->widgets()->getObject(id); }
    std::string text(int id)
    {
        // A missing widget and one that isn't a text both give "(none)", which no expected text
        // equals.
        auto* t = dynamic_cast<guiText*>(widget(id));
        return t ? std::string(Engine::cString(t->getText())) : "(none)";
    }
    int tapAt(float x, float y)
    {
        // A tap takes several frames, and the answer may come in any of them. The results are
        // added up, so a play answered once gives 1 and one answered twice would show as 2.
        int result = 0;
        tap(x, y, [&] { result += selector->processInput(kDt); });
        return result;
    }
    void logIn()
    {
        loginFacebook(nullptr);
        drain();
    }
    static sFacebookUser person(const char* id, const char* name)
    {
        sFacebookUser user(sFacebookUser::BY_ID);
        user.id = id;
        user.name = name;
        return user;
    }
    // Only the header is written: version, world and mission, in that order. That is enough for
    // hasResumeGame() and for comparing the file with the week's map; no game could be loaded from
    // it.
    void writeResume(int32_t worldNumber, int32_t mission)
    {
        std::unique_ptr<Engine::iFile> file(Engine::iFileManager::m_this->create(getResumeGamePath(), true));
        ASSERT_TRUE(file);
        const int32_t header[3] = {static_cast<int32_t>(kResumeFileVersion), worldNumber, mission};
        file->write(header, sizeof header);
    }

    std::unique_ptr<Engine::cXML> layout;
    std::unique_ptr<cSurvivalSelector> selector;
    survival_link::sTournamentData tournament;
};

TEST_F(SurvivalSelector, TheTimeLeftReadsInTwoDigitsPerUnit)
{
    struct sCase {
        float seconds;
        const char* texts[4];
    };
    const float kMany = 1e20f;
    // The first case is 183845 seconds: 2 days leave 11045, 3 hours leave 245, and 4 minutes leave
    // 5. Fractions are cut off, so 59.9 reads 59. Days keep their last two digits, so 123 reads
    // 23. Negative times and not-a-number read as zero.
    const sCase cases[] = {
        {2 * 86400 + 3 * 3600 + 4 * 60 + 5, {"02", "03", "04", "05"}},
        {123 * 86400.0f, {"23", "00", "00", "00"}},
        {59.9f, {"00", "00", "00", "59"}},
        {0.0f, {"00", "00", "00", "00"}},
        {-42.0f, {"00", "00", "00", "00"}},
        {std::nanf(""), {"00", "00", "00", "00"}},
        // 2^31 - 1 seconds: 24855 days, 3 h 14 min 7 s.
        {kMany, {"55", "03", "14", "07"}},
    };
    for (const sCase& c : cases) {
        tournament.timeLeft = c.seconds;
        open();
        EXPECT_EQ(text(cSurvivalSelector::kDays), c.texts[0]) << c.seconds;
        EXPECT_EQ(text(cSurvivalSelector::kHours), c.texts[1]) << c.seconds;
        EXPECT_EQ(text(cSurvivalSelector::kMinutes), c.texts[2]) << c.seconds;
        EXPECT_EQ(text(cSurvivalSelector::kSeconds), c.texts[3]) << c.seconds;
    }
    // A float beyond the range of int32 is clamped before the conversion, which would otherwise be
    // undefined in C++. Below zero the result is 0, not the smallest integer.
    EXPECT_EQ(sTimeLeft::wholeSeconds(kMany), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(sTimeLeft::wholeSeconds(-kMany), 0);
}

TEST_F(SurvivalSelector, TheCountdownFollowsTheClockAndRestartsFromTheTournament)
{
    // The manual clock is made before the view, so the countdown's starting moment is taken from
    // it too.
    ManualWallClock clock;
    tournament.timeLeft = 3 * 3600 + 10;
    cSurvivalSelector& view = open();
    clock.advanceSeconds(5.5);
    view.processInput(kDt);
    // The time passed comes from the wall clock, not from the frame's kDt: 10810 less 5.5 leaves
    // 10804.5, whose whole seconds end in 04.
    EXPECT_NEAR(view.timeLeft()->remaining, 3 * 3600 + 4.5f, 0.01f);
    EXPECT_EQ(text(cSurvivalSelector::kSeconds), "04");
    // 10805 seconds are more than the 10804.5 left, so the rest falls to -0.5 while the text stops
    // at 00.
    clock.advanceSeconds(3 * 3600 + 5);
    view.processInput(kDt);
    EXPECT_LE(view.timeLeft()->remaining, 0.0f);
    EXPECT_EQ(text(cSurvivalSelector::kSeconds), "00");
    // Over: the next frame starts again from the tournament's new time, the
    // texts wait for the frame after.
    tournament.timeLeft = 7 * 86400;
    view.processInput(kDt);
    EXPECT_FLOAT_EQ(view.timeLeft()->remaining, 7 * 86400.0f);
    EXPECT_EQ(text(cSurvivalSelector::kDays), "00");
    view.processInput(kDt);
    EXPECT_EQ(text(cSurvivalSelector::kDays), "07");

    // The tournament manager's calls reach the shown view only.
    cSurvivalSelector::setCountdown(60);
    // The text changes within the call itself, with no frame in between.
    EXPECT_EQ(text(cSurvivalSelector::kMinutes), "01");
    // With no view shown, the two static calls below must do nothing. The hidden view still
    // exists, so they have to go by shown().
    view.hide();
    EXPECT_EQ(cSurvivalSelector::shown(), nullptr);
    cSurvivalSelector::setCountdown(120);
    cSurvivalSelector::refresh();
}

TEST_F(SurvivalSelector, TheWeeksMapIsTheSchemeModuloTheFile)
{
    // The tournament manager's scheme of tournament 20 (20 % 9).
    tournament.mapScheme = 20 % 9;
    cSurvivalSelector& view = open();
    EXPECT_EQ(view.mapScheme(), 2);
    ASSERT_NE(widget(cSurvivalSelector::kMap), nullptr);
    // The scheme is taken as unsigned before the modulo, here by 9. So -1 becomes 4294967295,
    // which leaves 3 and not 8, and the smallest int32 becomes 2147483648, which leaves 2. A
    // signed modulo would give negative indices for both.
    const struct {
        int32_t scheme, index;
    } cases[] = {{20, 2}, {9, 0}, {4, 4}, {-1, 3}, {std::numeric_limits<int32_t>::min(), 2}};
    for (const auto& c : cases) {
        view.setMapScheme(c.scheme);
        EXPECT_EQ(view.mapScheme(), c.index) << c.scheme;
        EXPECT_NE(widget(cSurvivalSelector::kMap), nullptr);
    }
    // The countdown from the manager takes its scheme again.
    tournament.mapScheme = 3;
    // The scheme set by hand in the last case is dropped, because setCountdown() reads the
    // tournament's scheme as well as the time.
    cSurvivalSelector::setCountdown(10);
    EXPECT_EQ(view.mapScheme(), 3);
}

TEST_F(SurvivalSelector, TheWidgetsFollowTheLoginState)
{
    facebook("open");
    tournament.rewardMultiplier = 3;
    tournament.ranking = {{person("p", "Me"), 10, 1}};
    tournament.playerId = "p";
    cSurvivalSelector& view = open();
    // Visible and enabled are separate flags. Logged out, play is shown but disabled, while the
    // gift, friend and daily widgets are hidden yet stay enabled. The authorize text stays enabled
    // even when hidden, unlike its button.
    const struct {
        int id;
        bool visibleOut, enabledOut, visibleIn, enabledIn;
    } table[] = {
        {cSurvivalSelector::kPlay, true, false, true, true},
        {cSurvivalSelector::kSendGift, false, true, true, true},
        {cSurvivalSelector::kAddFriend, false, true, true, true},
        {cSurvivalSelector::kDaily, false, true, true, true},
        {cSurvivalSelector::kAuthorize, true, true, false, false},
        {cSurvivalSelector::kAuthorizeText, true, true, false, true},
    };
    for (const auto& row : table) {
        ASSERT_NE(widget(row.id), nullptr) << row.id;
        EXPECT_EQ(widget(row.id)->m_visible, row.visibleOut) << "logged out " << row.id;
        EXPECT_EQ(widget(row.id)->m_enabled, row.enabledOut) << "logged out " << row.id;
    }
    ASSERT_NE(view.list(), nullptr);
    EXPECT_FALSE(view.list()->m_visible);
    EXPECT_EQ(tapAt(208, 548), 0) << "play does nothing logged out";

    // The authorize button logs in; the answer makes the view live.
    EXPECT_EQ(tapAt(742, 388), 0);
    EXPECT_FALSE(widget(cSurvivalSelector::kAuthorize)->m_enabled);
    EXPECT_TRUE(view.isProgressPlaying());
    // The login's answer updates the view from the task itself; no processInput() runs before the
    // checks below.
    drain();
    for (const auto& row : table) {
        EXPECT_EQ(widget(row.id)->m_visible, row.visibleIn) << "logged in " << row.id;
        EXPECT_EQ(widget(row.id)->m_enabled, row.enabledIn) << "logged in " << row.id;
    }
    EXPECT_TRUE(view.list()->m_visible);
    EXPECT_EQ(view.list()->getItemCount(), 1u);
    EXPECT_FALSE(view.isProgressPlaying());
    EXPECT_EQ(text(cSurvivalSelector::kDaily), "First game today: triple stars!");

    tournament.rewardMultiplier = 1;
    tournament.giftSentToday = true;
    // The tournament was changed behind the view's back, so the view has to be told to read it
    // again.
    cSurvivalSelector::refresh();
    EXPECT_EQ(text(cSurvivalSelector::kDaily), "Play again to beat your friends");
    EXPECT_FALSE(widget(cSurvivalSelector::kSendGift)->m_enabled);
}

TEST_F(SurvivalSelector, AFailedLoginGivesTheAuthorizeButtonBack)
{
    // "error" answers state 0, "closed" the logged-out state 1; both failed.
    for (const char* outcome : {"error", "closed"}) {
        SCOPED_TRACE(outcome);
        // Each outcome needs its own delegate and its own view, so the end of the loop repeats the
        // order of TearDown(): view, Facebook, then the static pointer.
        facebook(outcome);
        cSurvivalSelector& view = open();
        tapAt(742, 388);
        EXPECT_FALSE(widget(cSurvivalSelector::kAuthorize)->m_enabled);
        EXPECT_TRUE(view.isProgressPlaying());
        drain();
        EXPECT_TRUE(widget(cSurvivalSelector::kAuthorize)->m_enabled);
        EXPECT_TRUE(widget(cSurvivalSelector::kAuthorize)->m_visible);
        EXPECT_FALSE(view.isProgressPlaying());
        // Only the authorize button comes back; play stays disabled, as it was before the attempt.
        EXPECT_FALSE(widget(cSurvivalSelector::kPlay)->m_enabled);
        selector.reset();
        releaseFacebook();
        cApp::m_survivalFBDelegate = nullptr;
    }
}

TEST_F(SurvivalSelector, TheRankingIsKeptSortedByPlaceThenName)
{
    facebook("open");
    logIn();
    tournament.playerId = "p";
    // The rows are given out of order on purpose. Three share place 2, so the name decides among
    // them, and "Ann" comes before the longer "Anna". Logging in before open() has the list filled
    // at once.
    tournament.ranking = {{person("b", "Bob"), 50, 2},  {person("an", "Anna"), 50, 2}, {person("a", "Ann"), 50, 2},
                          {person("p", "Me"), 90, 1},   {person("z", ""), 10, 5}};
    cSurvivalSelector& view = open();
    const auto names = [&] {
        std::vector<std::string> out;
        for (size_t i = 0; i < view.list()->getItemCount(); ++i)
            out.push_back(dynamic_cast<cFriend*>(view.list()->getItem(static_cast<int>(i)))->person().name);
        return out;
    };
    EXPECT_EQ(names(), (std::vector<std::string>{"Me", "Ann", "Anna", "Bob", ""}));
    auto* player = dynamic_cast<cFriend*>(view.list()->getItem(0));
    // The row whose id equals the tournament's playerId has its avatar enlarged to 1.1.
    EXPECT_FLOAT_EQ(player->avatarScale(), 1.1f);

    // Bob moves up, Anna leaves the ranking, a newcomer joins; rows are
    // updated in place.
    cFriend* bob = dynamic_cast<cFriend*>(view.list()->getItem(3));
    tournament.ranking = {{person("b", "Bob"), 120, 1}, {person("p", "Me"), 90, 2}, {person("a", "Ann"), 50, 3},
                          {person("n", "Ned"), 40, 4}};
    cSurvivalSelector::refreshFriendsList();
    EXPECT_EQ(names(), (std::vector<std::string>{"Bob", "Me", "Ann", "Ned"}));
    EXPECT_EQ(view.list()->getItem(0), bob);
    EXPECT_EQ(bob->score(), 120);
    EXPECT_EQ(bob->place(), 1);

    // A resource reload lists everyone afresh.
    bob->setColor(0xff0000ffu);
    cSurvivalSelector::onResourcesUpdated();
    EXPECT_EQ(names(), (std::vector<std::string>{"Bob", "Me", "Ann", "Ned"}));
    EXPECT_NE(view.list()->getItem(0)->m_color, 0xff0000ffu) << "a new row";
}

TEST_F(SurvivalSelector, PlayHonoursTheResumeFileOfThisMapOnly)
{
    facebook("open");
    logIn();
    tournament.mapScheme = 2;
    cGameState* state = cApp::m_gameState;
    // The resume file has to match both this world and mission 2, the scheme's index. Differing in
    // either makes it a file of another game.
    const int32_t world = static_cast<int32_t>(cWorld::getWorldNumber(state->m_lastWorld));
    const struct {
        const char* name;
        bool file;
        int32_t world, mission;
        float answer[2];   // the confirmation's button, none when 0
        int played;        // the tap's result, then the confirmation's
        bool kept;
    } cases[] = {
        {"no file", false, 0, 0, {0, 0}, 1, false},
        {"another mission", true, world, 5, {0, 0}, 1, false},
        {"another world", true, world + 1, 2, {0, 0}, 1, false},
        {"this map, resumed", true, world, 2, {414, 448}, 1, true},
        {"this map, afresh", true, world, 2, {610, 448}, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without a resume file, so nothing is left over from the case before.
        deleteResumeGame();
        if (c.file)
            writeResume(c.world, c.mission);
        ASSERT_EQ(hasResumeGame(), c.file);
        cSurvivalSelector& view = open();
        // The 7 is a value play can't leave behind: finding 2 afterwards shows that the tap stored
        // the week's map, even where the confirmation is still open.
        state->m_lastMission = 7;
        const int first = tapAt(208, 548);
        EXPECT_EQ(state->m_lastMission, 2);
        if (c.answer[0] == 0) {
            EXPECT_EQ(first, c.played);
            EXPECT_EQ(view.confirmation(), nullptr);
        } else {
            // With a matching file the first tap only opens the confirmation, and the play result
            // is held back until one of its buttons is tapped.
            EXPECT_EQ(first, 0);
            ASSERT_NE(view.confirmation(), nullptr);
            EXPECT_EQ(tapAt(c.answer[0], c.answer[1]), c.played);
            EXPECT_EQ(view.confirmation(), nullptr);
        }
        // The file outlives the tap only when the player resumes. Starting afresh deletes it, and
        // so does playing while it belongs to another world or mission.
        EXPECT_EQ(hasResumeGame(), c.kept);
    }
    deleteResumeGame();
}

TEST_F(SurvivalSelector, TheGiftButtonAsksTheTournament)
{
    facebook("open");
    // The login comes first because the gift button is hidden while logged out.
    logIn();
    open();
    tapAt(840, 632);
    EXPECT_EQ(tournament.giftsSent, 1);
}

} // namespace

namespace {

// A map-schemes file without schemes.
class SurvivalSelectorNoSchemes : public SurvivalSelector {
protected:
    void SetUp() override
    {
        // This must precede the base call, whose emplace then leaves the entry alone.
        m_files["missionselector/map_schemes.xml"] = "<map_schemes/>";
        SurvivalSelector::SetUp();
    }
};

TEST_F(SurvivalSelectorNoSchemes, AnEmptySchemesFileShowsNoMapAtIndex0)
{
    tournament.mapScheme = 5;
    cSurvivalSelector& view = open();
    // With no schemes there is nothing to take a modulo by, and an integer modulo by 0 is
    // undefined, so the index has to be fixed at 0 for 5 and -7 alike.
    EXPECT_EQ(view.mapScheme(), 0);
    EXPECT_EQ(widget(cSurvivalSelector::kMap), nullptr);
    view.setMapScheme(-7);
    EXPECT_EQ(view.mapScheme(), 0);
    EXPECT_EQ(widget(cSurvivalSelector::kMap), nullptr);
    // Drawing must cope with the absent map widget; getting through the call is the whole check.
    view.draw();
}

} // namespace
