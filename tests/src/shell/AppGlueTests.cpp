// The game's platform glue: reminder ids of local notifications, the mail
// composer stand-in (outbox, subjects, modal pause, result callback), the
// edition probe and the launch handler.

#include "src/StateFixture.h"

#include "shell/AppGlue.h"
#include "store/cStoreOverlays.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace state_test;

// Fixture for glue functions that keep their state in globals: the reminder request, the mail
// callback and presenter, the device and the modal pause. SetUp() puts them into a known state and
// TearDown() undoes it, so no test sees what another left. Mail results are delivered through the
// main-thread queue, so a test composes, runs the queued tasks and then looks at what record()
// collected.
class AppGlueTest : public StateFixture {
protected:
    void SetUp() override
    {
        StateFixture::SetUp();
        // -1 stands for no reminder requested, the value the refused ids must leave behind.
        setReminderRequest(-1);
        // Saved before the first assertion, because TearDown() puts this device back even when
        // SetUp() fails.
        m_savedDevice = Platform::getDevice();
        Platform::sDeviceInfo device;
        ASSERT_TRUE(Platform::findDevicePreset("iphone5", device));
        Platform::setDevice(device);
        // detectDevice() follows each setDevice(), here and in TearDown(), so that detection works
        // from the device just set.
        Platform::detectDevice();
        Platform::clearMainThreadTasks();
        Platform::clearShownAlerts();
        s_results.clear();
        setMailCallback(nullptr);
        clearMailPresenter();
    }
    void TearDown() override
    {
        setMailCallback(nullptr);
        clearMailPresenter();
        // The flag is global. A test that ends with the composer still up would otherwise leave
        // the game held for the next one.
        cApp::m_modalPause = false;
        Platform::cancelAllLocalNotifications();
        Platform::setDevice(m_savedDevice);
        Platform::detectDevice();
        StateFixture::TearDown();
    }
    Platform::sDeviceInfo m_savedDevice;

    // Writes the whole plist anew, so entries from an earlier call are gone and config("") goes
    // back to the bare defaults. The reload makes the glue see the new file.
    void config(const std::string& entries)
    {
        folders.writeBundlePlist("config", "<key>Type</key><integer>-1</integer><key>IsLite</key><false/>" + entries);
        Platform::reloadBundlePropertyLists();
    }

    // Returns the full text of each mail, in no particular order. The folder may not exist before
    // the first mail, and directory_iterator would throw on a missing path, so that case gives an
    // empty list.
    std::vector<std::string> outbox() const
    {
        std::vector<std::string> mails;
        const std::filesystem::path folder = std::filesystem::path(folders.documents()) / "outbox";
        if (!std::filesystem::exists(folder))
            return mails;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            mails.push_back(readWholeFile(entry.path().string()));
        return mails;
    }

    // The mail callback takes no object, so the function and the vector it fills are static. The
    // vector therefore outlives a test and is cleared in SetUp().
    static void record(int result, int type) { s_results.emplace_back(result, type); }
    static std::vector<std::pair<int, int>> s_results;
};

std::vector<std::pair<int, int>> AppGlueTest::s_results;

TEST_F(AppGlueTest, OnlyAReminderIdSetsTheRequestAndEveryNotificationCancelsTheScheduledOnes)
{
    struct sCase {
        const char* id;   // null: no user information
        int request;
        bool cancels;
    };
    // Only "cr_" followed by nothing but digits yields an id, so "cr_7x" is refused as a whole and
    // not read as 7. 99999999999 does not fit a 32-bit int and is refused too. Without user
    // information the handler leaves the scheduled notifications alone.
    const sCase cases[] = {
        {"cr_7", 7, true},      {"cr_123", 123, true}, {"r1", -1, true},     {"cr_", -1, true},
        {"c", -1, true},        {"cr", -1, true},      {"cr_7x", -1, true},  {"xx_7", -1, true},
        {"cr_99999999999", -1, true}, {nullptr, -1, false},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.id ? c.id : "no user information");
        setReminderRequest(-1);
        // Something must be scheduled for the cancelling to be seen: the list is empty afterwards
        // just when the handler cancelled.
        Platform::scheduleLocalNotification("cr_1", L"come back", 100);
        Platform::sLocalNotification notification;
        if (c.id)
            notification.userInfo["Id"] = c.id;
        didReceiveLocalNotificationNotify(&notification);
        EXPECT_EQ(getReminderRequest(), c.request);
        EXPECT_EQ(Platform::getScheduledLocalNotifications().empty(), c.cancels);
        Platform::cancelAllLocalNotifications();
    }
    didReceiveLocalNotificationNotify(nullptr);
    EXPECT_TRUE(log.contains("notification.userInfo is equal 'nullptr'"));
}

TEST_F(AppGlueTest, TheComposedMailGoesToTheOutboxWithItsSubjectAndTheResultReachesTheCallback)
{
    // The subject has two placeholders to show that only the first is replaced by the signature;
    // the second stays as a literal %s in the expected text.
    folders.writeDocumentsFile("mail/subscribe.xml",
                               "<mail><Type string=\"1\"/><Address string=\"news@example.org\"/>"
                               "<Subject string=\"Hello (%s) again %s\"/><Body string=\"&lt;p&gt;Hi&lt;/p&gt;\"/></mail>");
    folders.writeDocumentsFile("mail/plain.xml", "<mail><Subject string=\"Just this\"/></mail>");
    folders.writeDocumentsFile("mail/bare.xml", "<mail/>");
    folders.writeBundlePlist("Info", "<key>CFBundleVersion</key><string>2.5</string>"
                                     "<key>CFBundleIdentifier</key><string>com.brickguard.game</string>");
    config("<key>MailStandIn</key><dict><key>Result</key><string>sent</string></dict>");
    startStores();
    setMailCallback(record);
    setMailPresenter();
    const std::string signature = mailSignature();
    EXPECT_EQ(signature.rfind("com.brickguard.game 2.5 (", 0), 0u) << signature;

    struct sCase {
        const char* table;
        int type;
        std::string subject;
        int reportedType;
    };
    // The first case passes type -1 and reports the 1 from its mail file. The other two files have
    // no Type, so the type passed in, 2 or 5, comes back. A mail without a subject gets the
    // signature alone.
    const sCase cases[] = {
        {"subscribe", -1, "Subject: Hello (" + signature + ") again %s", 1},
        {"plain", 2, "Subject: Just this", 2},
        {"bare", 5, "Subject: " + signature, 5},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.table);
        // Emptied for each case, so the single mail found below is the one just composed.
        std::filesystem::remove_all(std::filesystem::path(folders.documents()) / "outbox");
        s_results.clear();
        ASSERT_TRUE(composeMail(c.table, c.type));
        EXPECT_TRUE(cApp::m_modalPause) << "the game holds while the composer is up";
        EXPECT_TRUE(s_results.empty()) << "the result comes later, on the main-thread queue";
        const auto mails = outbox();
        ASSERT_EQ(mails.size(), 1u);
        // The newline makes the match run to the end of the line, so extra text after the subject
        // would fail.
        EXPECT_NE(mails[0].find(c.subject + "\n"), std::string::npos) << mails[0];
        // Running the queue delivers the result: the pause is lifted and the callback gets 2, the
        // code for a sent mail, with the type.
        Platform::runMainThreadTasks();
        EXPECT_FALSE(cApp::m_modalPause);
        ASSERT_EQ(s_results.size(), 1u);
        EXPECT_EQ(s_results[0], std::make_pair(2, c.reportedType));
    }
    EXPECT_NE(outbox().empty(), true);
    EXPECT_TRUE(log.contains("Mail sent."));
}

TEST_F(AppGlueTest, TheConfiguredResultIsReportedAndAnUnknownOneCountsAsCancelled)
{
    folders.writeDocumentsFile("mail/plain.xml", "<mail><Subject string=\"Just this\"/></mail>");
    startStores();
    setMailCallback(record);
    setMailPresenter();
    struct sCase {
        const char* result;
        int code;
        const char* line;
    };
    for (const sCase& c : {sCase{"saved", 1, "Mail saved."}, sCase{"failed", 3, "Mail send error:"},
                           sCase{"cancelled", 0, "Mail send canceled."}, sCase{"whatever", 0, "Mail send canceled."}}) {
        SCOPED_TRACE(c.result);
        // The configuration changes after the presenter was set, so the result has to be looked up
        // for each mail and not once at the start. The codes are those of MessageUI: cancelled 0,
        // saved 1, sent 2, failed 3.
        config(std::string("<key>MailStandIn</key><dict><key>Result</key><string>") + c.result +
               "</string></dict>");
        s_results.clear();
        ASSERT_TRUE(composeMail("plain", 4));
        Platform::runMainThreadTasks();
        ASSERT_EQ(s_results.size(), 1u);
        EXPECT_EQ(s_results[0].first, c.code);
        EXPECT_TRUE(log.contains(c.line));
    }
}

TEST_F(AppGlueTest, WithoutMailOrAPresenterNothingIsComposedAndTheGameIsNotHeld)
{
    startStores();
    config("<key>MailStandIn</key><dict><key>CanSendMail</key><false/></dict>");
    setMailPresenter();
    EXPECT_FALSE(composeMail("plain", 1));
    ASSERT_EQ(Platform::getShownAlerts().size(), 1u);
    EXPECT_EQ(Platform::getShownAlerts()[0].title, "No Mail Accounts");
    EXPECT_EQ(Platform::getShownAlerts()[0].message, "Please set up a Mail account in order to send email.");

    // Mail is possible again with the plain configuration, so this refusal comes from the missing
    // presenter alone. It is logged and shows no further mail alert.
    config("");
    clearMailPresenter();
    EXPECT_FALSE(composeMail("plain", 1));
    EXPECT_FALSE(cApp::m_modalPause);
    EXPECT_TRUE(log.contains("(EE) Call 'initOnline()' function!"));
    EXPECT_TRUE(outbox().empty());
}

TEST_F(AppGlueTest, TheSiblingEditionIsFoundOnlyThroughTheConfiguredSchemes)
{
    config("<key>FacebookAppId</key><string>42</string>");
    EXPECT_FALSE(isSiblingEditionInstalled()) << "no schemes by default";
    // A scheme is "fb", the app id and an edition suffix, so id 42 gives "fb42free". One match
    // among the four is enough, while "fb43free" below belongs to another id.
    for (const char* scheme : {"fb42free", "fb42freehd", "fb42full", "fb42fullhd"}) {
        config(std::string("<key>FacebookAppId</key><string>42</string><key>OpenableURLSchemes</key><array><string>") +
               scheme + "</string></array>");
        EXPECT_TRUE(isSiblingEditionInstalled()) << scheme;
    }
    config("<key>FacebookAppId</key><string>42</string><key>OpenableURLSchemes</key><array><string>fb43free</string>"
           "</array>");
    EXPECT_FALSE(isSiblingEditionInstalled());
    // An empty scheme and a text without "://" are both refused.
    EXPECT_FALSE(canOpenURL("://x"));
    EXPECT_FALSE(canOpenURL("no scheme"));
}

TEST_F(AppGlueTest, TheLaunchTurnsOfferWallPointsIntoStarsAndTheIdleTimerOn)
{
    config("<key>TapJoyAppID</key><string>a</string><key>TapjoyAppSecretKey</key><string>s</string>");
    makeState();
    std::vector<bool> switched;
    // The handler holds a reference to a local vector, so it is removed again before the test
    // ends. Switching the timer off first makes the launch's switch visible as the second entry.
    setIdleTimerHandler([&switched](bool on) { switched.push_back(on); });
    setIdleTimerEnabled(false);
    applicationDidFinishLaunchingNotify();
    setIdleTimerHandler(nullptr);
    EXPECT_TRUE(isIdleTimerEnabled());
    EXPECT_EQ(switched, (std::vector<bool>{false, true}));
    EXPECT_TRUE(isTapjoyStarted());
    ASSERT_NE(getTapjoyPointsCallback(), nullptr);
    const int32_t before = cApp::m_gameState->getStars();
    // Calls the callback as the offer wall would: 7 points add 7 stars to the game state, which is
    // why makeState() had to come first.
    getTapjoyPointsCallback()(7);
    EXPECT_EQ(cApp::m_gameState->getStars(), before + 7);
    releaseTapjoy();
}

} // namespace
