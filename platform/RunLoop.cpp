/*
 * Runs the program tick by tick on one thread: each iteration looks for a quit, sets the simulated
 * clock, pumps events, calls the display link, counts the tick, runs the main-thread tasks and
 * sleeps if paced. The frame counter ties these together, since the frame limit, the pump and the
 * simulated clocks all work from it. Signals only leave their number behind for the next iteration
 * to find.
 */
#include "RunLoop.h"

#include "Platform.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace {

cRunLoop* s_current = nullptr;
volatile std::sig_atomic_t s_signal = 0;

// Only stores the number, as little else is allowed in a signal handler; a second signal before
// the next poll replaces the first.
extern "C" void onQuitSignal(int number)
{
    s_signal = number;
}

int64_t steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// Loops nest: the previous current loop is remembered here and put back by the destructor.
cRunLoop::cRunLoop(const sOptions& options) : m_options(options), m_previous(s_current)
{
    s_current = this;
    if (m_options.fixedDt > 0) {
        m_clockBase = Platform::getClockMilliseconds();
        m_clockNow = m_clockBase;
        Platform::setClockSource([this] { return m_clockNow; });
        m_clockInstalled = true;
    }
    if (m_options.wallClockSet) {
        m_wallBase = m_options.wallClockMicros;
        installWallClock();
    }
}

void cRunLoop::installWallClock()
{
    if (m_wallClockInstalled)
        return;
    m_wallStartNs = steadyNs();
    // The clock source captures this, so the destructor has to remove it before the object goes.
    Platform::setWallClockSource([this] {
        if (!m_options.wallClockSet)
            return Platform::systemWallClockMicroseconds() + m_wallOffset;
        // Simulated: by the frame time under --fixed-dt, else by the real time.
        const int64_t elapsed = m_options.fixedDt > 0
                                    ? static_cast<int64_t>(std::llround(m_frame * m_options.fixedDt * 1e6))
                                    : (steadyNs() - m_wallStartNs) / 1000;
        return m_wallBase + elapsed + m_wallOffset;
    });
    m_wallClockInstalled = true;
}

void cRunLoop::moveWallClock(int64_t micros)
{
    m_wallOffset += micros;
    installWallClock();
}

cRunLoop::~cRunLoop()
{
    if (m_clockInstalled)
        Platform::setClockSource(nullptr);
    if (m_wallClockInstalled)
        Platform::setWallClockSource(nullptr);
    if (s_current == this)
        s_current = m_previous;
}

cRunLoop* cRunLoop::current()
{
    return s_current;
}

void cRunLoop::addDisplayLink(Tick tick)
{
    m_displayLink = std::move(tick);
}

void cRunLoop::removeDisplayLink()
{
    m_displayLink = nullptr;
}

void cRunLoop::requestQuit(const std::string& reason)
{
    if (m_quit)
        return;
    m_quit = true;
    m_quitReason = reason;
    Platform::log("(II) run loop: quit (%s) after %d frames", reason.c_str(), m_frame);
}

bool cRunLoop::runOnce()
{
    if (m_quit)
        return false;
    if (m_options.frames >= 0 && m_frame >= m_options.frames) {
        requestQuit("end of --frames");
        return false;
    }
    // The number is cleared once taken, or the next loop to run would quit at once.
    if (const int signal = pendingSignal()) {
        clearPendingSignal();
        requestQuit(signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "signal");
        return false;
    }
    // Computed from the frame number rather than added up, so rounding never accumulates: with a
    // step of 1/60 s, frames 1, 2 and 3 stand at 17, 33 and 50 ms.
    if (m_clockInstalled)
        m_clockNow = m_clockBase + static_cast<uint32_t>(std::llround(m_frame * m_options.fixedDt * 1000.0));

    if (m_pump)
        m_pump(m_frame);
    // A quit from the pump ends the run before this frame's tick, and the frame is not counted.
    if (m_quit)
        return false;

    if (m_displayLink) {
        // The target may remove the link (or install another) while it runs.
        Tick tick = m_displayLink;
        tick();
        ++m_linkedTicks;
    }
    // Counted without a display link too, so the script and the frame limit keep advancing. The
    // tasks below already see the next tick's number.
    ++m_frame;

    Platform::runMainThreadTasks();
    waitForNextTick();
    return !m_quit;
}

void cRunLoop::run()
{
    installSignalHandlers();
    while (runOnce()) {
    }
}

void cRunLoop::waitForNextTick()
{
    if (!m_options.paced || m_options.fixedDt > 0)
        return;
    const int64_t period = static_cast<int64_t>(kTickSeconds * 1e9);
    const int64_t now = steadyNs();
    // A smaller delay is caught up instead: 10 ms late, the next tick is due 6.7 ms from now, not
    // 16.7.
    if (m_nextTickNs == 0 || now - m_nextTickNs > period)
        m_nextTickNs = now;   // first tick, or late by more than a frame: start again from now
    m_nextTickNs += period;
    if (m_nextTickNs > now)
        std::this_thread::sleep_for(std::chrono::nanoseconds(m_nextTickNs - now));
}

void cRunLoop::installSignalHandlers()
{
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int cRunLoop::pendingSignal()
{
    return static_cast<int>(s_signal);
}

void cRunLoop::clearPendingSignal()
{
    s_signal = 0;
}
