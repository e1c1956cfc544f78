// The report system: delegates registered from the bundle configuration,
// forwarding to every delegate with the predefined parameters merged in, and
// the stand-in services' JSON lines in the "report" log.

#include "helpers/cLogManager.h"
#include "iHttpTransport.h"
#include "iReportSystem.h"
#include "online/cReportSystem.h"
#include "support/LogCapture.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using Engine::cReportSystem;
using Engine::cReportSystem_linux;
using Engine::cString;
using Params = std::map<std::string, std::string>;

namespace {

// One line of the "report" log.
struct sRecord {
    // Holds the delegate's own name, such as "flurryrd", not the class name that the configuration
    // lists.
    std::string delegate;
    std::string call;
    std::string event;
    // Stays -1 for a call that carries no event, such as applicationDidBecomeActive. Both
    // RecordingDelegate and records() keep to this, so one expected value fits either source.
    int type = -1;
    // Tells a call made without parameters from one made with an empty dictionary; params is empty
    // in both cases.
    bool hasParams = false;
    Params params;
};

// Items go in as they are, with no XML escaping, so they must not contain characters such as & or
// <. An empty list gives "<array></array>", a configuration that names no delegates.
std::string plistStrings(const std::vector<std::string>& items)
{
    std::string body = "<array>";
    for (const auto& item : items)
        body += "<string>" + item + "</string>";
    return body + "</array>";
}

// A delegate of the test that counts what the registry does with it.
struct sCounters {
    int created = 0;
    int inits = 0;
    int deinits = 0;
    int events = 0;
    // What initDelegate returns. Setting it to false plays a delegate that is not ready, for every
    // CountingDelegate at once.
    bool answer = true;
};
// Kept outside the delegates because the registry owns them: the counts must still be readable
// after a delegate has been refused or released. The fixture's constructor resets them.
sCounters s_counters;

// The name comes from the constructor, so a test can make two objects with the same name, or one
// with a new name, and see how the registry tells them apart.
class CountingDelegate : public Engine::iReportSystemDelegate {
public:
    explicit CountingDelegate(std::string name) : m_name(std::move(name)) { ++s_counters.created; }
    cString delegateName() const override { return m_name; }
    bool initDelegate() override
    {
        // Counted before the answer is returned, so a refused initialisation counts as well.
        ++s_counters.inits;
        return s_counters.answer;
    }
    void deinitDelegate() override { ++s_counters.deinits; }
    // Events, timed events and the two application calls share one counter; tests with this
    // delegate check how many calls arrived, not which.
    void logEvent(const Platform::cPlatformString&, int) override { ++s_counters.events; }
    void logEventWithParameters(const Platform::cPlatformString&, int, const Platform::cDictionary&) override
    {
        ++s_counters.events;
    }
    void logTimedEvent(const Platform::cPlatformString&, int) override { ++s_counters.events; }
    void logTimedEventWithParameters(const Platform::cPlatformString&, int, const Platform::cDictionary&) override
    {
        ++s_counters.events;
    }
    void logEndTimedEvent(const Platform::cPlatformString&, int) override { ++s_counters.events; }
    void endTimedEventWithParameters(const Platform::cPlatformString&, int, const Platform::cDictionary&) override
    {
        ++s_counters.events;
    }
    void applicationDidBecomeActive() override { ++s_counters.events; }
    void applicationDidEnterBackground() override { ++s_counters.events; }

private:
    std::string m_name;
};

// A delegate of the test that keeps every call as the registry made it.
std::vector<sRecord> s_forwarded;

// Each override passes its own method name to add(), with a null name where the call has no event
// and a null dictionary where it takes no parameters. Overrides must pass the exact method name,
// since the tests compare it as text.
class RecordingDelegate : public Engine::iReportSystemDelegate {
public:
    cString delegateName() const override { return "recording"; }
    bool initDelegate() override { return true; }
    void deinitDelegate() override {}
    void logEvent(const Platform::cPlatformString& n, int t) override { add("logEvent", &n, t, nullptr); }
    void logEventWithParameters(const Platform::cPlatformString& n, int t, const Platform::cDictionary& p) override
    {
        add("logEventWithParameters", &n, t, &p);
    }
    void logTimedEvent(const Platform::cPlatformString& n, int t) override { add("logTimedEvent", &n, t, nullptr); }
    void logTimedEventWithParameters(const Platform::cPlatformString& n, int t,
                                     const Platform::cDictionary& p) override
    {
        add("logTimedEventWithParameters", &n, t, &p);
    }
    void logEndTimedEvent(const Platform::cPlatformString& n, int t) override { add("logEndTimedEvent", &n, t, nullptr); }
    void endTimedEventWithParameters(const Platform::cPlatformString& n, int t,
                                     const Platform::cDictionary& p) override
    {
        add("endTimedEventWithParameters", &n, t, &p);
    }
    void applicationDidBecomeActive() override { add("applicationDidBecomeActive", nullptr, -1, nullptr); }
    void applicationDidEnterBackground() override { add("applicationDidEnterBackground", nullptr, -1, nullptr); }

private:
    // Static, as the records go to s_forwarded and not into the delegate; they outlive the
    // registry's copy of it.
    static void add(const char* call, const Platform::cPlatformString* name, int type, const Platform::cDictionary* p)
    {
        sRecord r;
        r.delegate = "recording";
        r.call = call;
        r.event = name ? name->utf8() : std::string();
        r.type = type;
        // Taken from the pointer and not from the content, so a dictionary without entries still
        // counts as parameters.
        r.hasParams = p != nullptr;
        if (p)
            for (const auto& e : *p)
                r.params[e.first] = e.second;
        s_forwarded.push_back(r);
    }
};

// Gives each test fresh counters, an empty s_forwarded and the two test delegate classes known to
// the registry by name. The report system itself is not built here: a test calls start(), or
// builds one itself when it needs other conditions.
class ReportSystemTest : public ::testing::Test {
protected:
    ReportSystemTest()
    {
        // The log manager is global and may still hold files opened by an earlier test. The
        // members are already constructed when this runs, so this test's folders exist by now.
        closeLogs();
        s_counters = sCounters();
        s_forwarded.clear();
        // Must come before any cReportSystem is constructed, because the constructor looks up the
        // class names listed in the configuration.
        cReportSystem_linux::registerDelegateClass("RecordingDelegate",
                                                   [] { return std::make_unique<RecordingDelegate>(); });
        cReportSystem_linux::registerDelegateClass("CountingDelegate",
                                                   [] { return std::make_unique<CountingDelegate>("counting"); });
    }
    ~ReportSystemTest() override
    {
        // Released first, while the logs are still open, so that its delegates are unregistered
        // before the class registrations change and the files are closed.
        system.reset();
        // Class registrations are static and do not belong to one system, so those made in the
        // constructor are overwritten here with a null factory.
        cReportSystem_linux::registerDelegateClass("CountingDelegate", nullptr);
        cReportSystem_linux::registerDelegateClass("RecordingDelegate", nullptr);
        closeLogs();
    }

    static void closeLogs()
    {
        // With no log manager there is nothing to close. The cast relies on the global manager
        // being a cLogManager.
        if (auto* manager = static_cast<Engine::cLogManager*>(Engine::iLogManager::m_this))
            manager->closeAll();
    }

    // Writes the configuration and starts the report system over it.
    void start(const std::vector<std::string>& delegates, const std::string& extra = "")
    {
        // The extra text is pasted in as raw plist source, so it must consist of whole key and
        // value pairs, as kKeys does.
        folders.writeBundlePlist("config", "<key>ReportDelegates</key>" + plistStrings(delegates) + extra);
        // The configuration has to be on disk before this line: the constructor reads it and
        // registers the delegates.
        system = std::make_unique<cReportSystem>();
    }

    std::string reportLog() const { return readWholeFile(folders.documents() + "/report.log"); }

    // The JSON lines of the "report" log (the text after the line's tab).
    std::vector<sRecord> records() const
    {
        // Parses the log from the start on each call, so the result covers everything reported so
        // far, in the order it was written.
        std::vector<sRecord> out;
        std::istringstream in(reportLog());
        std::string line;
        std::getline(in, line);   // the date line
        while (std::getline(in, line)) {
            const size_t tab = line.find('\t');
            // EXPECT and a manual continue are used because the ASSERT macros return without a
            // value and cannot stand in a function that returns a vector.
            EXPECT_NE(tab, std::string::npos) << line;
            if (tab == std::string::npos)
                continue;
            rapidjson::Document doc;
            // The JSON runs from just after the tab to the line's end. For a line of 8 characters
            // with the tab at index 5, it starts at index 6 and has 8 - 5 - 1 = 2 characters.
            const bool parsed = !Engine::parseJsonText(line.c_str() + tab + 1, line.size() - tab - 1, doc).IsError();
            EXPECT_TRUE(parsed) << line;
            // The member lookups below need a JSON object, so anything else is passed over.
            if (!parsed || !doc.IsObject())
                continue;
            sRecord r;
            r.delegate = doc["delegate"].GetString();
            r.call = doc["call"].GetString();
            // The event and its type come as a pair. Lines for the application calls have neither,
            // and the record keeps its empty name and type -1.
            if (doc.HasMember("event")) {
                // Built from pointer and length, so a zero byte inside the text would not cut it
                // short.
                r.event = std::string(doc["event"].GetString(), doc["event"].GetStringLength());
                r.type = doc["type"].GetInt();
            }
            if (doc.HasMember("params")) {
                r.hasParams = true;
                for (const auto& m : doc["params"].GetObject())
                    r.params[std::string(m.name.GetString(), m.name.GetStringLength())] =
                        std::string(m.value.GetString(), m.value.GetStringLength());
            }
            out.push_back(r);
        }
        return out;
    }

    // Filters by delegateName(), so pass "flurryrd" and not "FlurryReportDelegate".
    std::vector<sRecord> recordsOf(const std::string& delegate) const
    {
        std::vector<sRecord> out;
        for (const auto& r : records())
            if (r.delegate == delegate)
                out.push_back(r);
        return out;
    }

    // Members are destroyed in reverse order, so the system goes before the log capture and the
    // folders it works with.
    TempFolders folders;
    LogCapture log;
    std::unique_ptr<cReportSystem> system;
};

// The values are distinctive text, so a test can search the logs for them without chance matches.
const char* const kKeys = "<key>FlurryKey</key><string>FLURRY-SECRET-1234</string>"
                          "<key>InMobiKey</key><string>INMOBI-SECRET-5678</string>";

// Runs a table of calls, one per reporting method, and compares what RecordingDelegate received
// with the expected record at the same index. The log written by the Flurry delegate then shows
// that unusual text survives the trip through JSON.
TEST_F(ReportSystemTest, EveryCallReachesEveryRegisteredDelegateWithTheMergedParameters)
{
    start({"RecordingDelegate", "FacebookReportDelegate", "FlurryReportDelegate", "InMobiReportDelegate"}, kKeys);
    for (const char* name : {"RecordingDelegate", "FacebookReportDelegate", "FlurryReportDelegate",
                             "InMobiReportDelegate"})
        EXPECT_TRUE(log.contains(std::string("Report delegate ") + name + " registration successful")) << log.text();
    // An ASSERT, since the comparisons below mean little if a delegate is missing.
    ASSERT_EQ(system->registry().registeredDelegates().size(), 4u);

    system->addPredefinedParameter("user_money_group", "2");

    const Params predefined{{"user_money_group", "2"}};
    // Quotes, a backslash, a line break, a tab, another control character and
    // non-ASCII text must come back unchanged.
    const std::string odd = "say \"hi\"\n\\ \t\x01\xE2\x82\xAC";
    // The expected record's delegate field is left empty and is not compared.
    struct sCase {
        std::function<void(cReportSystem&)> report;
        sRecord expected;
    };
    // Parameters are given as key and value pairs closed by nullptr. In the "WithType" format call
    // the type comes before the format arguments: "sum_%d" with 50 and 3 gives type 50 and the
    // name "sum_3". A list with no pairs still arrives as a call with parameters, holding the
    // predefined ones. In the first "mission" case the event's own "5" replaces the predefined
    // "2".
    const std::vector<sCase> cases = {
        {[](cReportSystem& s) { s.logEvent("plain", 0); }, {"", "logEvent", "plain", 0, false, {}}},
        {[](cReportSystem& s) { s.logEventFormat("tap_%d_%s", 7, "x"); }, {"", "logEvent", "tap_7_x", 0, false, {}}},
        {[](cReportSystem& s) { s.logEventFormatWithType("sum_%d", 50, 3); }, {"", "logEvent", "sum_3", 50, false, {}}},
        {[&](cReportSystem& s) { s.logEventWithParameters("buy", "where", odd.c_str(), nullptr); },
         {"", "logEventWithParameters", "buy", 0, true, {{"user_money_group", "2"}, {"where", odd}}}},
        {[](cReportSystem& s) { s.logEventWithParametersAndType("pay", 100, "sum", "4.99", "currency", "USD", nullptr); },
         {"", "logEventWithParameters", "pay", 100, true, {{"user_money_group", "2"}, {"sum", "4.99"}, {"currency", "USD"}}}},
        {[](cReportSystem& s) { s.logEventWithParameters("bare", nullptr); },
         {"", "logEventWithParameters", "bare", 0, true, predefined}},
        {[](cReportSystem& s) { s.logTimedEvent("search", 0); }, {"", "logTimedEvent", "search", 0, false, {}}},
        {[](cReportSystem& s) { s.logTimedEventWithParameters("found", "reason", "bot", nullptr); },
         {"", "logTimedEventWithParameters", "found", 0, true, {{"user_money_group", "2"}, {"reason", "bot"}}}},
        {[](cReportSystem& s) { s.logTimedEventWithParametersAndType("found", 50, nullptr); },
         {"", "logTimedEventWithParameters", "found", 50, true, predefined}},
        {[](cReportSystem& s) { s.endTimedEvent("search", 0); }, {"", "logEndTimedEvent", "search", 0, false, {}}},
        {[](cReportSystem& s) { s.endTimedEventWithParameters("mission", "user_money_group", "5", nullptr); },
         {"", "endTimedEventWithParameters", "mission", 0, true, {{"user_money_group", "5"}}}},
        {[](cReportSystem& s) { s.endTimedEventWithParametersAndType("mission", 100, "a", "1", nullptr); },
         {"", "endTimedEventWithParameters", "mission", 100, true, {{"user_money_group", "2"}, {"a", "1"}}}},
        {[](cReportSystem& s) { s.applicationDidBecomeActive(); }, {"", "applicationDidBecomeActive", "", -1, false, {}}},
        {[](cReportSystem& s) { s.applicationDidEnterBackground(); }, {"", "applicationDidEnterBackground", "", -1, false, {}}},
    };
    // Each case must cause exactly one call on the recording delegate, or the indexes below no
    // longer line up.
    for (const auto& c : cases)
        c.report(*system);

    {
        const auto& got = s_forwarded;
        // Stops the test on a different count, because the loop indexes both lists with the same
        // i.
        ASSERT_EQ(got.size(), cases.size());
        for (size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(i);
            const sRecord& want = cases[i].expected;
            EXPECT_EQ(got[i].call, want.call);
            EXPECT_EQ(got[i].event, want.event);
            EXPECT_EQ(got[i].type, want.type);
            EXPECT_EQ(got[i].hasParams, want.hasParams);
            EXPECT_EQ(got[i].params, want.params);
        }
    }
    // The stand-ins' JSON lines carry odd text unchanged.
    bool oddSeen = false;
    // count() is asked before at(), which throws for a missing key.
    for (const auto& r : recordsOf("flurryrd"))
        oddSeen = oddSeen || (r.event == "buy" && r.params.count("where") && r.params.at("where") == odd);
    EXPECT_TRUE(oddSeen) << reportLog();

    // The keys' names may be logged, their values never.
    EXPECT_TRUE(log.contains("\"FlurryKey\"")) << log.text();
    // Searching for the part before the digits also catches a value that was logged only in part.
    for (const std::string& text : {log.text(), reportLog()}) {
        EXPECT_EQ(text.find("FLURRY-SECRET"), std::string::npos);
        EXPECT_EQ(text.find("INMOBI-SECRET"), std::string::npos);
    }
}

// Calls no reporting method itself: the events are sent through the platform, so this covers the
// system's own subscription to them.
TEST_F(ReportSystemTest, TheApplicationsActivationAndBackgroundEntryReachEveryDelegate)
{
    start({"RecordingDelegate", "InMobiReportDelegate"}, kKeys);
    using Platform::eAppEvent;
    for (const eAppEvent event : {eAppEvent::WillResignActive, eAppEvent::DidEnterBackground,
                                  eAppEvent::DidBecomeActive, eAppEvent::WillTerminate})
        Platform::notifyAppEvent(event);

    std::vector<std::string> calls;
    for (const auto& r : s_forwarded)
        calls.push_back(r.call);
    // Four events went out and two calls came in: WillResignActive and WillTerminate are not
    // forwarded. The order follows that of the events.
    EXPECT_EQ(calls, (std::vector<std::string>{"applicationDidEnterBackground", "applicationDidBecomeActive"}));
    std::vector<std::string> sent;
    for (const auto& line : records())
        if (line.delegate == "inmobird")
            sent.push_back(line.call);
    EXPECT_EQ(sent, (std::vector<std::string>{"applicationDidEnterBackground", "applicationDidBecomeActive"}))
        << reportLog();

    // A released system hears no more.
    system.reset();
    // Drops the two calls checked above, so that anything found afterwards must come from the
    // released system.
    s_forwarded.clear();
    Platform::notifyAppEvent(eAppEvent::DidBecomeActive);
    EXPECT_TRUE(s_forwarded.empty());
}

TEST_F(ReportSystemTest, DuplicateUnknownAndUnreadyDelegatesAreRefusedAndTheOthersStillRegister)
{
    // The second CountingDelegate repeats the name "counting", NoSuchDelegate has no registered
    // class, and the Flurry and InMobi delegates find no usable key. ParseReportDelegate registers
    // without any key in the configuration.
    start({"CountingDelegate", "CountingDelegate", "NoSuchDelegate", "FlurryReportDelegate", "InMobiReportDelegate",
           "ParseReportDelegate"},
          "<key>InMobiKey</key><string></string>");

    EXPECT_EQ(log.count("Report delegate CountingDelegate registration successful"), 1) << log.text();
    EXPECT_EQ(log.count("Report delegate CountingDelegate registration failed"), 1);
    EXPECT_TRUE(log.contains("Report delegate NoSuchDelegate registration failed"));
    // Messages are matched byte for byte, including the two spaces before config.plist here and
    // the single one in the InMobi message.
    EXPECT_TRUE(log.contains("[FlurryDelegate] Error. Can't FlurryKey key in  config.plist"));
    EXPECT_TRUE(log.contains("Report delegate FlurryReportDelegate registration failed"));
    EXPECT_TRUE(log.contains("[InMobiDelegate] Error. Can't InMobiKey key in config.plist"));
    EXPECT_TRUE(log.contains("Report delegate InMobiReportDelegate registration failed"));
    EXPECT_TRUE(log.contains("Report delegate ParseReportDelegate registration successful"));

    // The second instance was made but never asked to initialise.
    EXPECT_EQ(s_counters.created, 2);
    EXPECT_EQ(s_counters.inits, 1);
    // The registry is keyed by delegateName(), not by the class name from the configuration.
    const auto& registered = system->registry().registeredDelegates();
    ASSERT_EQ(registered.size(), 2u);
    EXPECT_TRUE(registered.count("counting"));
    EXPECT_TRUE(registered.count("parserd"));

    system->logEvent("one", 0);
    // One registered instance gives one event; had the duplicate been kept, the shared counter
    // would read 2.
    EXPECT_EQ(s_counters.events, 1);
    EXPECT_TRUE(recordsOf("parserd").empty()) << "registered, but silent while the Parse mirror is off";
    EXPECT_TRUE(recordsOf("flurryrd").empty());
}

TEST_F(ReportSystemTest, RegisteringAndUnregisteringByHand)
{
    // An empty delegate list leaves the registry empty, so everything registered below is the
    // test's own doing.
    start({});
    cReportSystem_linux& registry = system->registry();
    EXPECT_TRUE(registry.registeredDelegates().empty());
    system->logEvent("nowhere", 0);
    EXPECT_EQ(reportLog().find("nowhere"), std::string::npos);

    EXPECT_TRUE(registry.registerReportDelegate(std::make_unique<CountingDelegate>("counting")));
    EXPECT_FALSE(registry.registerReportDelegate(std::make_unique<CountingDelegate>("counting")));
    // The name is checked before initialisation, so the refused second object adds nothing here.
    EXPECT_EQ(s_counters.inits, 1);

    s_counters.answer = false;
    // This name is new, so the delegate is asked to initialise, answers false and is not kept.
    EXPECT_FALSE(registry.registerReportDelegate(std::make_unique<CountingDelegate>("unready")));
    EXPECT_EQ(registry.registeredDelegates().size(), 1u);
    s_counters.answer = true;

    // By pointer means by name: another object of the same name unregisters it.
    const CountingDelegate other("counting");
    // The registered object gets the deinitDelegate call; the local one serves just to supply the
    // name.
    EXPECT_TRUE(registry.unregisterReportDelegateByPointer(&other));
    EXPECT_EQ(s_counters.deinits, 1);
    EXPECT_FALSE(registry.unregisterReportDelegateByPointer(&other));
    EXPECT_FALSE(registry.unregisterReportDelegateByName("counting"));
    EXPECT_EQ(s_counters.deinits, 1);

    // Unregistering frees the name, so a new object can take it.
    EXPECT_TRUE(registry.registerReportDelegate(std::make_unique<CountingDelegate>("counting")));
    // Builds the delegate from its class name; registering it is a separate step. It is later
    // removed by its own name, "facebookrd".
    EXPECT_TRUE(registry.registerReportDelegate(cReportSystem_linux::createDelegate("FacebookReportDelegate")));
    EXPECT_TRUE(registry.unregisterReportDelegateByName("facebookrd"));
    system->logEvent("after", 0);
    // Only "after" is counted: the earlier "nowhere" was sent when no delegate was registered.
    EXPECT_EQ(s_counters.events, 1);
    EXPECT_TRUE(recordsOf("facebookrd").empty());

    // Releasing the system unregisters what is left.
    system.reset();
    // One call came from unregistering by pointer and one from this release. The refused "unready"
    // delegate, which was not registered, gets none.
    EXPECT_EQ(s_counters.deinits, 2);
}

TEST_F(ReportSystemTest, PredefinedParametersAreReplacedByLaterValuesAndByTheEventsOwn)
{
    start({"FlurryReportDelegate"}, "<key>FlurryKey</key><string>k</string>");
    system->addPredefinedParameter("day_after_install", "1");
    system->addPredefinedParameter("day_after_install", "3");
    system->addPredefinedParameter("user_money_group", "2");
    // The event's own "5" wins over the predefined "2" for this event alone; the next event and
    // the registry's stored value still show "2".
    system->logEventWithParameters("a", "user_money_group", "5", "k", "v", nullptr);
    // A null value ends the list as a null key does.
    system->logEventWithParameters("b", "k", static_cast<const char*>(nullptr), "lost", "x", nullptr);

    const auto got = recordsOf("flurryrd");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].params, (Params{{"day_after_install", "3"}, {"user_money_group", "5"}, {"k", "v"}}));
    // Neither "k" nor "lost" arrives: reading stops at the null value, and the pair it belongs to
    // is dropped too.
    EXPECT_EQ(got[1].params, (Params{{"day_after_install", "3"}, {"user_money_group", "2"}}));
    EXPECT_EQ(system->registry().predefinedParameters().at("user_money_group"), "2");
}

TEST_F(ReportSystemTest, FormattedNamesAreCutAt255BytesOnAWholeCharacter)
{
    start({"FacebookReportDelegate"});
    const std::string ascii(300, 'n');
    // The e-acute takes bytes 255 and 256. A plain cut at 255 would keep its first byte alone and
    // leave invalid UTF-8, so the whole character goes and 254 bytes remain.
    const std::string split = std::string(254, 'a') + "\xC3\xA9" + "tail";   // the cut falls inside the e-acute
    system->logEventFormat("%s", ascii.c_str());
    system->logEventFormat("%s", split.c_str());
    // Exactly at the limit, so nothing is cut. The temporary string lives until the call has
    // returned, which keeps its c_str() valid.
    system->logEventFormat("%s", std::string(255, 'z').c_str());

    const auto got = recordsOf("facebookrd");
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].event, std::string(255, 'n'));
    EXPECT_EQ(got[1].event, std::string(254, 'a'));
    EXPECT_EQ(got[2].event, std::string(255, 'z'));
}

TEST_F(ReportSystemTest, NullNamesReportNothing)
{
    // This delegate registers without a key, so the empty log below is due to the null names and
    // not to a missing delegate.
    start({"FacebookReportDelegate"});
    system->logEvent(nullptr, 0);
    system->logEventWithParameters(nullptr, "k", "v", nullptr);
    system->logTimedEvent(nullptr, 0);
    system->addPredefinedParameter(nullptr, "v");
    EXPECT_TRUE(recordsOf("facebookrd").empty());
    EXPECT_TRUE(system->registry().predefinedParameters().empty());
}

TEST_F(ReportSystemTest, WithoutAConfigurationNothingRegisters)
{
    // Built directly, without start(), so no configuration has been written for the constructor to
    // read.
    system = std::make_unique<cReportSystem>();
    EXPECT_TRUE(system->registry().registeredDelegates().empty());
    system->logEventWithParameters("lost", "k", "v", nullptr);
    EXPECT_TRUE(records().empty());
}

TEST_F(ReportSystemTest, StoringANewReportSystemDeletesThePreviousOne)
{
    folders.writeBundlePlist("config", "<key>ReportDelegates</key>" + plistStrings({"CountingDelegate"}));
    // Assigning a raw pointer hands over ownership, so this test leaves the fixture's system
    // member empty and must not delete the objects itself.
    g_report_system = new cReportSystem();
    EXPECT_EQ(s_counters.inits, 1);
    g_report_system->logEvent("first", 0);
    EXPECT_EQ(s_counters.events, 1);

    // Constructed while the first system is still alive, so for a moment each has its own
    // CountingDelegate registered; the registries do not share names.
    Engine::iReportSystem* second = new cReportSystem();
    g_report_system = second;
    EXPECT_EQ(s_counters.deinits, 1);   // the first one's delegate went with it
    // Deleting the old object on this assignment would leave the holder with a dangling pointer,
    // so the unchanged count of 1 matters.
    g_report_system = second;           // the same object again is kept
    EXPECT_EQ(g_report_system.get(), second);
    EXPECT_EQ(s_counters.deinits, 1);

    // Also cleans up: the fixture's destructor does not touch this global, and the second system
    // would otherwise outlast the test.
    g_report_system = nullptr;
    EXPECT_EQ(s_counters.deinits, 2);
    EXPECT_FALSE(g_report_system);
}

} // namespace
