// The options page over its own layout: slider polling, the co-op
// disabling, the network popup, a layout without the optional elements,
// the device id and restore buttons, the progress reset, the save on
// release and the one request for the saved profiles.

#include "src/MenuFixture.h"

#include "menus/cCredits.h"
#include "menus/cMessageBox.h"
#include "state/cResumeGame.h"
#include "cInAppPurchase.h"
#include "online/cInAppPurchase_linux.h"
#include "options/cOptions.h"
#include "options/cProfileDialog.h"
#include "system/buttons/guiButton.h"
#include "system/buttons/guiCheckBox.h"
#include "system/lists/guiListAdv.h"
#include "system/widgets/guiManager.h"
#include "system/lists/guiSlider.h"
#include "system/widgets/guiText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace {

// Centres of the page's widgets on the 1024 x 768 screen (the panel sits at 212, 134).
constexpr float kProfile[2] = {324, 378};
// The three buttons of this row share y 438 and stand 188 pixels apart (324, 512, 700), the same
// column step the layout test at the end of the file checks.
constexpr float kFacebook[2] = {324, 438};
constexpr float kTwitter[2] = {512, 438};
constexpr float kRestore[2] = {700, 438};
constexpr float kCredits[2] = {316, 498};
constexpr float kUserId[2] = {604, 498};
constexpr float kClose[2] = {512, 570};
// The close button of the profile dialog (at 252, 174).
constexpr float kProfileClose[2] = {660, 498};
// The profile dialog's reset button, the message box's OK, the confirmation's buttons.
constexpr float kResetProgress[2] = {364, 498};
constexpr float kBoxOk[2] = {512, 448};
// The two confirmation buttons lie 98 pixels either side of x 512, where a single OK button
// stands, so a tap on kBoxOk would fall between them.
constexpr float kConfirmKeep[2] = {414, 448};
constexpr float kConfirmReset[2] = {610, 448};
// The OK button of the network popup.
constexpr float kPopupOk[2] = {512, 448};

// The fixture owns one options page at a time and drives it by hand: open() builds it, frame()
// feeds it one step of input, and tapAt() runs frames while a touch is played.
class OptionsTest : public MenuFixture {
protected:
    // The page is destroyed before the base fixture takes down its own state. Left to the member's
    // destructor, it would outlive that teardown.
    void TearDown() override
    {
        options.reset();
        MenuFixture::TearDown();
    }

    // Builds the page as a loading screen would, one loadStep() at a time until it answers 1. The
    // cap of 100 steps turns a page that never finishes into a failed isBuilt() check instead of a
    // hang. A test that opens twice releases the first page before calling this again.
    cOptions& open()
    {
        options = std::make_unique<cOptions>();
        options->precache();
        int steps = 0;
        while (options->loadStep() != 1 && steps < 100)
            ++steps;
        EXPECT_TRUE(options->isBuilt());
        return *options;
    }

    // One frame of the options; answers whether they close.
    bool frame(float dt = kDt) { return options->processInput(dt); }

    bool tapAt(const float (&point)[2])
    {
        bool closed = false;
        // frame() stands on the left of the || so that it runs on each call even after the page
        // has asked to close. With the operands swapped, the rest of the tap would be skipped.
        tap(point[0], point[1], [&] { closed = frame() || closed; });
        return closed;
    }

    std::unique_ptr<cOptions> options;
};

// The sliders run from 0 to 100 while the stored settings run from 0 to 1, so 0.5 shows as 50 and
// a slider at 80 is stored as 0.8.
TEST_F(OptionsTest, SlidersApplyMovesOfMoreThanOneUnitAtMostFiveTimesASecond)
{
    cGameState::setFloat("Music", 0.5f);
    cGameState::setFloat("Sound", 0.5f);
    open();
    ASSERT_NE(options->musicSlider(), nullptr);
    ASSERT_NE(options->soundSlider(), nullptr);
    EXPECT_FLOAT_EQ(options->musicSlider()->getValue(), 50.0f);
    frame();   // the first poll

    // From 50 to 51 is exactly one unit, the largest difference that must still be ignored. The
    // thirty frames leave time for several polls, so the unchanged value is not just a poll that
    // has yet to come.
    options->musicSlider()->setValue(51.0f);
    for (int i = 0; i < 30; ++i)
        frame();
    EXPECT_FLOAT_EQ(options->musicValue(), 50.0f) << "one unit is not a move";
    EXPECT_FLOAT_EQ(cGameState::getFloat("Music", 0), 0.5f);

    // Two frames of 0.1 s add up to 0.2 s, one polling interval at five polls a second, so the
    // move must have been applied by the second frame.
    options->soundSlider()->setValue(80.0f);
    frame(0.1f);
    frame(0.1f);
    EXPECT_FLOAT_EQ(options->soundValue(), 80.0f);
    EXPECT_FLOAT_EQ(cGameState::getFloat("Sound", 0), 0.8f);

    // A knob moved every frame for a second is applied at most five times.
    int applied = 0;
    float last = options->musicValue();
    for (int i = 0; i < 60; ++i) {
        // The knob jumps 80 units between frames, far over the threshold, so only the polling
        // interval can hold a move back. An application is counted by a change of musicValue(); a
        // poll that reads the same value as the one before it adds nothing.
        options->musicSlider()->setValue(i % 2 ? 10.0f : 90.0f);
        frame();
        if (options->musicValue() != last)
            ++applied;
        last = options->musicValue();
    }
    EXPECT_GE(applied, 4);
    EXPECT_LE(applied, 5);
}

TEST_F(OptionsTest, InCoopTheMailSocialCreditsAndRestoreButtonsAreDisabled)
{
    // Mode 0 is the control: the same six widgets must be enabled there and disabled in mode 2,
    // which rules out a layout that has them disabled from the start.
    for (int mode : {0, 2}) {
        SCOPED_TRACE(mode);
        cApp::m_gameState->m_gameMode = mode;
        open();
        for (int id : {cOptions::ID_TWITTER, cOptions::ID_FACEBOOK, cOptions::ID_SUPPORT, cOptions::ID_TELLAFRIEND,
                       cOptions::ID_CREDITS, cOptions::ID_RESTORE}) {
            guiObject* widget = options->getObject(id);
            ASSERT_NE(widget, nullptr) << id;
            EXPECT_EQ(widget->isEnabled(), mode != 2) << id;
        }
        for (int id : {cOptions::ID_MUSIC, cOptions::ID_SOUND, cOptions::ID_PROFILE, cOptions::ID_USERID})
            EXPECT_TRUE(options->getObject(id)->isEnabled()) << id;
        options->release();
    }
    // The game state is reached through cApp and not owned by this test, so the mode is put back
    // to 0 by hand.
    cApp::m_gameState->m_gameMode = 0;
}

TEST_F(OptionsTest, OfflineTheSocialButtonsOpenThePopupWhichTakesAllInput)
{
    network->up = false;
    open();
    for (const auto* button : {&kFacebook, &kTwitter}) {
        // A false answer means the page stays open. Each round goes through the whole cycle, popup
        // opened, taps swallowed, popup closed by its OK, so the second button starts from a page
        // without a popup.
        EXPECT_FALSE(tapAt(*button));
        ASSERT_NE(options->popup(), nullptr);
        EXPECT_FALSE(tapAt(kClose)) << "the close button is under the popup";
        EXPECT_FALSE(tapAt(kCredits));
        EXPECT_FALSE(options->credits()->isShown());
        EXPECT_NE(options->popup(), nullptr);
        // The OK lies only ten pixels below the centre of kTwitter. The null popup afterwards also
        // shows that this tap did not reach the button underneath and open a new one.
        EXPECT_FALSE(tapAt(kPopupOk));
        EXPECT_EQ(options->popup(), nullptr);
    }
    EXPECT_TRUE(reports->has("tap_options_facebook"));
    EXPECT_TRUE(reports->has("tap_options_twitter"));

    network->up = true;
    // With the network back, the same tap opens no popup, and the close button that was blocked
    // before now answers true.
    EXPECT_FALSE(tapAt(kFacebook));
    EXPECT_EQ(options->popup(), nullptr);
    EXPECT_TRUE(tapAt(kClose));
    EXPECT_TRUE(reports->has("tap_close_in_options"));
}

TEST_F(OptionsTest, ALayoutWithoutTheOptionalElementsLacksOnlyThoseWidgets)
{
    std::string layout = packFile("options/options.xml");
    // These elements have a closing tag, so each cut runs from "<tag" through the end of "</tag>".
    // The version element further down closes itself, and its cut ends two characters after the
    // start of "/>".
    for (const char* tag : {"btnuserid", "btnfacebook", "btntwitter"}) {
        const size_t from = layout.find(std::string("<") + tag);
        const std::string end = std::string("</") + tag + ">";
        const size_t to = layout.find(end);
        ASSERT_NE(from, std::string::npos);
        layout.erase(from, to + end.size() - from);
    }
    const size_t version = layout.find("<gameversion");
    layout.erase(version, layout.find("/>", version) + 2 - version);
    folders.writeDocumentsFile("options/options.xml", layout);
    // The old file manager is destroyed before the new one is made; a plain assignment would build
    // the new one while the old still lived. The new manager then finds the edited layout in the
    // documents folder.
    files.reset();
    files = std::make_unique<Engine::cFileManager>("", "pack");

    open();
    // ID_FULLSCREEN belongs in this list although nothing was cut for it: the layout in the pack
    // has no such element.
    for (int id : {cOptions::ID_USERID, cOptions::ID_FACEBOOK, cOptions::ID_TWITTER, cOptions::ID_VERSION,
                   cOptions::ID_FULLSCREEN})
        EXPECT_EQ(options->getObject(id), nullptr) << id;
    for (int id : {cOptions::ID_MUSIC, cOptions::ID_SOUND, cOptions::ID_PROFILE, cOptions::ID_SUPPORT,
                   cOptions::ID_TELLAFRIEND, cOptions::ID_CREDITS, cOptions::ID_RESTORE})
        EXPECT_NE(options->getObject(id), nullptr) << id;
    EXPECT_FALSE(tapAt(kFacebook)) << "nothing lies there";
    EXPECT_EQ(options->popup(), nullptr);
}

// Only a test layout has the fullscreen box: this platform cannot switch,
// so a tap leaves it in state 1.
TEST_F(OptionsTest, TheFullscreenBoxSnapsBackToStateOne)
{
    std::string layout = packFile("options/options.xml");
    const std::string sprite = "texture=\"menu/check_off\" rect=\"368,192,36,36\" position=\"500,20\"";
    const std::string box = "<chkfullscreen deep=\"0.03\"><button state=\"1\"><out " + sprite +
                            "/><group group_id=\"0\"><out " + sprite + "/></group><group group_id=\"1\"><out " +
                            sprite + "/></group></button></chkfullscreen>";
    // The box goes in just before the last closing dialog tag, which makes it the last child of
    // the page's dialog.
    layout.insert(layout.rfind("</dialog>"), box);
    folders.writeDocumentsFile("options/options.xml", layout);
    files.reset();
    files = std::make_unique<Engine::cFileManager>("", "pack");
    open();
    auto* check = dynamic_cast<guiCheckBox*>(options->getObject(cOptions::ID_FULLSCREEN));
    ASSERT_NE(check, nullptr);
    // The listener is a lambda without captures, so it can only report through a static. The flag
    // is cleared on its own line because a static's initializer runs just once, even if the test
    // is repeated in one process.
    static bool s_clicked;
    s_clicked = false;
    check->addActionListener(Engine::cString("release"), [](guiObject*) { s_clicked = true; }, nullptr);
    ASSERT_EQ(check->getState(), 1u);
    // The 36 x 36 sprite at (500, 20) has its centre at (518, 38) in the panel, which is (730,
    // 172) on the screen.
    tap(212 + 518, 134 + 38, [&] { frame(); });
    // The click must be seen as well as the state: a tap that missed the box would also leave it
    // in state 1.
    EXPECT_TRUE(s_clicked);
    EXPECT_EQ(check->getState(), 1u) << "toggled by the tap, then put back";
}

TEST_F(OptionsTest, TheDeviceIdIsShownAndCopiedAndTheVersionIsShown)
{
    open();
    auto* button = dynamic_cast<guiButton*>(options->getObject(cOptions::ID_USERID));
    ASSERT_NE(button, nullptr);
    ASSERT_NE(button->getCaption(0), nullptr);
    const Engine::cString id = Platform::getDeviceId();
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(button->getCaption(0)->getText(), Engine::cWString(id));
    // The pasteboard is filled with another text first, so the id found afterwards can only have
    // come from the tap.
    Platform::copyToPasteboard(Engine::cString("something else"));
    tapAt(kUserId);
    EXPECT_EQ(Platform::getPasteboard(), id);

    auto* version = dynamic_cast<guiText*>(options->getObject(cOptions::ID_VERSION));
    ASSERT_NE(version, nullptr);
    EXPECT_FALSE(version->getText().empty());
}

TEST_F(OptionsTest, RestoreReportsAndAsksTheStoreToRestore)
{
    // The order matters: the plist is written, the property lists are read again, the purchases
    // are loaded from them, and only then is the store made and the page opened.
    folders.writeBundlePlist("config", "<key>StoreStandIn</key><dict><key>PaymentsAllowed</key><true/></dict>");
    Platform::reloadBundlePropertyLists();
    Engine::loadPurchasesConfig();
    g_in_app_purchase = new Engine::cInAppPurchase_linux();
    open();
    tapAt(kRestore);
    EXPECT_TRUE(reports->has("tap_restorepurchases_in_options"));
    EXPECT_TRUE(log.contains("(II) Store stand-in: restoring")) << log.text();
    g_in_app_purchase = nullptr;
    Platform::reloadBundlePropertyLists();
}

TEST_F(OptionsTest, ResetProgressDropsTheResumeFileAndTheStarsAndSetsTheAdsByEdition)
{
    // Both editions start from the same progress, set up anew in each round, because the first
    // round's reset has wiped it.
    for (bool lite : {false, true}) {
        SCOPED_TRACE(lite);
        cApp::m_gameState->m_lite = lite;
        cApp::m_gameState->setStars(75);
        cGameState::setInt("finish_missions_count", 4);
        ASSERT_EQ(cGameState::getInt("finish_missions_count", 0), 4);
        const std::string resume = getResumeGamePath();
        ASSERT_FALSE(resume.empty());
        writeWholeFile(folders.documents() + "/" + resume, "resume");
        // The file manager is made again after the resume file is written, and the file's presence
        // is asserted before the reset; otherwise its absence afterwards would prove nothing.
        files.reset();
        files = std::make_unique<Engine::cFileManager>("", "pack");
        ASSERT_TRUE(hasResumeGame());

        cOptions::resetProgress();
        EXPECT_FALSE(hasResumeGame());
        EXPECT_EQ(cApp::m_gameState->getStars(), 0);
        EXPECT_EQ(cGameState::getInt("finish_missions_count", 0), 0);
        // The default of -1 differs from both expected values, so a reset that left the key unset
        // would fail in either edition.
        EXPECT_EQ(cGameState::getInt("ads_disabled", -1), lite ? 0 : 1);
    }
}

TEST_F(OptionsTest, ReleaseSavesAndEachOpeningAsksForTheSavedProfilesOnce)
{
    for (int opening = 0; opening < 2; ++opening) {
        open();
        ASSERT_NE(options->profileDialog(), nullptr);
        // open() has already driven the loading to its end. The five extra steps check that
        // further calls do not send the request again.
        for (int i = 0; i < 5; ++i)
            options->loadStep();
        EXPECT_EQ(options->profileDialog()->listRequests(), 1);
        // The log keeps growing over both openings, so the save is measured as a difference around
        // release() and not as a total.
        const int saves = log.count("--- SaveGame ---");
        options->release();
        EXPECT_EQ(log.count("--- SaveGame ---"), saves + 1);
        EXPECT_EQ(options->profileDialog(), nullptr);
    }
}

TEST_F(OptionsTest, TheProfileDialogOpensAndTheCreditsShowOverThePage)
{
    open();
    EXPECT_FALSE(tapAt(kProfile));
    ASSERT_TRUE(options->profileDialog()->isShown());
    EXPECT_TRUE(reports->has("tap_restart_in_options"));
    EXPECT_FALSE(tapAt(kProfileClose));
    EXPECT_FALSE(options->profileDialog()->isShown());

    EXPECT_FALSE(tapAt(kCredits));
    EXPECT_TRUE(options->credits()->isShown());
    drawFrame([&] { options->draw(); });
    savePng();
    // A back request with the credits up closes only the credits. The page must also clear the
    // flag, or the next frame would take the same request as one to close the options.
    cApp::m_backRequest = true;
    EXPECT_FALSE(frame());
    EXPECT_FALSE(options->credits()->isShown());
    EXPECT_FALSE(cApp::m_backRequest);
}

TEST_F(OptionsTest, TheProfileDialogListsBackupsShowsErrorsAndResetsThroughTheConfirmation)
{
    open();
    tapAt(kProfile);
    cProfileDialog* dialog = options->profileDialog();
    ASSERT_TRUE(dialog->isShown());
    ASSERT_EQ(cProfileDialog::current(), dialog);
    ASSERT_NE(dialog->list(), nullptr);

    tgn::sSaveInfo first;
    first.human_name = L"Missions: 3, Score: 120";
    first.profile_id = "p1";
    first.score = 120;
    tgn::sSaveInfo second = first;
    second.profile_id = "p2";
    // The answers arrive through static functions that take no dialog, which is why the test first
    // checks that current() is the dialog on the page.
    cProfileDialog::onProfilesList({first, second});
    EXPECT_EQ(dialog->list()->getItemCount(), 2u);
    cProfileDialog::onProfilesList({second});
    EXPECT_EQ(dialog->list()->getItemCount(), 1u) << "a new answer replaces the list";

    struct sCase {
        int type;
        const char* text;
    };
    // Type 1 is worded "get profile" and type 0 "list profiles". Type 9 has no name, so its text
    // keeps two spaces where the name would stand, and the log gets the warning checked below.
    for (const sCase& c : {sCase{1, "Profile backup request get profile failed with error code 404 and message : gone"},
                           sCase{0, "Profile backup request list profiles failed with error code 404 and message : gone"},
                           sCase{9, "Profile backup request  failed with error code 404 and message : gone"}}) {
        cProfileDialog::onRequestError(c.type, 404, "gone");
        ASSERT_NE(dialog->messageBox(), nullptr);
        EXPECT_EQ(dialog->messageBox()->getText(0), Engine::cWString(c.text));
    }
    EXPECT_TRUE(log.contains("cProfileBackupClient unknown request error"));
    // Closing the box closes the profile dialog too.
    frame();
    tapAt(kBoxOk);
    EXPECT_EQ(dialog->messageBox(), nullptr);
    EXPECT_FALSE(dialog->isShown());

    // Reset: "btn_common", then the confirmation's left button goes back, its right one resets.
    cApp::m_gameState->setStars(60);
    tapAt(kProfile);
    ASSERT_TRUE(dialog->isShown());
    tapAt(kResetProgress);
    ASSERT_NE(dialog->confirmation(), nullptr);
    frame();
    EXPECT_FALSE(tapAt(kConfirmKeep));
    EXPECT_EQ(dialog->confirmation(), nullptr);
    // The 60 stars set before the dialog was opened again tell the two buttons apart: they survive
    // the left one and drop to 0 with the right one.
    EXPECT_EQ(cApp::m_gameState->getStars(), 60);
    tapAt(kResetProgress);
    frame();
    EXPECT_TRUE(tapAt(kConfirmReset)) << "the options close after a reset";
    EXPECT_EQ(cApp::m_gameState->getStars(), 0);
}

} // namespace

namespace {

// The released look of every button of the shipped options page: its left
// edge and width (the sprite size when given, else the atlas rectangle's).
std::vector<std::pair<std::string, std::pair<int, int>>> optionButtons()
{
    const std::string text = readWholeFile(std::string(BRICKGUARD_SOURCE_DIR) + "/data/pack/options/options.xml");
    std::vector<std::pair<std::string, std::pair<int, int>>> found;
    // Group 1 is the width from the rect, group 2 the left edge, group 3 the optional sprite_size
    // attribute and group 4 the width inside it. Only "out" sprites match, so a button's other
    // looks are not measured.
    const std::regex out(R"re(<out texture="menu/(?:small_out|social_[a-z_]+)" rect="\d+,\d+,(\d+),\d+" position="(\d+),\d+"( sprite_size="(\d+),\d+")?)re");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), out); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        const int width = m[4].matched ? std::stoi(m[4]) : std::stoi(m[1]);
        // The whole matched text is kept as the name; the test below searches it for sprite_size
        // and shows it in a failure.
        found.push_back({m.str(0), {std::stoi(m[2]), width}});
    }
    return found;
}

} // namespace

// The small buttons stand in a grid of three columns: none starts left of
// the first column or ends right of the last (the device id's long button
// included).
TEST(OptionsLayout, TheButtonsStayInsideTheGrid)
{
    const auto buttons = optionButtons();
    // This also guards front() on the next line, which must not be called on an empty list.
    ASSERT_GE(buttons.size(), 8u);
    int left = buttons.front().second.first, right = 0;
    for (const auto& button : buttons) {
        left = std::min(left, button.second.first);
        // Buttons with a sprite_size do not help to set the right edge. A long button that stuck
        // out would otherwise move the limit it is checked against.
        if (button.first.find("sprite_size") == std::string::npos)
            right = std::max(right, button.second.first + button.second.second);
    }
    for (const auto& button : buttons) {
        SCOPED_TRACE(button.first);
        // Left edges on the grid leave the same remainder: 24, 212 and 400 all give 24 when
        // divided by 188.
        EXPECT_EQ(button.second.first % 188, left % 188) << "on a column";
        EXPECT_LE(button.second.first + button.second.second, right);
    }
}
