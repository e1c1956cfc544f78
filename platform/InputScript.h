#pragma once
// Timed platform input for reproducible runs (--script FILE). One event a
// line, "FRAME verb arguments":
//   FRAME down X Y [TOUCH]     FRAME move X Y [TOUCH]     FRAME up X Y [TOUCH]
//   FRAME key CODE             (a number, or escape / backspace / return)
//   FRAME text UTF8            FRAME lifecycle resign|background|foreground|active
//   FRAME screenshot FILE.png  FRAME quit
//   FRAME mission WORLD INDEX  (plays mission INDEX of the world numbered WORLD)
//   FRAME wait TEXT            (holds the later lines until a log line logged
//                               since the last wait holds TEXT; their frames
//                               then count on from there)
// FRAME counts display-link ticks from 0; X and Y are framebuffer pixels; a
// touch without TOUCH is the mouse. '#' starts a comment. A script is outside
// input: a bad line is refused with a log line naming it and the rest runs.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

struct sScriptEvent {
    enum eKind { Down, Move, Up, Key, Text, Lifecycle, Screenshot, Quit, Mission, Clock, Wait };
    enum eLifecycle { Resign, Background, Foreground, Active };
    enum eNamedKey { NoName, Escape, Backspace, Return };

    int frame = 0;
    eKind kind = Quit;
    float x = 0;
    float y = 0;
    int touch = -1;                 // -1: the mouse
    uint32_t key = 0;               // Key with namedKey == NoName: the engine key code
    eNamedKey namedKey = NoName;
    eLifecycle lifecycle = Resign;
    std::string text;               // Text, Wait: UTF-8; Screenshot: the file name
    uint32_t world = 0;             // Mission: the world number
    uint32_t mission = 0;           // Mission: the mission index
    int64_t clockMicros = 0;        // Clock: the wall clock's move
    int line = 0;                   // line in the script, for log lines
};

class cInputScript {
public:
    static constexpr int kMaxFrame = 0x7FFFFFFF;
    static constexpr float kMaxCoordinate = 65535.0f;
    static constexpr int kMaxTouch = 1023;
    static constexpr uint32_t kMaxKey = 0xFFFF;
    static constexpr uint32_t kMaxWorld = 0xFFFF;
    static constexpr uint32_t kMaxMission = 1023;
    static constexpr uint64_t kMaxClockSeconds = 100ull * 366 * 86400;   // a century
    static constexpr size_t kMaxTextChars = 4094;
    static constexpr size_t kMaxLineBytes = 16384;
    static constexpr size_t kMaxFileBytes = 16u * 1024u * 1024u;

    // Reads a script file. False (with a log line) when it cannot be read or is
    // too large; bad lines only are refused.
    bool load(const std::string& path);
    // Parses script text; name is used in log lines. Answers the lines refused.
    int parse(const std::string& text, const std::string& name);

    // Removes and returns the events of that tick, in file order. A wait
    // line stops the script's frames (the events after it stay) until its
    // text has been logged; then they count on from that tick.
    std::vector<sScriptEvent> take(int frame);
    // A line of the log (any thread).
    void noteLog(const std::string& line);
    // The text a wait line holds the script for, or empty.
    bool isWaiting() const { return m_waiting; }
    const std::string& waitText() const { return m_waitText; }
    bool empty() const { return m_events.empty(); }
    size_t size() const;
    int refusedLines() const { return m_refused; }

    // One line without its comment; false with the reason when it is refused.
    static bool parseLine(const std::string& line, sScriptEvent& out, std::string& reason);

private:
    bool waitOver();

    std::map<int, std::vector<sScriptEvent>> m_events;
    int m_refused = 0;
    // Ticks the script's frames lag behind the run's.
    int m_delay = 0;
    bool m_waiting = false;
    std::string m_waitText;
    int m_waitFrame = 0;
    // The log since the last wait was met, at most kMaxLogLines lines.
    static constexpr size_t kMaxLogLines = 20000;
    std::mutex m_logMutex;
    std::deque<std::string> m_log;
};

// The one rule for a screenshot file name (the --screenshot option and the
// script's screenshot line): a name ending in ".png" (any case) after at
// least one character of its own, UTF-8 without control characters, at most
// 4096 bytes.
bool isScreenshotName(const std::string& name);
