#pragma once
// The main run loop: platform events, then the display-link tick, then the
// main-thread tasks and run-loop timers (never inside a frame). Windowed the
// tick runs at 60 Hz; headless, or with a fixed time step, ticks run back to
// back. With a fixed time step the platform clock moves by exactly that step
// per tick, so the same input gives the same frames.

#include <csignal>
#include <cstdint>
#include <functional>
#include <string>

class cRunLoop {
public:
    struct sOptions {
        bool paced = false;     // 60 Hz ticks (windowed without --fixed-dt)
        double fixedDt = 0;     // seconds per tick; 0 keeps the platform clock
        int frames = -1;        // quit after that many ticks; -1: no limit
        bool wallClockSet = false;
        int64_t wallClockMicros = 0;   // a simulated wall clock starts here
    };

    using Tick = std::function<void()>;
    // Delivers the platform events (and the script's events) of a tick.
    using EventPump = std::function<void(int frame)>;

    static constexpr double kTickSeconds = 1.0 / 60.0;

    explicit cRunLoop(const sOptions& options);
    ~cRunLoop();
    cRunLoop(const cRunLoop&) = delete;
    cRunLoop& operator=(const cRunLoop&) = delete;

    // The loop of the main thread; null while none exists.
    static cRunLoop* current();

    // The display link: one target called once per tick while installed.
    void addDisplayLink(Tick tick);
    void removeDisplayLink();
    bool hasDisplayLink() const { return static_cast<bool>(m_displayLink); }

    void setEventPump(EventPump pump) { m_pump = std::move(pump); }

    // Ends the loop before the next tick; the first reason is kept.
    void requestQuit(const std::string& reason);
    bool isQuitRequested() const { return m_quit; }
    const std::string& quitReason() const { return m_quitReason; }

    // Moves the wall clock: a simulated one, or the system clock seen
    // through an offset from now on.
    void moveWallClock(int64_t micros);

    // Ticks run so far (the script's FRAME of the next tick).
    int frame() const { return m_frame; }
    // Ticks in which the display link was installed.
    int linkedTicks() const { return m_linkedTicks; }

    // One iteration: events of this frame, the display-link tick, then the
    // main-thread tasks and timers, then the wait for the next tick. Answers
    // false once a quit was requested (no tick runs then).
    bool runOnce();
    // Iterates until a quit is requested.
    void run();

    // SIGINT and SIGTERM ask the running loop to quit (the quit sequence then
    // runs as for a closed window). Installed by run().
    static void installSignalHandlers();
    // The signal received since the handlers were installed, or 0.
    static int pendingSignal();
    static void clearPendingSignal();

private:
    void waitForNextTick();
    void installWallClock();

    sOptions m_options;
    Tick m_displayLink;
    EventPump m_pump;
    bool m_quit = false;
    std::string m_quitReason;
    int m_frame = 0;
    int m_linkedTicks = 0;
    bool m_clockInstalled = false;
    uint32_t m_clockBase = 0;
    uint32_t m_clockNow = 0;
    bool m_wallClockInstalled = false;
    int64_t m_wallBase = 0;       // simulated: its start; else 0
    int64_t m_wallOffset = 0;     // moved by moveWallClock
    int64_t m_wallStartNs = 0;    // steady time the simulated clock started
    int64_t m_nextTickNs = 0;
    cRunLoop* m_previous = nullptr;
};
