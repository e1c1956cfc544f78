// The run loop: the order within an iteration, the fixed time step on the
// platform clock, the frame limit, quit signals and the uncaught-exception
// handler.

#include "RunLoop.h"
#include "cOSAppController.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(RunLoop, EventsThenTheTickThenTheTasksOfThatIteration)
{
    // The task queue belongs to the process, not to the loop. A task left by an earlier test would
    // run in the first iteration.
    Platform::clearMainThreadTasks();
    cRunLoop loop({});
    EXPECT_EQ(cRunLoop::current(), &loop);
    std::vector<std::string> order;
    // The pump posts a task during the event step, so its place in the list shows that tasks wait
    // until the tick of the same iteration is over.
    loop.setEventPump([&](int frame) {
        order.push_back("events " + std::to_string(frame));
        Platform::postToMainThread([&] { order.push_back("task"); });
    });
    EXPECT_TRUE(loop.runOnce());   // no display link: events and tasks only
    loop.addDisplayLink([&] { order.push_back("tick"); });
    EXPECT_TRUE(loop.runOnce());
    EXPECT_EQ(order, (std::vector<std::string>{"events 0", "task", "events 1", "tick", "task"}));
    // frame() counts iterations with or without a display link, while linkedTicks() counts only
    // those that had one: here 2 and 1.
    EXPECT_EQ(loop.frame(), 2);
    EXPECT_EQ(loop.linkedTicks(), 1);

    // A tick may drop its own display link.
    loop.addDisplayLink([&] {
        // Adding this link replaces the earlier one: the list expected below holds no "tick" any
        // more. Removing the link from inside its own callback must leave the loop able to finish
        // the iteration, tasks included.
        order.push_back("last tick");
        loop.removeDisplayLink();
    });
    order.clear();
    loop.runOnce();
    loop.runOnce();
    EXPECT_EQ(order, (std::vector<std::string>{"events 2", "last tick", "task", "events 3", "task"}));
    EXPECT_FALSE(loop.hasDisplayLink());
}

TEST(RunLoop, AFixedTimeStepMovesThePlatformClockByExactlyThatStep)
{
    std::vector<uint32_t> seen;
    {
        cRunLoop::sOptions options;
        options.fixedDt = 1.0 / 60.0;
        // 61 ticks give 60 intervals, which is one second of platform time.
        options.frames = 61;
        cRunLoop loop(options);
        loop.addDisplayLink([&] { seen.push_back(Platform::getClockMilliseconds()); });
        const auto start = std::chrono::steady_clock::now();
        loop.run();
        // Paced at the real rate, the 60 intervals would need a full second, so half a second
        // separates the two cases.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500)) << "ticks back to back";
        EXPECT_EQ(loop.quitReason(), "end of --frames");
    }
    ASSERT_EQ(seen.size(), 61u);
    EXPECT_EQ(seen[1] - seen[0], 17u);    // 16.67 rounds up
    // Each reading is rounded from the exact total. Summing rounded steps would give 3 * 17 = 51
    // here and 60 * 17 = 1020 below.
    EXPECT_EQ(seen[3] - seen[0], 50u);    // no drift
    EXPECT_EQ(seen[60] - seen[0], 1000u); // one second after 60 steps
}

TEST(RunLoop, ASimulatedWallClockAdvancesByTheFrameTimeAndMovesByTheScript)
{
    const int64_t start = 1394182800LL * 1000000;   // 2014-03-07 09:00 UTC
    {
        cRunLoop::sOptions options;
        options.fixedDt = 0.5;
        options.wallClockSet = true;
        options.wallClockMicros = start;
        cRunLoop loop(options);
        EXPECT_EQ(Platform::getWallClockMicroseconds(), start);
        for (int i = 0; i < 3; ++i)
            loop.runOnce();
        // Three frames of 0.5 s make 1,500,000 microseconds, with no real time mixed in, so the
        // comparison can be exact.
        EXPECT_EQ(Platform::getWallClockMicroseconds(), start + 1500000);
        loop.moveWallClock(91 * 1000000LL);
        // The script's move adds to the time already run: 1.5 s + 91 s = 92.5 s. The next move
        // shows that the clock may also go backwards.
        EXPECT_EQ(Platform::getWallClockMicroseconds(), start + 92500000);
        loop.moveWallClock(-3600 * 1000000LL);
        EXPECT_EQ(Platform::getWallClockMicroseconds(), start + 92500000 - 3600000000LL);
    }
    // The loop's clock goes with it.
    EXPECT_NEAR(static_cast<double>(Platform::getWallClockMicroseconds()),
                static_cast<double>(Platform::systemWallClockMicroseconds()), 5e6);
}

TEST(RunLoop, AScriptMovesTheSystemWallClockWithoutASimulatedOne)
{
    cRunLoop::sOptions options;
    options.fixedDt = 1.0 / 60.0;
    cRunLoop loop(options);
    const int64_t before = Platform::systemWallClockMicroseconds();
    EXPECT_NEAR(static_cast<double>(Platform::getWallClockMicroseconds()), static_cast<double>(before), 5e6);
    loop.moveWallClock(86400 * 1000000LL);
    // Measured against the system clock read now, not against the value saved before the move, so
    // the time the test itself takes cancels out. What remains is the shift of one day, 86,400 s,
    // within 5 s.
    const int64_t moved = Platform::getWallClockMicroseconds() - Platform::systemWallClockMicroseconds();
    EXPECT_NEAR(static_cast<double>(moved), 86400e6, 5e6);
}

TEST(RunLoop, AQuitRequestEndsTheLoopBeforeTheNextTick)
{
    LogCapture log;
    cRunLoop loop({});
    int ticks = 0;
    loop.addDisplayLink([&] { ++ticks; });
    loop.setEventPump([&](int frame) {
        // The request comes in the event step of the third iteration, before its tick. Frames 0
        // and 1 have ticked, hence two ticks, and the log also says 2 frames because the
        // broken-off iteration is not counted.
        if (frame == 2)
            loop.requestQuit("window closed");
    });
    loop.run();
    EXPECT_EQ(ticks, 2);
    // The first reason stands; a later request does not overwrite it.
    loop.requestQuit("later");
    EXPECT_EQ(loop.quitReason(), "window closed");
    EXPECT_FALSE(loop.runOnce());
    EXPECT_TRUE(log.contains("(II) run loop: quit (window closed) after 2 frames"));
}

TEST(RunLoop, SigtermAndSigintAskForTheQuitSequence)
{
    // Signal handlers are process-wide, so the previous ones are saved here and put back at the
    // end, or the test program could no longer be stopped in its usual way.
    struct sigaction previousTerm {}, previousInt {};
    sigaction(SIGTERM, nullptr, &previousTerm);
    sigaction(SIGINT, nullptr, &previousInt);
    cRunLoop::installSignalHandlers();
    for (int signal : {SIGTERM, SIGINT}) {
        cRunLoop loop({});
        int ticks = 0;
        loop.addDisplayLink([&] { ++ticks; });
        EXPECT_TRUE(loop.runOnce());
        // raise() returns only after the handler has run on this thread, so the signal is already
        // noted when the next iteration starts.
        std::raise(signal);
        EXPECT_FALSE(loop.runOnce());
        EXPECT_EQ(ticks, 1);
        EXPECT_EQ(loop.quitReason(), signal == SIGTERM ? "SIGTERM" : "SIGINT");
        // The loop must consume the signal it acts on. If it stayed pending, the loop built in the
        // next pass would quit before its first tick.
        EXPECT_EQ(cRunLoop::pendingSignal(), 0);
    }
    sigaction(SIGTERM, &previousTerm, nullptr);
    sigaction(SIGINT, &previousInt, nullptr);
}

TEST(RunLoop, WindowedTicksArePacedAtSixtyHertz)
{
    cRunLoop::sOptions options;
    options.paced = true;
    options.frames = 13;
    cRunLoop loop(options);
    loop.addDisplayLink([] {});
    const auto start = std::chrono::steady_clock::now();
    loop.run();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // 13 ticks have 12 gaps between them: 12 / 60 = 0.2 s, less 10 ms for timer tolerance. The
    // upper bound is wide because a busy machine may run late.
    EXPECT_GE(seconds, 12 / 60.0 - 0.01);
    EXPECT_LT(seconds, 1.0);
}

using RunLoopDeathTest = ::testing::Test;

TEST(RunLoopDeathTest, AnUncaughtExceptionIsLoggedAndAborts)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The block runs in a child process, so neither the handler nor the abort touches the test
    // program. The "threadsafe" style starts the child afresh, which suits code that creates
    // threads. The exception leaves the thread's function, so the runtime terminates the child and
    // join() never returns.
    EXPECT_DEATH(
        {
            installUncaughtExceptionHandler();
            std::thread([] { throw std::runtime_error("the disk is on fire"); }).join();
        },
        "\\(EE\\) uncaught exception: the disk is on fire");
    // A string literal is thrown here, which is not a std::exception and has no what(), so the
    // handler has to catch const char* separately to log the text.
    EXPECT_DEATH(
        {
            installUncaughtExceptionHandler();
            std::thread([] { throw "Object already exist."; }).join();
        },
        "\\(EE\\) uncaught exception: Object already exist\\.");
}

} // namespace
