// The main-thread queue and the run-loop timers.

#include "Platform.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

// The queue belongs to the process, not to a test. Clearing it on both sides keeps a leftover
// task, whose captured locals are long gone, from running in the next test.
class MainQueue : public ::testing::Test {
protected:
    void SetUp() override { Platform::clearMainThreadTasks(); }
    void TearDown() override { Platform::clearMainThreadTasks(); }
    ManualClock clock;
};

TEST_F(MainQueue, TasksFromOtherThreadsRunInOrderOnTheCallingThread)
{
    std::vector<int> order;
    const auto mainThread = std::this_thread::get_id();
    bool allOnMain = true;
    std::thread worker([&] {
        // The index is captured by value, because the tasks run after the loop and its thread have
        // ended. The join also means that nothing is posted during the drain.
        for (int i = 0; i < 100; ++i)
            Platform::postToMainThread([&, i] {
                order.push_back(i);
                allOnMain = allOnMain && std::this_thread::get_id() == mainThread;
            });
    });
    worker.join();
    EXPECT_TRUE(order.empty()) << "nothing runs before the run loop drains the queue";
    EXPECT_EQ(Platform::runMainThreadTasks(), 100);
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(order[i], i);
    EXPECT_TRUE(allOnMain);
    EXPECT_EQ(Platform::runMainThreadTasks(), 0);
}

TEST_F(MainQueue, TaskPostedWhileDrainingWaitsForTheNextRound)
{
    int runs = 0;
    Platform::postToMainThread([&] {
        ++runs;
        // Only tasks queued before a round began belong to it. A task that posts itself again
        // therefore cannot keep one round going forever.
        Platform::postToMainThread([&] { ++runs; });
    });
    EXPECT_EQ(Platform::runMainThreadTasks(), 1);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(Platform::runMainThreadTasks(), 1);
    EXPECT_EQ(runs, 2);
}

TEST_F(MainQueue, TimersFireWhenDueAndRepeatingOnesAgain)
{
    int once = 0, repeated = 0;
    Platform::addRunLoopTimer(100, false, [&] { ++once; });
    const int id = Platform::addRunLoopTimer(50, true, [&] { ++repeated; });

    // The steps reach 49, 50, 100 and 600. The repeating timer fires at 50, at 100 and once more
    // at 600, although ten intervals of 50 passed in the last step.
    clock.advance(49);
    Platform::runMainThreadTasks();
    EXPECT_EQ(repeated, 0);
    clock.advance(1);
    Platform::runMainThreadTasks();
    EXPECT_EQ(repeated, 1);
    clock.advance(50);
    Platform::runMainThreadTasks();
    EXPECT_EQ(once, 1);
    EXPECT_EQ(repeated, 2);
    clock.advance(500);
    Platform::runMainThreadTasks();
    EXPECT_EQ(once, 1) << "a one-shot timer fires once";
    EXPECT_EQ(repeated, 3) << "a late repeating timer fires once, not once per missed interval";

    // A repeating timer goes on until it is cancelled by its id.
    Platform::cancelRunLoopTimer(id);
    clock.advance(500);
    Platform::runMainThreadTasks();
    EXPECT_EQ(repeated, 3);
}

TEST_F(MainQueue, TimerMayCancelAnotherDueTimerAndSurvivesClockWrap)
{
    clock.set(0xFFFFFFF0u);
    int fired = 0;
    int second = 0;
    // Captures the second id by reference, since that timer is added only afterwards. Both are due
    // in the same round, and the first one's cancel must still stop the second.
    Platform::addRunLoopTimer(10, false, [&] {
        ++fired;
        Platform::cancelRunLoopTimer(second);
    });
    second = Platform::addRunLoopTimer(10, false, [&] { ++fired; });
    // Both timers are due at 0xFFFFFFFA and the clock arrives at 0x10. Comparing the plain values
    // would call them not yet due; the count of 1 shows that the wrap is handled.
    clock.advance(32);   // wraps past 0
    Platform::runMainThreadTasks();
    EXPECT_EQ(fired, 1);
}
