#pragma once
// Small operating-system services used across the program: the log line,
// device facts, folders, identifiers, pasteboard, URLs, local notifications,
// the platform touch position, platform strings and the fatal-error alert.
// Everything here runs on the main thread.

#include "cString.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#if defined(__GNUC__)
#define ENGINE_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define ENGINE_PRINTF(fmt, args)
#endif

namespace Platform {

using Engine::cString;
using Engine::cWString;

// ---- device ----------------------------------------------------------------

// What the program knows of the device it runs as (a preset chosen with --device).
struct sDeviceInfo {
    cString name;                 // preset name, "iphone5"
    float systemVersion = 6.1f;
    uint64_t memoryBytes = 0;     // physical memory
    int modeWidth = 0;            // main screen's current mode, pixels
    int modeHeight = 0;
    float boundsWidth = 0;        // main screen's bounds, points
    float boundsHeight = 0;
    float scale = 1;              // main screen's scale
    cString model;                // device model name, "iPhone" or "iPad"
    cString hardwareModel;        // "hw.machine", for example "iPhone5,2"
};

// The built-in presets: iphone4, iphone5 (default), iphone6plus, ipad, ipad-retina.
const std::vector<sDeviceInfo>& getDevicePresets();
// Looks a preset up by name; false when there is none.
bool findDevicePreset(const cString& name, sDeviceInfo& out);
// The device the program runs as; set before detectDevice.
void setDevice(const sDeviceInfo& device);
const sDeviceInfo& getDevice();

void detectDevice();
float getOSVersion();
int getMemoryClass();             // 0 low, 1 normal, 2 big
bool isRetina();
bool isIPad();
bool isIPad2();

// ---- run configuration (set by the platform glue and by tests) ------------

void setResourcePath(const cString& bundleDir);
void setDocumentsPath(const cString& documentsDir);
void setHeadless(bool headless);
bool isHeadless();
// The --seed of the run; false when the run was not seeded.
void setRunSeed(bool seeded, uint32_t seed);
bool getRunSeed(uint32_t& seed);

// ---- folders and identifiers -----------------------------------------------

cString getResourcePath();        // the bundle folder
cString getDocumentsPath();       // the writable folder, created on first use
cString getLogsPath();            // where named logs go: the documents folder
// The program's folder inside the documents folder, where the file manager
// keeps the writable files. The program names it at start, so that its place
// never depends on a data pack; empty (the default) leaves the choice to the
// constants file of the packs.
void setApplicationDirectory(const cString& name);
cString getApplicationDirectory();
cString getBundleId();            // Info.plist "CFBundleIdentifier"
cString getDeviceId();
cString getVendorId();            // a UUID made once, kept in the documents folder
cString getAdvertisingId();       // likewise, a second UUID
cString getPreferredLanguage();   // a language code, "en"

// ---- property lists ----------------------------------------------------------

// A value read from a bundle property list.
class cPlistValue {
public:
    enum eType { None, Bool, Integer, Real, String, Data, Date, Array, Dict };

    eType type() const { return m_type; }
    bool isNone() const { return m_type == None; }
    bool asBool(bool fallback = false) const;
    int64_t asInt(int64_t fallback = 0) const;
    double asReal(double fallback = 0) const;
    cString asString(const cString& fallback = cString()) const;
    const std::vector<uint8_t>& asData() const { return m_data; }
    const std::vector<cPlistValue>& items() const { return m_items; }
    const std::map<cString, cPlistValue>& entries() const { return m_entries; }
    // The entry of a dictionary by key; a None value when absent or not a dictionary.
    const cPlistValue& operator[](const cString& key) const;
    bool has(const cString& key) const;

    static cPlistValue makeBool(bool v);
    static cPlistValue makeInt(int64_t v);
    static cPlistValue makeReal(double v);
    static cPlistValue makeDate(double secondsSince2001);   // asReal answers the seconds
    static cPlistValue makeString(const cString& v);
    static cPlistValue makeData(std::vector<uint8_t> v);
    static cPlistValue makeArray(std::vector<cPlistValue> v);
    static cPlistValue makeDict(std::map<cString, cPlistValue> v);

private:
    eType m_type = None;
    bool m_bool = false;
    int64_t m_int = 0;
    double m_real = 0;
    cString m_string;
    std::vector<uint8_t> m_data;
    std::vector<cPlistValue> m_items;
    std::map<cString, cPlistValue> m_entries;
};

// Reads an XML or binary property list file; a None value when it is missing or unreadable.
cPlistValue readPropertyListFile(const cString& path);
// The bundle's property list of that name ("config", "resource", "Info"),
// read once and kept; a None value when the bundle has none.
const cPlistValue& getBundlePropertyList(const cString& name);
// Forgets the kept property lists (after the bundle folder changed).
void reloadBundlePropertyLists();

// ---- log -------------------------------------------------------------------

// printf-style line (at most 1023 bytes) to the console, then a line break.
void log(const char* format, ...) ENGINE_PRINTF(1, 2);
void logString(const cString& text);

// Every line written by log/logString also goes to each sink (tests capture the log).
using LogSink = std::function<void(const cString& line)>;
int addLogSink(LogSink sink);
void removeLogSink(int id);

// ---- clock -------------------------------------------------------------------

// The system clock in milliseconds, truncated to 32 bits. A test can inject its own.
uint32_t getClockMilliseconds();
using ClockSource = std::function<uint32_t()>;
void setClockSource(ClockSource source);   // an empty source restores the system clock

// ---- wall clock --------------------------------------------------------------

// Microseconds since 1 January 1970 (UTC): the calendar and the promotions
// read it. A test or a scripted run installs its own source.
int64_t getWallClockMicroseconds();
using WallClockSource = std::function<int64_t()>;
void setWallClockSource(WallClockSource source);   // an empty source restores the system clock
// The system's wall clock, whatever source is installed.
int64_t systemWallClockMicroseconds();
// The local broken-down time (the zone TZ names) of the wall clock now.
std::tm getLocalWallTime();

// ---- main-thread queue and run-loop timers ----------------------------------

// Platform callbacks (HTTP completions, store results, ...) are posted from any
// thread and run on the main thread between frames, never inside one.
using MainTask = std::function<void()>;
void postToMainThread(MainTask task);
// Runs the tasks posted so far and the timers that are due (the run loop calls
// it between ticks). Tasks posted while it runs wait for the next call.
// Answers how many tasks and timers ran.
int runMainThreadTasks();
// A timer firing after intervalMs on the platform clock, again every intervalMs
// when repeating. Answers an id for cancelRunLoopTimer.
int addRunLoopTimer(uint32_t intervalMs, bool repeating, MainTask task);
void cancelRunLoopTimer(int id);
// Drops every queued task and timer (tests, shut-down).
void clearMainThreadTasks();

// ---- pasteboard, URL, notifications -------------------------------------------

void copyToPasteboard(const cString& text);
cString getPasteboard();
using PasteboardHandler = std::function<void(const cString& text)>;
void setPasteboardHandler(PasteboardHandler handler);  // the windowed glue uses SDL's clipboard

// The application's own quit: the glue ends the run loop, which then runs the
// quit sequence as a window close does. Answers false when no handler is set.
using QuitHandler = std::function<void()>;
void setQuitHandler(QuitHandler handler);
bool requestQuit();

// Logs the URL; http and https URLs are handed to xdg-open unless headless.
// Answers whether the URL was handed on.
bool openURL(const cString& url);

struct sLocalNotification {
    cString id;
    cWString text;
    uint32_t fireAtMs = 0;        // on the clock of getClockMilliseconds
    std::map<cString, cString> userInfo;
};
void scheduleLocalNotification(const cString& id, const cWString& text, int delaySeconds);
const std::vector<sLocalNotification>& getScheduledLocalNotifications();
void cancelAllLocalNotifications();
// Removes and returns the notifications whose time has come.
std::vector<sLocalNotification> takeDueLocalNotifications();

// ---- application events -------------------------------------------------------

// The application became active again, is about to resign active, entered
// the background or is about to terminate; the shell tells the observers
// (the social client's, the offer wall's and the report registry's
// lifecycle observers among them).
enum class eAppEvent { DidBecomeActive, WillTerminate, WillResignActive, DidEnterBackground };
using AppEventObserver = std::function<void(eAppEvent event)>;
// Answers an id for removeAppEventObserver.
int addAppEventObserver(AppEventObserver observer);
void removeAppEventObserver(int id);
// Tells every observer, in the order they were added.
void notifyAppEvent(eAppEvent event);

// ---- touch position ----------------------------------------------------------

void getTouchPosition(int& x, int& y);
void setTouchPosition(int x, int y);
void beginTapSlop(float radius);

// ---- advertising -------------------------------------------------------------

bool showInterstitial(const cString& location);

// ---- alerts ------------------------------------------------------------------

struct sAlert {
    cString title;
    cString message;
};
// Every alert shown is recorded; windowed, the glue also presents it.
using AlertPresenter = std::function<void(const sAlert& alert)>;
void setAlertPresenter(AlertPresenter presenter);
void showAlert(const cString& title, const cString& message);
const std::vector<sAlert>& getShownAlerts();
void clearShownAlerts();

void fatalError(const char* message, const char* caption, void (*hook)() = nullptr);
const char* getSystemErrorCaption();

// ---- platform strings and dictionaries ----------------------------------------

// The platform's immutable text object; its text is UTF-8.
class cPlatformString {
public:
    explicit cPlatformString(std::string utf8) : m_utf8(std::move(utf8)) {}
    const std::string& utf8() const { return m_utf8; }
private:
    std::string m_utf8;
};
using PlatformStringPtr = std::unique_ptr<cPlatformString>;
using cDictionary = std::map<cString, cString>;

// pairs: key, value, key, value, ..., nullptr
cDictionary createDictionary(const char* const* pairs);

PlatformStringPtr convertString2NSString(const cString& text);
PlatformStringPtr convertCString2NSString(const char* text);
PlatformStringPtr convertWString2NSString(const cWString& text);
void convertNSString2WString(const cPlatformString* text, cWString& out);
void copyNSString2String(const cPlatformString* text, cString& out);

} // namespace Platform

Engine::cString convertNSString2String(const Platform::cPlatformString* text);
void toANSI(const wchar_t* text, char* buffer, size_t size);

// Fills the list with the bundle's data packs for this screen (property list "resource").
void readDatapackList(std::vector<Engine::cString>& packs);
// The same; missing receives the full paths of listed packs that the bundle
// lacks and that no "default" pack replaced.
void readDatapackList(std::vector<Engine::cString>& packs, std::vector<Engine::cString>& missing);
