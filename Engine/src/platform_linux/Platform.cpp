/*
 * Provides the engine's log, clocks, pasteboard, quit request, touch position, alerts and text
 * conversions on Linux. Log text passes through one function that writes to stderr and then to the
 * registered sinks under a lock. Clocks, pasteboard, quitting and alerts can each be given a
 * callback, held in file-level state, and work in a plain way without one. A fatal error ties
 * several of these together: error log, caller's hook, platform log, then an alert.
 */
#include "Platform.h"

#include "EngineAssert.h"
#include "helpers/cChartboostGlue.h"
#include "helpers/cLogManager.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace {

// The program's named logs; defined here so that it is linked with every use
// of the platform log.
Engine::cLogManager s_logManager;

// Recursive because a sink may itself log, or add and remove sinks, while emitLine holds the lock
// on the same thread. Being a function static, it exists even when another file's static
// constructor logs first.
std::recursive_mutex& logMutex()
{
    static std::recursive_mutex m;
    return m;
}

std::map<int, Platform::LogSink>& logSinks()
{
    static std::map<int, Platform::LogSink> sinks;
    return sinks;
}
int s_nextSinkId = 1;

void emitLine(const char* text)
{
    std::lock_guard<std::recursive_mutex> lock(logMutex());
    std::fprintf(stderr, "%s\n", text);
    if (logSinks().empty())
        return;
    const Engine::cString line(text);
    // The loop runs over a copy, so a sink that adds or removes sinks does not disturb it. A sink
    // removed during the loop still gets the current line.
    const auto sinks = logSinks();
    for (const auto& entry : sinks)
        if (entry.second)
            entry.second(line);
}

Platform::ClockSource s_clockSource;
Platform::WallClockSource s_wallClockSource;

Engine::cString s_pasteboard;
Platform::PasteboardHandler s_pasteboardHandler;
Platform::QuitHandler s_quitHandler;

int s_touchX = 0;
int s_touchY = 0;
// Squared radius around (s_slopX, s_slopY) in which moves are ignored; 0 means no slop is active.
float s_slopRadius2 = 0;
int s_slopX = 0;
int s_slopY = 0;

std::vector<Platform::sAlert> s_alerts;
Platform::AlertPresenter s_alertPresenter;

// Length of the longest prefix of at most limit bytes that ends on a whole UTF-8 character.
size_t utf8Prefix(const std::string& text, size_t limit)
{
    if (text.size() <= limit)
        return text.size();
    // text[end] is the first byte left out. While it is a continuation byte (10xxxxxx) the cut
    // would split a character, so it moves back. For the bytes 61 C3 A9 and limit 2, it steps from
    // A9 to C3 and returns 1.
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return end;
}

} // namespace

namespace Platform {

// ---- log -------------------------------------------------------------------

void log(const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    // Longer messages are cut to 1023 bytes. A formatting error gives an empty line.
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0)
        buffer[0] = '\0';
    emitLine(buffer);
}

void logString(const cString& text)
{
    // The text is not used as a format, so percent signs are harmless and the 1024-byte buffer of
    // log does not limit it.
    emitLine(text.c_str());
}

int addLogSink(LogSink sink)
{
    std::lock_guard<std::recursive_mutex> lock(logMutex());
    // Ids start at 1 and are not reused after a removal.
    const int id = s_nextSinkId++;
    logSinks().emplace(id, std::move(sink));
    return id;
}

void removeLogSink(int id)
{
    std::lock_guard<std::recursive_mutex> lock(logMutex());
    logSinks().erase(id);
}

// ---- clock -------------------------------------------------------------------

uint32_t getClockMilliseconds()
{
    if (s_clockSource)
        return s_clockSource();
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // 5 s and 250000000 ns give 5250000 microseconds, then 5250 ms. The 32-bit result wraps to 0
    // after about 49.7 days, so compare times by unsigned difference.
    const uint64_t micros = static_cast<uint64_t>(now.tv_sec) * 1000000u + static_cast<uint64_t>(now.tv_nsec) / 1000u;
    return static_cast<uint32_t>(micros / 1000u);
}

void setClockSource(ClockSource source)
{
    // An empty source brings the monotonic system clock back.
    s_clockSource = std::move(source);
}

// ---- wall clock --------------------------------------------------------------

int64_t systemWallClockMicroseconds()
{
    // Reads the real-time clock even when a wall clock source is installed.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + static_cast<int64_t>(now.tv_nsec) / 1000;
}

int64_t getWallClockMicroseconds()
{
    return s_wallClockSource ? s_wallClockSource() : systemWallClockMicroseconds();
}

void setWallClockSource(WallClockSource source)
{
    s_wallClockSource = std::move(source);
}

std::tm getLocalWallTime()
{
    // Before 1970 plain division would round towards zero: -1 microsecond would land in second 0.
    // The formula gives -1 for it, -1 for -1000000 and -2 for -1000001.
    const int64_t micros = getWallClockMicroseconds();
    // Whole seconds, rounded down also before 1970.
    const std::time_t seconds = static_cast<std::time_t>(micros >= 0 ? micros / 1000000 : -((-micros + 999999) / 1000000));
    std::tm local{};
    localtime_r(&seconds, &local);
    return local;
}

// ---- pasteboard --------------------------------------------------------------

void copyToPasteboard(const cString& text)
{
    // Stored before the handler runs, so getPasteboard already returns the new text inside it, and
    // copying works with no handler set.
    s_pasteboard = text;
    if (s_pasteboardHandler)
        s_pasteboardHandler(text);
}

cString getPasteboard()
{
    return s_pasteboard;
}

void setPasteboardHandler(PasteboardHandler handler)
{
    s_pasteboardHandler = std::move(handler);
}

void setQuitHandler(QuitHandler handler)
{
    s_quitHandler = std::move(handler);
}

bool requestQuit()
{
    // False tells the caller that nobody took the request.
    if (!s_quitHandler)
        return false;
    s_quitHandler();
    return true;
}

// ---- touch position ----------------------------------------------------------

void getTouchPosition(int& x, int& y)
{
    x = s_touchX;
    y = s_touchY;
}

void setTouchPosition(int x, int y)
{
    // With radius 10 the limit is 100: a move by (6, 7) gives 85 and is dropped, (6, 8) gives 100
    // and is taken. Leaving the circle ends the slop, so later moves count even if they come back
    // inside.
    if (s_slopRadius2 > 0) {
        const float dx = static_cast<float>(x - s_slopX);
        const float dy = static_cast<float>(y - s_slopY);
        if (dx * dx + dy * dy < s_slopRadius2)
            return;
        s_slopRadius2 = 0;
    }
    s_touchX = x;
    s_touchY = y;
}

void beginTapSlop(float radius)
{
    // The centre is the last stored position, so the touch has to be stored before this call.
    // Radius 0 turns the slop off.
    s_slopRadius2 = radius * radius;
    s_slopX = s_touchX;
    s_slopY = s_touchY;
}

// ---- advertising -------------------------------------------------------------

bool showInterstitial(const cString& location)
{
    return showChartboostInterstitial(location.c_str());
}

// ---- alerts ------------------------------------------------------------------

void setAlertPresenter(AlertPresenter presenter)
{
    s_alertPresenter = std::move(presenter);
}

void showAlert(const cString& title, const cString& message)
{
    // Recorded and logged before the presenter runs, so the alert can be looked up even when none
    // is set.
    s_alerts.push_back(sAlert{title, message});
    log("(WW) alert: %s: %s", title.c_str(), message.c_str());
    if (s_alertPresenter)
        s_alertPresenter(s_alerts.back());
}

const std::vector<sAlert>& getShownAlerts()
{
    // This is the live list: later alerts and clearShownAlerts change what the caller sees.
    return s_alerts;
}

void clearShownAlerts()
{
    s_alerts.clear();
}

// Does not end the process itself; it returns unless the hook leaves. Null texts become empty ones
// because they are printed and turned into strings below.
void fatalError(const char* message, const char* caption, void (*hook)())
{
    if (!message)
        message = "";
    if (!caption)
        caption = "";
    try {
        // Nothing thrown while writing the error log gets out, so the hook and the alert still get
        // their turn.
        if (Engine::iLogManager::m_this)
            Engine::iLogManager::m_this->getLog(L"error", 0)->log("%s", message);
    } catch (const cString& error) {
        cString text = error;
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        log("(EE) fatalError: %s", text.c_str());
    } catch (...) {
        log("(EE) fatalError: cannot write the error log");
    }
    if (hook)
        hook();
    log("Abort: %s -> %s", caption, message);
    showAlert(caption, message);
}

const char* getSystemErrorCaption()
{
    return "iPhone system error";
}

// ---- platform strings and dictionaries ----------------------------------------

cDictionary createDictionary(const char* const* pairs)
{
    cDictionary result;
    if (!pairs)
        return result;
    // Keys and values alternate, and the first null ends the list: {"a", "1", "b", null} yields
    // only "a".
    for (; pairs[0] && pairs[1]; pairs += 2)
        result[pairs[0]] = pairs[1];
    return result;
}

PlatformStringPtr convertString2NSString(const cString& text)
{
    return std::make_unique<cPlatformString>(text);
}

PlatformStringPtr convertCString2NSString(const char* text)
{
    if (!text)
        return nullptr;
    return std::make_unique<cPlatformString>(text);
}

PlatformStringPtr convertWString2NSString(const cWString& text)
{
    return std::make_unique<cPlatformString>(Engine::wideToUtf8(text.c_str(), text.size()));
}

void convertNSString2WString(const cPlatformString* text, cWString& out)
{
    // Null leaves out as it was, whereas convertNSString2String returns an empty string for it.
    if (!text)
        return;
    cWString wide = Engine::utf8ToWide(text->utf8().data(), text->utf8().size());
    if (wide.size() > 4094)
        wide.resize(4094);
    out = std::move(wide);
}

void copyNSString2String(const cPlatformString* text, cString& out)
{
    if (!text)
        return;
    // The limit is 1022 bytes, not characters. A three-byte character starting at byte 1021 is
    // dropped whole, leaving 1021 bytes.
    out.assign(text->utf8(), 0, utf8Prefix(text->utf8(), 1022));
}

} // namespace Platform

Engine::cString convertNSString2String(const Platform::cPlatformString* text)
{
    ENGINE_SOFT_ASSERT(text, "nsstring");
    if (!text)
        return Engine::cString();
    return Engine::cString(text->utf8(), 0, utf8Prefix(text->utf8(), 1022));
}

void toANSI(const wchar_t* text, char* buffer, size_t size)
{
    if (!buffer || size == 0)
        return;
    // Terminated at once so that the early returns leave a valid string.
    buffer[0] = '\0';
    if (!text)
        return;
    errno = 0;
    // One byte is held back because wcstombs adds no terminator when it fills the space. A
    // character the current locale cannot express makes the whole conversion fail.
    const size_t n = std::wcstombs(buffer, text, size - 1);
    if (n == static_cast<size_t>(-1)) {
        // Saved first, since logging may change errno.
        const int error = errno;
        buffer[0] = '\0';
        Platform::log("(EE) toANSI: %d", error);
        return;
    }
    buffer[n] = '\0';
}
