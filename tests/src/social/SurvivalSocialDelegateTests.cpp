// The survival Facebook delegate: what reaches the friends tournament and
// the login listeners.

#include "social/cSurvivalFBDelegate.h"
#include "social/cTournament.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

// Keeps the answers in arrival order as (error, login state) pairs, so a test can check the
// values, their order and the number of calls at once.
struct Listener : cSurvivalFBDelegate::iLoginResponseListener {
    std::vector<std::pair<int, int>> answers;
    void onLoginResponse(int error, int loginState) override { answers.emplace_back(error, loginState); }
};

TEST(SurvivalSocialDelegate, GiftsAreReadFromTheirDataText)
{
    // The text must be plain digits closed by a capital S; a sign, a space, a lower-case s or
    // anything after the S reads as 0. Nine digits still fit an int32_t, while 9999999999 does not
    // and gives 0 instead of a wrapped number.
    const struct {
        const char* data;
        int stars;
    } cases[] = {
        {"5S", 5},  {"5X", 0}, {"S", 0}, {"12S", 12}, {"-5S", 0}, {"+5S", 0}, {" 5S", 0},
        {"999999999S", 999999999}, {"9999999999S", 0}, {"5s", 0}, {"5S5", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cSurvivalFBDelegate::giftStars(c.data), c.stars) << c.data;

    cSurvivalFBDelegate delegate;
    LogCapture log;
    EXPECT_EQ(delegate.onAppRequestReceived(0, "21", "5S", 0), 1) << "held: no tournament manager yet";
    // Taking the held gifts hands them over and empties the store, so a second call finds nothing
    // and no gift can be paid twice.
    EXPECT_EQ(delegate.takeHeldGifts(), (std::vector<std::pair<std::string, int32_t>>{{"21", 5}}));
    EXPECT_TRUE(delegate.takeHeldGifts().empty());
    // From here on a manager exists, so the delegate passes gifts straight to it and holds none.
    cTournamentEventManager tournament;
    EXPECT_EQ(delegate.onAppRequestReceived(0, "21", "5S", 0), 1);
    // Unreadable text is still passed on, as 0 stars, and leaves the refusal to the manager. The
    // answer 1 therefore means the request was handled, not that stars were paid.
    EXPECT_EQ(delegate.onAppRequestReceived(0, "21", "5X", 0), 1);
    EXPECT_EQ(delegate.onAppRequestReceived(0, "21", "", 0), 0) << "nothing to read";
    EXPECT_EQ(delegate.onAppRequestReceived(1, "21", "5S", 0), 0) << "a failed answer";
    EXPECT_TRUE(delegate.takeHeldGifts().empty()) << "the manager is told";
    // Without a configured gift amount every gift is out of range.
    EXPECT_EQ(log.count("a gift of 5 stars from 21 is refused"), 1);
    // One line for each amount: the gift held earlier and the failed answer never reached the
    // manager's range check.
    EXPECT_EQ(log.count("a gift of 0 stars from 21 is refused"), 1);
}

TEST(SurvivalSocialDelegate, EveryLoginReachesTheTournamentAndTheListeners)
{
    cSurvivalFBDelegate delegate;
    Listener first, second;
    delegate.addLoginResponseListener(&first);
    delegate.addLoginResponseListener(&second);
    // Adding the same listener twice has no effect: first.answers below holds one pair for each
    // login, not two.
    delegate.addLoginResponseListener(&first);
    delegate.onLogin(1, 0, 0);   // without a tournament manager: the listeners still hear it
    cTournamentEventManager tournament;
    delegate.onLogin(1, 1, 3);
    // After its removal the second listener misses the login answered with (0, 2), while the first
    // still gets it.
    delegate.removeLoginResponseListener(&second);
    delegate.onLogin(0, 2, 3);
    EXPECT_EQ(first.answers, (std::vector<std::pair<int, int>>{{1, 0}, {1, 1}, {0, 2}}));
    EXPECT_EQ(second.answers, (std::vector<std::pair<int, int>>{{1, 0}, {1, 1}}));

    sFacebookUser player;
    player.id = "11";
    delegate.onUserInfo(1, sFacebookUser(), 0);
    EXPECT_EQ(tournament.user().id, "") << "a failure passes its empty record";
    delegate.onUserInfo(0, player, 0);
    EXPECT_EQ(tournament.user().id, "11");
    // Two blank records are enough, since only their number is checked: 0 after the failed answer,
    // 2 after the good one.
    std::vector<sFacebookUser> friends(2);
    delegate.onUserFriends(1, friends, 0);
    EXPECT_TRUE(tournament.friends().empty()) << "failed friends answers are dropped";
    delegate.onUserFriends(0, friends, 0);
    EXPECT_EQ(tournament.friends().size(), 2u);
}

} // namespace
