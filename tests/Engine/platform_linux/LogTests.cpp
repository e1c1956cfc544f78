/*
 * Tests two kinds of logging and the error path that joins them. Platform::log() hands lines to
 * sinks, one of which is the fixture's capture, while the engine's logs are files in the documents
 * folder that open with a dated line and number the messages after it. Platform::fatalError() uses
 * both and then shows an alert. The tests write through these calls and read the result back from
 * the capture, the files or the list of shown alerts.
 */
#include "PlatformFixture.h"

#include "helpers/cLog.h"

#include <regex>
#include <sstream>
#include <sys/stat.h>

namespace {

class LogTest : public PlatformFixture {
protected:
    // Goes through the global manager, which keeps its logs open. The fixture closes them around
    // each test, so a name used here is opened anew in the current documents folder.
    Engine::iLog* getLog(const wchar_t* name, int mode) { return Engine::iLogManager::m_this->getLog(name, mode); }
    std::string logPath(const std::string& name) const { return m_folders->documents() + "/" + name + ".log"; }

    // A newline at the end of the text adds no empty last element, so the size is the number of
    // lines written.
    static std::vector<std::string> lines(const std::string& text)
    {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }

    // "[hh:mm:ss - NNNNN]\tmessage": the number and the message.
    static std::pair<int, std::string> parseLine(const std::string& line)
    {
        // The number has at least five digits and may grow longer. Being static, the pattern is
        // compiled once.
        static const std::regex pattern(R"(^\[\d\d:\d\d:\d\d - (\d{5,})\]\t(.*)$)");
        std::smatch m;
        // A line of another form gives -1 and the whole line, so a failed comparison shows what
        // was really there.
        if (!std::regex_match(line, m, pattern))
            return {-1, line};
        return {std::stoi(m[1]), m[2]};
    }
};

TEST_F(LogTest, PlatformLogCutsAt1023BytesAndLogStringDoesNot)
{
    // The limit applies to the formatted result: 2000 characters go in and 1023 arrive.
    // logString() does no formatting and passes all 1500 on.
    Platform::log("%s", std::string(2000, 'a').c_str());
    Platform::log("(II) %d-%s", 7, "x");
    Platform::logString(std::string(1500, 'b'));
    ASSERT_EQ(m_log->lines().size(), 3u);
    EXPECT_EQ(m_log->lines()[0], std::string(1023, 'a'));
    EXPECT_EQ(m_log->lines()[1], "(II) 7-x");
    EXPECT_EQ(m_log->lines()[2], std::string(1500, 'b'));

    std::vector<std::string> second;
    // The sink writes into a local vector, so it has to be removed before the vector goes out of
    // scope.
    const int id = Platform::addLogSink([&](const Engine::cString& line) { second.push_back(line); });
    Platform::log("both");
    Platform::removeLogSink(id);
    Platform::log("first only");
    EXPECT_EQ(second, std::vector<std::string>{"both"});
    EXPECT_EQ(m_log->lines().back(), "first only");
}

TEST_F(LogTest, TwoLogsNumberTheirLinesTogether)
{
    Engine::iLog* alpha = getLog(L"alpha", 1);
    Engine::iLog* beta = getLog(L"beta", 1);
    ASSERT_NE(alpha, beta);
    // A log that is already open is returned as the same object, whatever mode is asked for.
    EXPECT_EQ(getLog(L"alpha", 0), alpha);

    // The calls alternate between the two logs and between narrow and wide text, so the numbers
    // show one shared count across both files.
    alpha->log("narrow %d \xC3\xBC", 1);
    beta->log(L"wide %ls %d", L"\u20AC", 2);
    alpha->log(L"wide %d", 3);
    beta->log("narrow %s", "four");

    const auto a = lines(readWholeFile(logPath("alpha")));
    const auto b = lines(readWholeFile(logPath("beta")));
    ASSERT_EQ(a.size(), 3u);
    ASSERT_EQ(b.size(), 3u);

    // The first line of each file is a date and time followed by 56 dashes. It has no number, so
    // the messages start at index 1.
    const std::regex first(R"(^\d\d/\d\d/\d{4} - \d\d:\d\d:\d\d -{56}$)");
    EXPECT_TRUE(std::regex_match(a[0], first)) << a[0];
    EXPECT_TRUE(std::regex_match(b[0], first)) << b[0];

    const auto a1 = parseLine(a[1]), b1 = parseLine(b[1]), a2 = parseLine(a[2]), b2 = parseLine(b[2]);
    // -1 would mean that the line was not recognised, and the differences below would say nothing.
    ASSERT_GE(a1.first, 0) << a[1];
    // Only the distances are fixed, not the starting number: if a1 has 7, the others have 8, 9 and
    // 10.
    EXPECT_EQ(b1.first, a1.first + 1);
    EXPECT_EQ(a2.first, a1.first + 2);
    EXPECT_EQ(b2.first, a1.first + 3);
    EXPECT_EQ(a1.second, "narrow 1 \xC3\xBC");
    // Wide text is stored as UTF-8, so the single character U+20AC becomes three bytes.
    EXPECT_EQ(b1.second, "wide \xE2\x82\xAC 2");
    EXPECT_EQ(a2.second, "wide 3");
    EXPECT_EQ(b2.second, "narrow four");
}

TEST_F(LogTest, OpenModeTruncatesOrAppends)
{
    writeWholeFile(logPath("kept"), "old line\n");
    writeWholeFile(logPath("fresh"), "old line\n");
    {
        // The inner block closes both files before they are read. Mode 0 keeps the old text and
        // adds the dated line, giving two lines; mode 1 empties the file first, giving one.
        Engine::cLog kept(L"kept", 0);
        Engine::cLog fresh(L"fresh", 1);
        EXPECT_EQ(kept.path(), logPath("kept"));
    }
    const auto kept = lines(readWholeFile(logPath("kept")));
    const auto fresh = lines(readWholeFile(logPath("fresh")));
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0], "old line");
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_NE(fresh[0], "old line");
}

TEST_F(LogTest, NarrowMessagesAreCutAt2047Bytes)
{
    Engine::iLog* log = getLog(L"long", 1);
    // Only the narrow form has the limit: 3000 characters shrink to 2047, while the wide message
    // keeps all 3000.
    log->log("%s", std::string(3000, 'n').c_str());
    std::wstring wide(3000, L'w');
    log->log(L"%ls", wide.c_str());
    const auto l = lines(readWholeFile(logPath("long")));
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(parseLine(l[1]).second, std::string(2047, 'n'));
    EXPECT_EQ(parseLine(l[2]).second, std::string(3000, 'w'));
}

TEST_F(LogTest, UnopenableLogThrows)
{
    // A folder where the file should be cannot be opened for writing.
    ASSERT_EQ(mkdir(logPath("blocked").c_str(), 0700), 0);
    try {
        getLog(L"blocked", 1);
        // Reached only if nothing was thrown, which must fail the test.
        FAIL() << "no exception";
    } catch (const Engine::cString& error) {
        EXPECT_EQ(error, "Unable to open [" + logPath("blocked") + "] log file.\n");
    }
    // Nothing was kept: the next request tries again.
    rmdir(logPath("blocked").c_str());
    EXPECT_NE(getLog(L"blocked", 1), nullptr);
}

// fatalError() takes the hook as a plain function, which cannot capture anything, so what it needs
// and what it sees are kept in static members. The test has to set the capture and the path before
// the call.
struct HookState {
    static inline int calls = 0;
    static inline std::string errorLogAtCall;
    static inline bool abortLoggedAtCall = false;
    static inline LogCapture* capture = nullptr;
    static inline std::string errorLogPath;
    static void hook()
    {
        ++calls;
        // Reads the file from disk at the moment of the call, which shows that the message is
        // already written out and not waiting in a buffer.
        errorLogAtCall = readWholeFile(errorLogPath);
        abortLoggedAtCall = capture->contains("Abort:");
    }
};

TEST_F(LogTest, FatalErrorWritesLogsAndShowsTheAlertInOrder)
{
    // Statics outlive a test, so the count is reset in case it runs again in the same process.
    HookState::calls = 0;
    HookState::capture = m_log.get();
    HookState::errorLogPath = logPath("error");
    writeWholeFile(logPath("error"), "earlier\n");
    std::vector<Platform::sAlert> presented;
    Platform::setAlertPresenter([&](const Platform::sAlert& a) { presented.push_back(a); });

    // The percent sign checks that the text is not used as a format string on its way to the log
    // and the alert.
    Platform::fatalError("disk 100% full", "Caption", &HookState::hook);
    // The presenter refers to a local vector and is removed before any ASSERT can leave the test
    // early.
    Platform::setAlertPresenter(nullptr);

    EXPECT_EQ(HookState::calls, 1);
    // The hook runs after the error log is written but before the "Abort:" line.
    EXPECT_FALSE(HookState::abortLoggedAtCall);
    const auto l = lines(HookState::errorLogAtCall);
    // The earlier line, the dated line and the message: the error log is appended to, not started
    // afresh.
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[0], "earlier");
    EXPECT_EQ(parseLine(l[2]).second, "disk 100% full");
    EXPECT_TRUE(m_log->contains("Abort: Caption -> disk 100% full")) << m_log->text();
    ASSERT_EQ(Platform::getShownAlerts().size(), 1u);
    EXPECT_EQ(Platform::getShownAlerts()[0].title, "Caption");
    EXPECT_EQ(Platform::getShownAlerts()[0].message, "disk 100% full");
    ASSERT_EQ(presented.size(), 1u);
    EXPECT_EQ(presented[0].message, "disk 100% full");
    EXPECT_STREQ(Platform::getSystemErrorCaption(), "iPhone system error");
}

TEST_F(LogTest, FatalErrorGoesOnWhenTheErrorLogCannotBeOpened)
{
    // A folder in the file's place makes opening the log throw. fatalError() has to catch that,
    // log the reason and still show the alert.
    ASSERT_EQ(mkdir(logPath("error").c_str(), 0700), 0);
    EXPECT_NO_THROW(Platform::fatalError("message", "caption"));
    EXPECT_TRUE(m_log->contains("Abort: caption -> message")) << m_log->text();
    EXPECT_TRUE(m_log->contains("Unable to open [" + logPath("error") + "] log file.")) << m_log->text();
    ASSERT_EQ(Platform::getShownAlerts().size(), 1u);
    EXPECT_EQ(Platform::getShownAlerts()[0].title, "caption");
    EXPECT_EQ(Platform::getShownAlerts()[0].message, "message");
}

TEST_F(LogTest, AlertsAreRecordedLoggedAndPresented)
{
    int presented = 0;
    Platform::setAlertPresenter([&](const Platform::sAlert& a) {
        ++presented;
        EXPECT_EQ(a.title, "Title");
    });
    Platform::showAlert("Title", "Text");
    Platform::setAlertPresenter(nullptr);
    // Without a presenter the alert is still recorded, so the list holds two while the count stays
    // at 1.
    Platform::showAlert("Second", "Other");
    EXPECT_EQ(presented, 1);
    EXPECT_TRUE(m_log->contains("(WW) alert: Title: Text"));
    ASSERT_EQ(Platform::getShownAlerts().size(), 2u);
    EXPECT_EQ(Platform::getShownAlerts()[1].message, "Other");
    Platform::clearShownAlerts();
    EXPECT_TRUE(Platform::getShownAlerts().empty());
}

} // namespace
