// The wall-clock countdown and the reminders that invite the player back,
// over a hand-moved wall clock: their ids and times, the 90-second
// re-arming, an opened reminder, the clock moved both ways, and the other
// notifications left alone.

#include "src/StateFixture.h"

#include "shell/AppGlue.h"
#include "store/cComplexReminder.h"
#include "store/cRealTimeCountDown.h"

#include "Platform.h"
#include "logic/cStringManager.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"
#include "support/ManualWallClock.h"
#include "support/PresetDevice.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using namespace state_test;

TEST(RealTimeCountDown, RunsOnTheWallClockWhateverTheFramesDo)
{
    ManualWallClock wall;
    cRealTimeCountDown countdown(5.0f);
    EXPECT_LT(countdown.remaining(), -1e6f) << "a countdown never started has run out long ago";
    countdown.start(90.0f);
    EXPECT_FLOAT_EQ(countdown.remaining(), 90.0f);
    wall.advanceSeconds(60.0);
    EXPECT_NEAR(countdown.remaining(), 30.0f, 1e-3f);
    wall.advanceSeconds(45.0);
    EXPECT_NEAR(countdown.remaining(), -15.0f, 1e-3f);
}

TEST(RealTimeCountDown, AClockSetForwardExpiresItAndOneSetBackStartsItAgain)
{
    ManualWallClock wall;
    cRealTimeCountDown countdown;
    countdown.start(90.0f);
    wall.advanceSeconds(3600.0);
    EXPECT_LT(countdown.remaining(), 0.0f);
    countdown.start(2.0f);
    wall.advanceSeconds(-7200.0);
    EXPECT_FLOAT_EQ(countdown.remaining(), 2.0f) << "never more than its duration";
    wall.advanceSeconds(1.5);
    EXPECT_NEAR(countdown.remaining(), 0.5f, 1e-3f);
}

class Reminders : public StateFixture {
protected:
    void SetUp() override
    {
        StateFixture::SetUp();
        ASSERT_TRUE(m_device.found());
        setReminderRequest(-1);
        Platform::cancelAllLocalNotifications();
    }
    void TearDown() override
    {
        Platform::cancelAllLocalNotifications();
        setReminderRequest(-1);
        StateFixture::TearDown();
    }
    // A device whose system takes local notifications.
    PresetDevice m_device;
    // Two message keys with their translations.
    void writeFile(const std::string& intervals)
    {
        folders.writeDocumentsFile(cComplexReminder::kFileName,
                                   "<r><messages><m message=\"come_back\"/><m message=\"waves\"/></messages>"
                                   "<intervals>" + intervals + "</intervals></r>");
        folders.writeDocumentsFile("sys/strings.xml",
                                   "<Strings><s><text>come_back</text><translation>Come back</translation></s>"
                                   "<s><text>waves</text><translation>Waves!</translation></s></Strings>");
    }
    // id -> milliseconds until it fires, on the platform clock.
    static std::map<std::string, uint32_t> pending(uint32_t nowMs)
    {
        std::map<std::string, uint32_t> out;
        for (const auto& n : Platform::getScheduledLocalNotifications())
            out[n.id] = n.fireAtMs - nowMs;
        return out;
    }
};

TEST_F(Reminders, EachIntervalIsOneNotificationFromTheLastArming)
{
    writeFile("<i interval=\"3600\"/><i interval=\"86400\"/>");
    makeState();
    Engine::cStringManager strings;
    ManualClock clock(1000);
    ManualWallClock wall;
    cComplexReminder reminders;
    ASSERT_EQ(reminders.intervals().size(), 2u);
    LogCapture log;
    reminders.update();
    EXPECT_EQ(log.count("'initReminders' was invoked."), 1);
    EXPECT_EQ(pending(clock.now()), (std::map<std::string, uint32_t>{{"cr_0", 3600000u}, {"cr_1", 86400000u}}));
    for (const auto& n : Platform::getScheduledLocalNotifications())
        EXPECT_TRUE(n.text == L"Come back" || n.text == L"Waves!") << n.id.c_str();
    // 89 s later nothing moves; at 90 s both are pushed forward.
    clock.advance(89000);
    wall.advanceSeconds(89.0);
    reminders.update();
    EXPECT_EQ(log.count("'initReminders' was invoked."), 1);
    clock.advance(1000);
    wall.advanceSeconds(1.0);
    reminders.update();
    EXPECT_EQ(log.count("'initReminders' was invoked."), 2);
    EXPECT_EQ(pending(clock.now()), (std::map<std::string, uint32_t>{{"cr_0", 3600000u}, {"cr_1", 86400000u}}));
    // An opened reminder cancelled everything: they are armed again at once.
    setReminderRequest(1);
    Platform::cancelAllLocalNotifications();
    reminders.update();
    EXPECT_EQ(log.count("'initReminders' was invoked."), 3);
    EXPECT_EQ(getReminderRequest(), -1) << "the request is taken";
    EXPECT_EQ(pending(clock.now()).size(), 2u);
}

TEST_F(Reminders, TheClockMovedEitherWayStillArmsThemAndOtherNotificationsStay)
{
    writeFile("<i interval=\"60\"/><i interval=\"0\"/><i interval=\"-5\"/><i interval=\"120\"/>");
    makeState();
    ManualClock clock(1000);
    ManualWallClock wall;
    // The daily reward's reminder and a pending one of a left-out interval.
    Platform::scheduleLocalNotification("daily", L"Your daily pack is ready", 500);
    Platform::scheduleLocalNotification("cr_1", L"older", 30);
    cComplexReminder reminders;
    LogCapture log;
    reminders.update();
    EXPECT_EQ(pending(clock.now()),
              (std::map<std::string, uint32_t>{{"daily", 500000u}, {"cr_1", 30000u}, {"cr_0", 60000u}, {"cr_3", 120000u}}))
        << "intervals of 0 or less are neither armed nor cancelled";
    // Set back a day: the 90 s count from now, not from the future start.
    wall.advanceSeconds(-86400.0);
    reminders.update();
    EXPECT_EQ(log.count("'initReminders' was invoked."), 1);
    wall.advanceSeconds(90.0);
    clock.advance(5000);
    reminders.update();
    EXPECT_EQ(log.count("'initReminders' was invoked."), 2);
    // Set forward: the countdown has run out at once.
    wall.advanceSeconds(7200.0);
    reminders.update();
    EXPECT_EQ(log.count("'initReminders' was invoked."), 3);
    EXPECT_EQ(pending(clock.now()).at("daily"), 495000u) << "the daily reward's notification is kept";
}

TEST_F(Reminders, WithoutAGameStateNothingIsReadOrArmed)
{
    writeFile("<i interval=\"60\"/>");
    cComplexReminder reminders;
    EXPECT_TRUE(reminders.intervals().empty());
    LogCapture log;
    reminders.initReminders();
    EXPECT_TRUE(log.contains("'cGameState' object was not created yet."));
    EXPECT_TRUE(Platform::getScheduledLocalNotifications().empty());
}

} // namespace
