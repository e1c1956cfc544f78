// The options' social buttons over the game's own layout and art: the
// Facebook button's groups, captions and events for each Facebook state
// (driven through the Facebook stand-in), the Twitter button's group and
// count, the one-time reward tests and a mail button without "message".

#include "src/MenuFixture.h"

#include "FacebookDelegate.h"
#include "TwitterDelegate.h"
#include "shell/AppGlue.h"
#include "social/cSocialButtons.h"
#include "social/cSurvivalFBDelegate.h"
#include "state/cGameState.h"
#include "system/widgets/guiText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

// The plates' places in the layout (no dialog offset here).
constexpr int kFacebookProbe[2] = {190, 290};
constexpr int kTwitterProbe[2] = {378, 290};

const char* const kGroup = "<key>Group</key><dict><key>Id</key><integer>900</integer>"
                           "<key>Name</key><string>Brick Guard</string><key>Likes</key><integer>1234</integer></dict>"
                           "<key>Me</key><dict><key>Id</key><integer>11</integer></dict>";

// Each test calls configure() before it sets up Facebook or Twitter, then clicks and drains the
// main-thread tasks, since the answers arrive through that queue.
class SocialButtons : public MenuFixture {
protected:
    void SetUp() override
    {
        MenuFixture::SetUp();
        network->up = true;
        layout = parse(packFile("options/options.xml"));
    }
    // The components go first and the queued tasks after them, so that no answer meant for this
    // test is run in the next one. The base fixture is torn down last, the reverse of SetUp().
    void TearDown() override
    {
        releaseFacebook();
        releaseTwitter();
        Platform::clearMainThreadTasks();
        Platform::reloadBundlePropertyLists();
        MenuFixture::TearDown();
    }
    // Both plists are written before the one reload that makes them current. It may be called
    // again in the middle of a test, which is how the Twitter test gains an account. The extra
    // text must be complete key and value pairs, or empty.
    void configure(const std::string& socialExtra, bool twitterAccount)
    {
        folders.writeBundlePlist(
            "config", std::string("<key>SocialStandIn</key><dict><key>Login</key><string>open</string>") + kGroup +
                          socialExtra + "</dict>" +
                          "<key>TwitterAppKey</key><string>k</string><key>TwitterAppSecret</key><string>s</string>"
                          "<key>TweetUrl</key><string>http://localhost/game</string>"
                          "<key>TwitterHashTag</key><string>#brickguard</string>"
                          "<key>TweetStandIn</key><dict><key>Account</key>" +
                          (twitterAccount ? "<true/>" : "<false/>") +
                          "<key>Outcome</key><string>sent</string></dict>");
        folders.writeBundlePlist("Info", "<key>FacebookAppID</key><integer>100</integer>"
                                         "<key>FacebookGameGroupID</key><integer>900</integer>");
        Platform::reloadBundlePropertyLists();
    }
    static void drain()
    {
        // A task may queue another, so passes repeat until one runs nothing; the limit of 20 keeps
        // a task that requeues itself from hanging the test.
        for (int i = 0; i < 20 && Platform::runMainThreadTasks() > 0; ++i) {
        }
    }
    static std::string caption(guiButton& button, size_t index)
    {
        guiText* text = button.getCaption(index);
        return text ? std::string(Engine::cString(text->getText()).c_str()) : std::string("<none>");
    }
    sRGBA probe(guiButton& button, const int (&at)[2])
    {
        // A frame is drawn for each probe, so the pixel shows the button's present group and not
        // an earlier one.
        drawFrame([&] { button.draw(); });
        return pixel(at[0], at[1]);
    }
    // A press and a release on the hovered button.
    static int click(guiButton& button)
    {
        // The hover is set before the press, as the pointer would have it, and only the release's
        // result is returned.
        button.setHovered(true);
        button.onClick(true);
        return button.onClick(false);
    }
    int count(const char* event) const
    {
        return static_cast<int>(std::count(reports->events.begin(), reports->events.end(), event));
    }

    std::unique_ptr<Engine::cXML> layout;
};

// The tests compare channels loosely, so shading in the art doesn't matter. Grey needs red and
// green within 30 of blue and blue above 60, which rules out black: 120, 110, 115 passes, while
// 10, 10, 10 does not.
bool grey(const sRGBA& c) { return std::abs(c.r - c.b) < 30 && std::abs(c.g - c.b) < 30 && c.b > 60; }
bool blue(const sRGBA& c) { return c.b > c.r + 50 && c.b > c.g + 20; }
bool green(const sRGBA& c) { return c.g > c.r + 40 && c.g > c.b + 40; }

TEST_F(SocialButtons, TheFacebookButtonShowsEachStateWithItsGroupCaptionsAndEvents)
{
    configure("<key>Likes</key><array><integer>900</integer></array>", false);
    initFacebook(new cSurvivalFBDelegate());
    cFacebookButton button(105, layout.get(), "btnfacebook");
    EXPECT_EQ(cFacebookButton::current(), &button);

    struct sExpect {
        int32_t state;
        unsigned group;
        const char* caption0;
        const char* caption1;   // null: the page's likes
        // Both event numbers are totals since the test began, not the events of one step.
        int loginEvents;
        int likeEvents;
        bool (*colour)(const sRGBA&);
    };
    // The component's state, the button's group and the state the button last showed are compared
    // separately, because the button can lag behind the component until its update runs.
    const auto check = [&](const sExpect& e) {
        SCOPED_TRACE(e.state);
        EXPECT_EQ(getFacebookState(), e.state);
        EXPECT_EQ(button.getState(), e.group);
        EXPECT_EQ(button.shownState(), e.state);
        EXPECT_EQ(caption(button, 0), e.caption0);
        // Logged in: the page's likes as the component knows them.
        EXPECT_EQ(caption(button, 1), e.caption1 ? e.caption1 : std::to_string(getFacebookGroupLikes()));
        EXPECT_EQ(count("tap_facebook_login_in_options"), e.loginEvents);
        EXPECT_EQ(count("tap_facebook_like_in_options"), e.likeEvents);
        const sRGBA colour = probe(button, kFacebookProbe);
        EXPECT_TRUE(e.colour(colour)) << colour;
    };
    check({0, 0, "Login", "", 0, 0, grey});

    // Logged in elsewhere (the options dialog): the button's update finds the new state.
    loginFacebook(nullptr);
    // The login is answered by a queued task, so the drain must come before the update that is to
    // notice the change from state 0 to 1.
    drain();
    button.update(kDt);
    check({1, 1, "", nullptr, 1, 0, blue});
    button.update(kDt);
    EXPECT_EQ(count("tap_facebook_login_in_options"), 1) << "no refresh without a change";

    // A click starts the like flow; the page is already liked; the answer refreshes.
    click(button);
    drain();
    button.update(kDt);
    EXPECT_GE(count("tap_facebook_login_in_options"), 2) << "the click refreshes";
    // The click and the update may each refresh, so the number of events isn't fixed. The current
    // counts are passed in, which leaves state, group, captions and colour as what this check
    // really tests.
    check({2, 2, "", nullptr, count("tap_facebook_login_in_options"), count("tap_facebook_like_in_options"), green});
    EXPECT_GE(count("tap_facebook_like_in_options"), 1);

    // In state 2 a click starts no like flow, but still refreshes (and reports).
    const std::string before = readWholeFile(folders.documents() + "/outbox/social.log");
    const int likes = count("tap_facebook_like_in_options");
    click(button);
    drain();
    EXPECT_EQ(readWholeFile(folders.documents() + "/outbox/social.log"), before) << "no request";
    // The like event comes from the refresh in state 2, so it grows by one even though the log
    // shows that no request went out.
    EXPECT_EQ(count("tap_facebook_like_in_options"), likes + 1);
    EXPECT_EQ(button.getState(), 2u);
}

TEST_F(SocialButtons, TheTwitterButtonShowsTheCountOnceAnAccountExistsAndTweetsItsBody)
{
    configure("", false);
    initTwitter();
    cTwitterButton button(104, layout.get(), "btntwitter");
    // This isn't the TweetUrl that configure() writes, so the button's address doesn't come from
    // the config.
    EXPECT_EQ(button.url(), "https://brickguard.example/");
    EXPECT_EQ(button.body(), "twitter_options_body") << "no string manager here: the key itself";
    EXPECT_EQ(button.getState(), 0u);
    EXPECT_EQ(caption(button, 0), "");
    EXPECT_EQ(caption(button, 1), "Twitter");
    EXPECT_TRUE(grey(probe(button, kTwitterProbe))) << probe(button, kTwitterProbe);

    // Without an account the click asks and stays in group 0.
    click(button);
    EXPECT_EQ(count("tap_twitter_login_in_options"), 1);
    EXPECT_EQ(button.getState(), 0u) << "a click does not toggle the box";

    // The button learns of the new account only by the next click. Its group and count change
    // during that click, without a drain.
    configure("", true);
    click(button);
    EXPECT_EQ(button.getState(), 1u);
    EXPECT_EQ(caption(button, 0), "0");
    EXPECT_TRUE(blue(probe(button, kTwitterProbe))) << probe(button, kTwitterProbe);

    click(button);
    drain();
    // Two clicks were made with an account but one post is counted: the first only moved the
    // button to group 1.
    EXPECT_EQ(count("tap_twitter_post_in_options"), 1);
    // The text is the body, a space and the configured hash tag, with the button's address on the
    // next line.
    EXPECT_EQ(readWholeFile(folders.documents() + "/outbox/tweet-1.txt"),
              "twitter_options_body #brickguard\nhttps://brickguard.example/\n");
    EXPECT_EQ(button.getState(), 1u) << "the completion refreshes";
    {
        // The newest button becomes the current one. When it is destroyed the current button is
        // null and does not fall back to the first, which is still alive here.
        cTwitterButton second(104, layout.get(), "btntwitter");
        EXPECT_EQ(cTwitterButton::current(), &second);
    }
    EXPECT_EQ(cTwitterButton::current(), nullptr);
    cTwitterButton::refresh();   // no current button: nothing to do
}

TEST_F(SocialButtons, RewardsAreOfferedUntilTheirFlagIsSet)
{
    const struct {
        const char* key;
        bool (*available)();
    } cases[] = {{"is_twitted", &cTwitterButton::isTweetRewardAvailable},
                 {"is_facebook_posted", &cFacebookButton::isPostRewardAvailable}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // A flag that was never stored counts like a stored 0: the reward is still on offer.
        EXPECT_TRUE(c.available());
        cGameState::setInt(c.key, 0);
        EXPECT_TRUE(c.available());
        // Any value but 0 ends the offer, negative ones included, so the test is not "greater than
        // 0".
        for (int value : {1, -1, 7}) {
            cGameState::setInt(c.key, value);
            EXPECT_FALSE(c.available()) << value;
        }
    }
}

TEST_F(SocialButtons, MailButtonsOpenTheComposerWithTheirMessageFile)
{
    configure("", false);
    // The presenter must be set before the first click. This fixture's TearDown() doesn't clear
    // it, so the test does so at its end.
    setMailPresenter();
    cMailButton support(106, layout.get(), "btnsupport", 3);
    EXPECT_EQ(support.table(), "mail/support.xml");
    // This button has no "message", so its table is empty, yet its click must still produce a
    // mail.
    auto bare = parse("<root><btn><button><out texture=\"menu/small_out\" rect=\"256,0,176,48\" "
                      "position=\"24,220\"/></button></btn></root>");
    cMailButton plain(107, bare.get(), "btn", 2);
    EXPECT_EQ(plain.table(), "");
    for (cMailButton* button : {&support, &plain}) {
        click(*button);
        drain();
    }
    std::string outbox;
    int mails = 0;
    // The directory's order is unspecified, so the files are joined and the address is looked for
    // in the whole text.
    for (const auto& entry : std::filesystem::directory_iterator(folders.documents() + "/outbox")) {
        outbox += readWholeFile(entry.path().string());
        ++mails;
    }
    EXPECT_EQ(mails, 2) << outbox;
    EXPECT_NE(outbox.find("support@brickguard.example"), std::string::npos) << "the support table's text: " << outbox;
    clearMailPresenter();
}

} // namespace
