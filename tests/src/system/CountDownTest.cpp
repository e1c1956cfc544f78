/*
 * Pins down a countdown that starts out expired, runs only after restart() and takes a new
 * duration at the next one.
 */
#include "system/cCountDown.h"

#include <gtest/gtest.h>

TEST(CountDown, NewCountDownHasRunOutAtOnce)
{
    cCountDown countDown(2.0f);
    EXPECT_TRUE(countDown.tick(0.0f));
}

TEST(CountDown, RestartRunsForItsDuration)
{
    cCountDown countDown(2.0f);
    countDown.restart();
    int ticks = 0;
    while (!countDown.tick(0.25f)) {
        // Keeps a countdown that never ends from hanging the test.
        ASSERT_LT(++ticks, 100);
    }
    // The eighth quarter second ends the two seconds.
    EXPECT_EQ(ticks, 7);
    EXPECT_TRUE(countDown.tick(0.25f));

    countDown.setDuration(0.5f);
    countDown.restart();
    EXPECT_FALSE(countDown.tick(0.25f));
    EXPECT_TRUE(countDown.tick(0.25f));
}
