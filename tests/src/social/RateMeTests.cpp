// The rate-me dialog over its own layout: which medal sequences open it,
// what each of its buttons does, and the 200 stars paid once.

#include "src/MenuFixture.h"

#include "social/cRateMe.h"
#include "state/cGameState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The buttons' centres on the 1024 x 768 screen (the dialog sits at 292, 234).
constexpr float kYes[2] = {422, 440};
// Measured from the dialog's corner this is (310, 206), in the same row as "yes" at (130, 206).
// "Never" is at (220, 260), one row lower. If the layout moves a button, these points have to
// follow.
constexpr float kLater[2] = {602, 440};
constexpr float kNever[2] = {512, 494};

class RateMe : public MenuFixture {
protected:
    void SetUp() override
    {
        m_files["game/rateme.xml"] = packFile("game/rateme.xml");
        MenuFixture::SetUp();
        folders.writeBundlePlist("config", "<key>RateMeUrl</key><string>https://store.example/brick-guard</string>");
        // Needed after the plist is written, so that the RateMeUrl of this fixture is the one the
        // dialogs find.
        Platform::reloadBundlePropertyLists();
    }
    void TearDown() override
    {
        // The dialog goes first, while everything the base fixture set up is still there.
        dialog.reset();
        Platform::reloadBundlePropertyLists();
        MenuFixture::TearDown();
    }
    // Counts since the last time the events were cleared, so a test with several cases has to
    // clear them in each.
    int count(const char* event) const
    {
        return static_cast<int>(std::count(reports->events.begin(), reports->events.end(), event));
    }
    bool tapAt(const float (&point)[2])
    {
        bool done = false;
        // The callback may run more than once per tap, so a true from any call is kept.
        // processInput stands left of the || on purpose: the other way round, it would no longer
        // be called once done is true.
        tap(point[0], point[1], [&] { done = dialog->processInput(kDt) || done; });
        return done;
    }
    int32_t stars() const { return cApp::m_gameState->getStars(); }

    std::unique_ptr<cRateMe> dialog;
};

TEST_F(RateMe, MedalSequencesOpenItAfterTwoGoldsFiveGoodOrFifteenMissions)
{
    // Medals are plain numbers here: 2 is bronze, 3 silver and 4 gold.
    const std::vector<int> fifteenBronze(15, 2);
    std::vector<int> fourteenThenGold(14, 2);
    fourteenThenGold.push_back(4);
    const struct {
        const char* name;
        std::vector<int> medals;
        std::vector<int> shownAt;   // indexes of the results that open it
    } cases[] = {
        {"gold gold gold", {4, 4, 4}, {1}},
        {"silver then gold", {3, 4}, {}},
        {"five silver", {3, 3, 3, 3, 3}, {4}},
        {"bronze between", {3, 3, 2, 3, 3, 3}, {}},
        {"gold after silver", {3, 3, 3, 4, 4}, {4}},
        {"gold bronze gold", {4, 2, 4, 3, 4}, {}},
        {"fifteen bronze", fifteenBronze, {14}},
        {"fourteen then gold", fourteenThenGold, {14}},
    };
    // Three conditions are covered: two golds in a row, five results of silver or better in a row,
    // and fifteen missions. In "bronze between" the good run reaches 2, falls back at the bronze
    // and ends at 3. In "gold after silver" the fifth good result is also the second gold, yet the
    // dialog opens once. In "fourteen then gold" the gold run is only 1, so the mission count
    // opens it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reports->events.clear();
        // A new dialog per sequence starts new runs. The expected index 14 for fifteen bronzes
        // holds only if the mission count also starts at zero.
        dialog = std::make_unique<cRateMe>();
        std::vector<int> shown;
        for (size_t i = 0; i < c.medals.size(); ++i) {
            dialog->onMissionResult(c.medals[i]);
            if (dialog->isShown()) {
                shown.push_back(static_cast<int>(i));
                // Without hiding it, isShown() would stay true and each later result would be
                // recorded as another opening.
                dialog->show(false);
            }
        }
        EXPECT_EQ(shown, c.shownAt);
        EXPECT_EQ(count("show_rateapp"), static_cast<int>(c.shownAt.size())) << "one report per opening";
    }

    // The mission count starts from the profile; after "yes" or "never" nothing opens it.
    cGameState::setInt("remindme_missions_cond_3", 14);
    dialog = std::make_unique<cRateMe>();
    EXPECT_EQ(dialog->missionCount(), 14);
    dialog->onMissionResult(2);
    EXPECT_TRUE(dialog->isShown());
    dialog->show(false);
    for (const char* flag : {"remindme_never_show", "remindme_never_show_by_no"}) {
        SCOPED_TRACE(flag);
        // Both flags are cleared before one is set, so each is shown to block the dialog by
        // itself.
        cGameState::setInt("remindme_never_show", 0);
        cGameState::setInt("remindme_never_show_by_no", 0);
        cGameState::setInt(flag, 1);
        dialog = std::make_unique<cRateMe>();
        for (int medal : {4, 4, 4, 4, 4})
            dialog->onMissionResult(medal);
        EXPECT_FALSE(dialog->isShown());
        // The results are not even counted: five golds leave the run at 0.
        EXPECT_EQ(dialog->goldRun(), 0);
        dialog->show(true);   // the free-star page still can
        EXPECT_TRUE(dialog->isShown());
    }
}

TEST_F(RateMe, ShowingAShownDialogDoesNothing)
{
    dialog = std::make_unique<cRateMe>();
    dialog->show(true);
    // The widget's address is kept to compare after the second show(true), where the same pointer
    // means the widgets were left alone.
    guiObject* yes = dialog->getObject(cRateMe::RESULT_YES);
    ASSERT_NE(yes, nullptr);
    ASSERT_NE(dialog->getObject(cRateMe::RESULT_NEVER), nullptr);
    EXPECT_EQ(dialog->rateUrl(), "https://store.example/brick-guard");
    dialog->show(true);
    EXPECT_EQ(dialog->getObject(cRateMe::RESULT_YES), yes) << "not built again";
    EXPECT_EQ(count("show_rateapp"), 1);
    drawFrame([&] { dialog->draw(); });
    savePng("shown");
    dialog->show(false);
    EXPECT_EQ(dialog->getObject(cRateMe::RESULT_YES), nullptr) << "hiding drops the widgets";
}

TEST_F(RateMe, EachButtonActsAndHides)
{
    const struct {
        const char* name;
        const float* at;        // null: the back key
        const char* event;
        int neverShow;
        int neverByNo;
        int32_t stars;          // gained
        bool opened;
        bool countsReset;
    } cases[] = {
        {"yes", kYes, "tap_yes_in_rateapp", 1, 0, cRateMe::kReward, true, false},
        {"later", kLater, "tap_later_in_rateapp", 0, 0, 0, false, true},
        {"back", nullptr, "tap_later_in_rateapp", 0, 0, 0, false, true},
        {"never", kNever, "tap_no_in_rateapp", 0, 1, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cGameState::setInt("remindme_never_show", 0);
        cGameState::setInt("remindme_never_show_by_no", 0);
        cGameState::setInt("remindme_missions_cond_3", 9);
        reports->events.clear();
        log.clear();
        dialog = std::make_unique<cRateMe>();
        // The silver and the gold bring the counts to 9 + 2 = 11 missions, a good run of 2 and a
        // gold run of 1, all below their limits. The dialog therefore opens only through
        // show(true), which gives exactly one show_rateapp event.
        dialog->onMissionResult(3);
        dialog->onMissionResult(4);
        dialog->show(true);
        const int32_t before = stars();
        EXPECT_FALSE(dialog->processInput(kDt)) << "no click";
        if (c.at) {
            // tapAt takes a reference to an array of two floats, which the table's pointer cannot
            // bind to, hence the copy.
            const float point[2] = {c.at[0], c.at[1]};
            EXPECT_TRUE(tapAt(point));
        } else {
            cApp::m_backRequest = true;
            EXPECT_TRUE(dialog->processInput(kDt));
        }
        EXPECT_FALSE(dialog->isShown());
        EXPECT_EQ(count(c.event), 1);
        EXPECT_EQ(reports->events.size(), 2u) << "show_rateapp and the button's event";
        EXPECT_EQ(cGameState::getInt("remindme_never_show", 0), c.neverShow);
        EXPECT_EQ(cGameState::getInt("remindme_never_show_by_no", 0), c.neverByNo);
        EXPECT_EQ(stars() - before, c.stars);
        EXPECT_EQ(log.contains("https://store.example/brick-guard"), c.opened) << log.text();
        // The profile still holds the 9 set above although the dialog itself has counted to 11, so
        // counting alone does not change the stored value here. "Later" and the back key write 0
        // to it.
        EXPECT_EQ(cGameState::getInt("remindme_missions_cond_3", -1), c.countsReset ? 0 : 9);
        EXPECT_EQ(dialog->goldRun(), c.countsReset ? 0 : 1);
        EXPECT_EQ(dialog->goodRun(), c.countsReset ? 0 : 2);
        EXPECT_EQ(dialog->missionCount(), c.countsReset ? 0 : 11);
    }
}

TEST_F(RateMe, YesPaysTheStarsOnlyTheFirstTime)
{
    dialog = std::make_unique<cRateMe>();
    // Taken once before the loop, so the difference has to equal the reward after both rounds: a
    // second payment would make it twice kReward.
    const int32_t before = stars();
    for (int time = 0; time < 2; ++time) {
        SCOPED_TRACE(time);
        // Cleared in each round, otherwise the URL logged by the first "yes" would satisfy the
        // check of the second.
        log.clear();
        dialog->show(true);   // the free-star page opens it again
        EXPECT_TRUE(tapAt(kYes));
        EXPECT_EQ(stars() - before, cRateMe::kReward);
        EXPECT_TRUE(log.contains("https://store.example/brick-guard")) << "the page opens each time";
    }
    EXPECT_EQ(count("tap_yes_in_rateapp"), 2);
}

} // namespace
