/*
 * Checks the small services of the Linux platform layer: local notifications, the millisecond
 * clock, opening URLs, the pasteboard and text conversion with its length limits. Notification
 * tests first choose a device version, which decides whether scheduling works, and then move a
 * manual clock by hand so that due times are exact. URL tests judge by the return value together
 * with the log, and one goes through a real child process. Process-wide settings such as the
 * locale, the search path and the pasteboard handler are changed on the way, so order and
 * restoring matter.
 */
#include "PlatformFixture.h"

#include "support/ManualClock.h"

#include <cerrno>
#include <chrono>
#include <clocale>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace {

class ServicesTest : public PlatformFixture {
protected:
    // Edits a copy of the second preset, so the preset table keeps its own version and other
    // fields stay as they are there.
    void setVersion(float version)
    {
        Platform::sDeviceInfo device = Platform::getDevicePresets()[1];
        device.systemVersion = version;
        useDevice(device);
    }
};

TEST_F(ServicesTest, NotificationsReplaceByIdAndFireOnTheClock)
{
    // Has to come before scheduling: at version 4.2 or below the requests would be dropped and the
    // list would stay empty.
    setVersion(6.1f);
    // Delays are in seconds and the clock in milliseconds. From 1000, a delay of 5 fires at 6000
    // and a delay of 20 at 21000.
    ManualClock clock(1000);
    Platform::scheduleLocalNotification("r1", L"first", 10);
    Platform::scheduleLocalNotification("cr_2", L"other", 5);
    // Reusing the id "r1" replaces the first request with its text and time, so two entries
    // remain, not three.
    Platform::scheduleLocalNotification("r1", L"second", 20);

    const auto& scheduled = Platform::getScheduledLocalNotifications();
    ASSERT_EQ(scheduled.size(), 2u);
    EXPECT_EQ(scheduled[0].id, "cr_2");
    EXPECT_EQ(scheduled[0].fireAtMs, 6000u);
    EXPECT_EQ(scheduled[1].text, L"second");
    EXPECT_EQ(scheduled[1].fireAtMs, 21000u);
    EXPECT_EQ(scheduled[1].userInfo.at("Id"), "r1");

    // One millisecond early gives nothing; at exactly 6000 the notification is due.
    clock.set(5999);
    EXPECT_TRUE(Platform::takeDueLocalNotifications().empty());
    clock.set(6000);
    auto due = Platform::takeDueLocalNotifications();
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0].id, "cr_2");
    // Taking a notification removes it, so a second call at the same time finds nothing.
    EXPECT_TRUE(Platform::takeDueLocalNotifications().empty());

    clock.set(50000);
    due = Platform::takeDueLocalNotifications();
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0].text, L"second");
    EXPECT_TRUE(Platform::getScheduledLocalNotifications().empty());

    // Fire times past the wrap of the 32-bit clock.
    clock.set(0xFFFFF000u);
    // 0xFFFFF000 is 4096 ms before the wrap, so ten seconds later is 10000 - 4096 = 5904 on the
    // wrapped clock. That is not yet due at 0x1000 (4096) and due at 0x2000 (8192).
    Platform::scheduleLocalNotification("wrap", L"w", 10);
    clock.set(0x00001000u);
    EXPECT_TRUE(Platform::takeDueLocalNotifications().empty());
    clock.set(0x00002000u);
    EXPECT_EQ(Platform::takeDueLocalNotifications().size(), 1u);

    // A notification due at once is taken before ones due later; cancelling drops all.
    Platform::scheduleLocalNotification("later", L"l", 1);
    // A negative delay is accepted. It is scheduled after "later" but must be taken first, so the
    // result follows fire time, not the order of the calls.
    Platform::scheduleLocalNotification("now", L"n", -5);
    clock.advance(5000);
    due = Platform::takeDueLocalNotifications();
    ASSERT_EQ(due.size(), 2u);
    EXPECT_EQ(due[0].id, "now");
    Platform::scheduleLocalNotification("x", L"x", 1);
    Platform::cancelAllLocalNotifications();
    EXPECT_TRUE(Platform::getScheduledLocalNotifications().empty());
}

TEST_F(ServicesTest, NotificationsNeedASystemAbove4_2)
{
    ManualClock clock;
    // 4.2 itself is still refused: the limit is exclusive. A refused request is dropped silently,
    // not kept for a later version.
    for (float version : {4.0f, 4.2f}) {
        setVersion(version);
        Platform::scheduleLocalNotification("a", L"a", 1);
        EXPECT_TRUE(Platform::getScheduledLocalNotifications().empty()) << version;
    }
    setVersion(4.3f);
    Platform::scheduleLocalNotification("a", L"a", 1);
    EXPECT_EQ(Platform::getScheduledLocalNotifications().size(), 1u);
}

TEST_F(ServicesTest, ClockSource)
{
    const uint32_t a = Platform::getClockMilliseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const uint32_t b = Platform::getClockMilliseconds();
    // One millisecond is allowed for rounding to whole milliseconds. The signed difference stays
    // right even if the 32-bit clock wraps between the two readings.
    EXPECT_GE(static_cast<int32_t>(b - a), 19);
    // Wide enough for a busy machine, yet a clock counting microseconds would show about 20000 and
    // fail.
    EXPECT_LT(static_cast<int32_t>(b - a), 5000);
    {
        ManualClock clock(123);
        EXPECT_EQ(Platform::getClockMilliseconds(), 123u);
    }
    // Once the manual clock has gone out of scope the real one must answer again; a clock stuck at
    // 123 would normally lie before b.
    EXPECT_GE(static_cast<int32_t>(Platform::getClockMilliseconds() - b), 0);
}

TEST_F(ServicesTest, OpenUrlRefusesAllButWebAddresses)
{
    // Besides other schemes: an address without a host, a leading dash that a command could take
    // for an option, a scheme that merely starts with "http", and control characters including
    // 0x7F.
    const std::vector<const char*> refused = {
        "itms-apps://itunes.apple.com/app/id1", "file:///etc/passwd", "javascript:alert(1)", "mailto:a@b.c",
        "http://", "-http://x", "httpx://example.com", "http://exa\nmple.com", "https://e.com/\x7f", "",
    };
    for (const char* url : refused) {
        m_log->clear();
        EXPECT_FALSE(Platform::openURL(url)) << url;
        EXPECT_EQ(m_log->count("(WW) openURL: refused"), 1) << url << "\n" << m_log->text();
    }
    // Control characters never reach the log as they are.
    m_log->clear();
    Platform::openURL("http://a\nb");
    // The request is logged first, with the line break written as \x0A, so a URL cannot forge a
    // log line of its own.
    EXPECT_EQ(m_log->lines()[0], "(II) openURL: http://a\\x0Ab");

    // Headless, an acceptable URL is logged but not handed on.
    m_log->clear();
    // False means here that nothing was opened, not that the URL was refused; the missing
    // "refused" line tells the two apart. The scheme is matched without regard to case.
    EXPECT_FALSE(Platform::openURL("HTTPS://Example.com/Path?q=1"));
    EXPECT_EQ(m_log->lines()[0], "(II) openURL: HTTPS://Example.com/Path?q=1");
    EXPECT_FALSE(m_log->contains("refused"));
}

TEST_F(ServicesTest, OpenUrlHandsTheUrlToXdgOpenAsOneArgument)
{
    // A stand-in xdg-open on PATH records its arguments.
    const std::string bin = m_folders->root() + "/bin";
    const std::string out = m_folders->root() + "/args.txt";
    const std::string script = bin + "/xdg-open";
    // printf repeats its format for each argument, giving the count and then the arguments, each
    // followed by a bar. The output is written under another name and then moved, so the polling
    // loop cannot read half a file.
    writeWholeFile(script, "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"" + out + ".tmp\"\nmv \"" + out + ".tmp\" \"" +
                               out + "\"\n");
    ASSERT_EQ(chmod(script.c_str(), 0755), 0);
    ScopedEnv path("PATH", (bin + ":/usr/bin:/bin").c_str());

    Platform::setHeadless(false);
    // The space, semicolon, quotes and command substitution would be split or run by a shell. They
    // must arrive unchanged.
    const std::string url = "http://example.com/a b;$(touch x)'\"`";
    EXPECT_TRUE(Platform::openURL(url));

    std::string args;
    // openURL does not wait for the script to finish, so the result is polled for up to 500 × 10
    // ms, about five seconds.
    for (int i = 0; i < 500 && args.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        args = readWholeFile(out);
    }
    EXPECT_EQ(args, "1|" + url + "|");
    struct stat st {};
    EXPECT_NE(stat((m_folders->root() + "/x").c_str(), &st), 0);
}

TEST_F(ServicesTest, Pasteboard)
{
    std::vector<std::string> mirrored;
    Platform::setPasteboardHandler([&](const Engine::cString& text) { mirrored.push_back(text); });
    Platform::copyToPasteboard("device id");
    // The handler refers to the local vector, so it must be removed before that goes out of scope.
    // Copying still works without one, but "second" is no longer mirrored.
    Platform::setPasteboardHandler(nullptr);
    Platform::copyToPasteboard("second");
    EXPECT_EQ(Platform::getPasteboard(), "second");
    EXPECT_EQ(mirrored, std::vector<std::string>{"device id"});
}

TEST_F(ServicesTest, PlatformStringLimits)
{
    using namespace Platform;
    // Wide text: at most 4094 characters.
    Engine::cWString wide;
    std::wstring source(5000, L'\u00E9');
    // wchar_t has 32 bits on Linux, so this character takes one element. The limit counts
    // characters: the 4094 kept ones would be 8190 bytes in UTF-8.
    source[0] = L'\U0001F600';
    const auto fromWide = convertWString2NSString(source);
    convertNSString2WString(fromWide.get(), wide);
    ASSERT_EQ(wide.size(), 4094u);
    EXPECT_EQ(wide[0], L'\U0001F600');
    EXPECT_EQ(wide[4093], L'\u00E9');
    const auto shortWide = convertWString2NSString(L"\u00E9t\u00E9");
    convertNSString2WString(shortWide.get(), wide);
    EXPECT_EQ(wide, L"\u00E9t\u00E9");
    // A null source leaves the target as it was, so the text of the previous call is still there.
    convertNSString2WString(nullptr, wide);
    EXPECT_EQ(wide, L"\u00E9t\u00E9");

    // Narrow text: at most 1022 bytes, never half a character.
    struct Case {
        std::string text;
        size_t expected;
    };
    // A two-byte character after 1021 bytes would end at 1023, so it is dropped whole and 1021
    // remain; after 1020 bytes it ends at 1022 and fits. The three-byte one after 1020 does not.
    const std::vector<Case> cases = {
        {std::string(1022, 'x'), 1022},
        {std::string(1023, 'x'), 1022},
        {std::string(1021, 'x') + "\xC3\xA9", 1021},
        {std::string(1020, 'x') + "\xC3\xA9", 1022},
        {std::string(1020, 'x') + "\xE2\x82\xAC", 1020},
    };
    for (const auto& c : cases) {
        const auto ns = convertString2NSString(c.text);
        Engine::cString narrow = "unchanged";
        copyNSString2String(ns.get(), narrow);
        EXPECT_EQ(narrow, c.text.substr(0, c.expected)) << c.text.size();
        EXPECT_EQ(convertNSString2String(ns.get()), c.text.substr(0, c.expected)) << c.text.size();
    }
    Engine::cString narrow = "unchanged";
    copyNSString2String(nullptr, narrow);
    EXPECT_EQ(narrow, "unchanged");
    EXPECT_EQ(convertNSString2String(nullptr), "");
    EXPECT_TRUE(m_log->contains("nsstring"));
    EXPECT_EQ(convertCString2NSString(nullptr), nullptr);
    EXPECT_EQ(convertCString2NSString("abc")->utf8(), "abc");

    // A flat run of keys and values. No count is passed, so the null pointer has to mark the end.
    const char* const pairs[] = {"Id", "r1", "Kind", "reminder", nullptr};
    EXPECT_EQ(createDictionary(pairs), (cDictionary{{"Id", "r1"}, {"Kind", "reminder"}}));
    EXPECT_TRUE(createDictionary(nullptr).empty());
}

TEST_F(ServicesTest, ToAnsiInTheCLocale)
{
    // Copied into a string because a later setlocale call may overwrite the text that the returned
    // pointer refers to.
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    std::setlocale(LC_CTYPE, "C");
    char buffer[8];
    // Eight bytes hold seven characters and the closing zero, so the text is cut after "g".
    toANSI(L"abcdefghijk", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "abcdefg");
    toANSI(L"ab", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "ab");
    // The C locale has no form for this character, so the conversion fails with EILSEQ and the
    // buffer is emptied, not left holding "x".
    toANSI(L"x\u00E9", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "");
    EXPECT_TRUE(m_log->contains("(EE) toANSI: " + std::to_string(EILSEQ))) << m_log->text();
    char one = 'z';
    toANSI(L"abc", &one, 1);
    EXPECT_EQ(one, '\0');
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    std::setlocale(LC_CTYPE, saved.c_str());
}

} // namespace
