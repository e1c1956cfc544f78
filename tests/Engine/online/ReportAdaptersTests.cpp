// The four analytics adapters: what each service receives for each report
// call and event type, the Parse adapter's silence while the profile mirror
// is off, its device dimension, the report log's lines with the device
// identifier masked, and the adapters that need a key.

#include "helpers/cLogManager.h"
#include "iHttpTransport.h"
#include "online/ReportStandIns.h"
#include "online/cReportSystem.h"
#include "support/LogCapture.h"
#include "support/TempFolders.h"
#include "tgn/ParseProfile.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using Engine::cReportSystem;
using Engine::sServiceCall;
using Params = std::map<std::string, std::string>;

namespace {

// What one service got, in a form a table can spell.
struct sGot {
    std::string delegate;
    std::string send;
    std::string event;
    bool hasParams = false;
    Params params;
    std::string money;   // "4.99 USD" for a purchase, "=25" for a value to sum
};

// Lets EXPECT_EQ compare whole vectors of calls, so a missing, extra or reordered call fails as
// surely as a wrong field.
bool operator==(const sGot& a, const sGot& b)
{
    return a.delegate == b.delegate && a.send == b.send && a.event == b.event && a.hasParams == b.hasParams &&
           a.params == b.params && a.money == b.money;
}

// Used by gtest when a comparison fails. Braces mean that parameters were sent, even if none are
// listed; a dash means the call had none.
std::ostream& operator<<(std::ostream& out, const sGot& g)
{
    out << g.delegate << " " << g.send << " " << g.event << (g.hasParams ? " {" : " -");
    for (const auto& p : g.params)
        out << p.first << "=" << p.second << ",";
    return out << (g.hasParams ? "}" : "") << " " << g.money;
}

// An amount is followed by a space and its currency even when both are unset, so a purchase event
// without a sum gives "0 " with a trailing space, as the mission case expects. A call with neither
// an amount nor a value gives an empty string.
std::string moneyOf(const sServiceCall& call)
{
    std::ostringstream out;
    if (call.hasAmount)
        out << call.amount << " " << call.currency;
    if (call.hasValue)
        out << "=" << call.value;
    return out.str();
}

// Covers the three adapters that take keys, with two entries for Parse; the Facebook adapter
// registers without one.
const char* const kAllFour = "<key>FlurryKey</key><string>FLURRY-KEY-1</string>"
                             "<key>InMobiKey</key><string>INMOBI-KEY-2</string>"
                             "<key>ParseAppID</key><string>parse-app</string>"
                             "<key>ParseClientId</key><string>parse-client</string>";

class ReportAdapters : public ::testing::Test {
protected:
    ReportAdapters()
    {
        closeLogs();
        // The sink captures this, so it must be taken away before the fixture's members are
        // destroyed; the destructor does that.
        Engine::setServiceSink([this](const sServiceCall& call) {
            sGot got;
            got.delegate = call.delegate;
            got.send = call.send;
            got.event = call.event;
            got.hasParams = call.hasParams;
            for (const auto& p : call.params)
                got.params[p.first] = p.second;
            // Both money forms are folded into one string, so a table row can spell either.
            got.money = moneyOf(call);
            calls.push_back(got);
        });
    }
    ~ReportAdapters() override
    {
        // Goes first, while the sink and calls are still alive, because unregistering makes the
        // InMobi adapter send one last call.
        system.reset();
        Engine::setServiceSink(nullptr);
        tgn::parseProfileStop();
        Platform::clearMainThreadTasks();
        closeLogs();
    }
    static void closeLogs()
    {
        // There may be no log manager, hence the null check. Closing the files at both ends keeps
        // one test's report log from staying open into the next one's folder.
        if (auto* manager = static_cast<Engine::cLogManager*>(Engine::iLogManager::m_this))
            manager->closeAll();
    }
    // Builds the delegate list in the order given and appends extra as raw property list text,
    // which is how the keys get in.
    void start(const std::vector<std::string>& delegates, const std::string& extra)
    {
        std::string list = "<array>";
        for (const auto& d : delegates)
            list += "<string>" + d + "</string>";
        folders.writeBundlePlist("config", "<key>ReportDelegates</key>" + list + "</array>" + extra);
        // Has to come between the write and the construction below, since the report system
        // registers its delegates from this list while it is being built.
        Platform::reloadBundlePropertyLists();
        system = std::make_unique<cReportSystem>();
    }
    std::string reportLog() const { return readWholeFile(folders.documents() + "/report.log"); }

    TempFolders folders;
    LogCapture log;
    std::vector<sGot> calls;
    std::unique_ptr<cReportSystem> system;
};

} // namespace

TEST_F(ReportAdapters, EachServiceReceivesItsOwnTranslationOfEveryCall)
{
    start({"ParseReportDelegate", "FacebookReportDelegate", "FlurryReportDelegate", "InMobiReportDelegate"}, kAllFour);
    // The Parse adapter sends nothing until the profile mirror runs, so without this its rows
    // would be missing from the results.
    ASSERT_TRUE(tgn::parseProfileStart(""));
    ASSERT_EQ(system->registry().registeredDelegates().size(), 4u);
    const std::string device = Platform::getDeviceId();
    ASSERT_FALSE(device.empty());
    const Params dev{{"deviceId", device}};
    // Starts from the device entry and lays the extra parameters over it, so an extra deviceId
    // would win, the same rule that the adapter follows.
    const auto with = [&](Params extra) {
        Params p = dev;
        for (const auto& e : extra)
            p[e.first] = e.second;
        return p;
    };

    // One report call and what all the services together should receive from it; a service absent
    // from expected must have stayed silent.
    struct Case {
        const char* name;
        std::function<void(cReportSystem&)> report;
        std::vector<sGot> expected;   // in the registry's name order
    };
    // Parse is configured first but is expected last: facebookrd, flurryrd, inmobird, parserd is
    // the order of the names.
    const std::vector<Case> cases = {
        {"a purchase reaches Facebook alone, with what is left of its parameters",
         [](cReportSystem& s) {
             // The arguments are name and value pairs closed by nullptr, which marks the end of
             // the list. Type 100 takes sum and currency out as the amount, 4.99 USD, and leaves
             // where=shop as the one remaining parameter.
             s.logEventWithParametersAndType("pay", 100, "sum", "4.99", "currency", "USD", "where", "shop", nullptr);
         },
         {{"facebookrd", "logPurchase", "pay", true, {{"where", "shop"}}, "4.99 USD"}}},
        {"a purchase with nothing left is the plain purchase call",
         [](cReportSystem& s) { s.logEventWithParametersAndType("pay", 100, "sum", "0.99", "currency", "EUR", nullptr); },
         {{"facebookrd", "logPurchase", "pay", false, {}, "0.99 EUR"}}},
        {"a cumulative value alone",
         [](cReportSystem& s) { s.logEventWithParametersAndType("stars", 50, "cummulitive", "25", nullptr); },
         {{"facebookrd", "logEventValueToSum", "stars", false, {}, "=25"},
          {"flurryrd", "logEvent", "stars", false, {}, ""},
          {"inmobird", "tagEvent", "stars", false, {}, ""},
          {"parserd", "trackEvent", "stars", true, dev, ""}}},
        {"a cumulative value with a parameter",
         [](cReportSystem& s) {
             // Type 50 takes the cummulitive entry out for every service. Facebook gets it as the
             // value 3.5; the others lose the number and keep where=map, to which Parse adds the
             // device.
             s.logEventWithParametersAndType("stars", 50, "cummulitive", "3.5", "where", "map", nullptr);
         },
         {{"facebookrd", "logEventValueToSum", "stars", true, {{"where", "map"}}, "=3.5"},
          {"flurryrd", "logEvent", "stars", true, {{"where", "map"}}, ""},
          {"inmobird", "tagEvent", "stars", true, {{"where", "map"}}, ""},
          {"parserd", "trackEvent", "stars", true, with({{"where", "map"}}), ""}}},
        {"a plain event", [](cReportSystem& s) { s.logEvent("tap", 0); },
         {{"facebookrd", "logEvent", "tap", false, {}, ""},
          {"flurryrd", "logEvent", "tap", false, {}, ""},
          {"inmobird", "tagEvent", "tap", false, {}, ""},
          {"parserd", "trackEvent", "tap", true, dev, ""}}},
        {"an event's own deviceId wins over the adapter's",
         [](cReportSystem& s) { s.logEventWithParameters("buy", "deviceId", "mine", "k", "v", nullptr); },
         {{"facebookrd", "logEvent", "buy", true, {{"deviceId", "mine"}, {"k", "v"}}, ""},
          {"flurryrd", "logEvent", "buy", true, {{"deviceId", "mine"}, {"k", "v"}}, ""},
          {"inmobird", "tagEvent", "buy", true, {{"deviceId", "mine"}, {"k", "v"}}, ""},
          {"parserd", "trackEvent", "buy", true, {{"deviceId", "mine"}, {"k", "v"}}, ""}}},
        {"a timed start", [](cReportSystem& s) { s.logTimedEvent("search", 0); },
         {{"facebookrd", "logEvent", "search", false, {}, ""},
          {"flurryrd", "logTimedEvent", "search", false, {}, ""},
          {"inmobird", "beginSection", "search", false, {}, ""},
          {"parserd", "trackEvent", "search", true, dev, ""}}},
        {"timed with parameters: Flurry and InMobi take them unchanged, whatever the type",
         [](cReportSystem& s) { s.logTimedEventWithParametersAndType("found", 50, "cummulitive", "2", nullptr); },
         {{"facebookrd", "logEventValueToSum", "found", false, {}, "=2"},
          {"flurryrd", "logTimedEvent", "found", true, {{"cummulitive", "2"}}, ""},
          {"inmobird", "beginSection", "found", true, {{"cummulitive", "2"}}, ""},
          {"parserd", "trackEvent", "found", true, with({{"cummulitive", "2"}}), ""}}},
        {"a timed end", [](cReportSystem& s) { s.endTimedEvent("search", 0); },
         {{"facebookrd", "logEvent", "search", false, {}, ""},
          {"flurryrd", "endTimedEvent", "search", false, {}, ""},
          {"inmobird", "endSection", "search", false, {}, ""},
          {"parserd", "trackEvent", "search", true, dev, ""}}},
        {"a timed end with parameters of a purchase type",
         [](cReportSystem& s) { s.endTimedEventWithParametersAndType("mission", 100, "reason", "won", nullptr); },
         {{"facebookrd", "logPurchase", "mission", true, {{"reason", "won"}}, "0 "},
          {"flurryrd", "endTimedEvent", "mission", true, {{"reason", "won"}}, ""},
          {"inmobird", "endSection", "mission", true, {{"reason", "won"}}, ""},
          {"parserd", "trackEvent", "mission", true, with({{"reason", "won"}}), ""}}},
        {"becoming active", [](cReportSystem& s) { s.applicationDidBecomeActive(); },
         {{"facebookrd", "activateApp", "", false, {}, ""},
          {"inmobird", "startSession", "", false, {}, ""},
          {"parserd", "trackAppOpened", "", false, {}, ""}}},
        {"entering the background", [](cReportSystem& s) { s.applicationDidEnterBackground(); },
         {{"inmobird", "endSession", "", false, {}, ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row is compared with its own calls alone; leftovers from the row before would shift
        // the whole list.
        calls.clear();
        c.report(*system);
        EXPECT_EQ(calls, c.expected);
    }
    // Unregistering ends InMobi's session.
    calls.clear();
    // Destroying the system unregisters the adapters while the sink is still set, which makes this
    // final call visible.
    system.reset();
    EXPECT_EQ(calls, (std::vector<sGot>{{"inmobird", "endSession", "", false, {}, ""}}));
}

TEST_F(ReportAdapters, TheParseAdapterIsSilentUntilTheMirrorRuns)
{
    // The client key is left out on purpose. Registration succeeds all the same, so the silence
    // below comes from the mirror and not from an absent adapter.
    start({"ParseReportDelegate"}, "<key>ParseAppID</key><string>parse-app</string>");
    EXPECT_TRUE(log.contains("Report delegate ParseReportDelegate registration successful"));
    EXPECT_FALSE(tgn::parseProfileStart("")) << "without a client key the mirror stays off";
    system->logEvent("early", 0);
    system->logEventWithParameters("early", "k", "v", nullptr);
    system->applicationDidBecomeActive();
    EXPECT_TRUE(calls.empty());

    folders.writeBundlePlist("config", std::string("<key>ReportDelegates</key><array><string>ParseReportDelegate"
                                                   "</string></array>") + kAllFour);
    // The report system is not rebuilt: the adapter registered at the start begins to send once
    // the mirror runs, so it must look at the mirror's state at each call.
    Platform::reloadBundlePropertyLists();
    ASSERT_TRUE(tgn::parseProfileStart(""));
    system->logEvent("later", 0);
    // One call, not more: the early events were dropped rather than stored for later.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].params, (Params{{"deviceId", Platform::getDeviceId()}}));
}

TEST_F(ReportAdapters, TheReportLogHoldsWhatEachServiceGotWithTheDeviceMasked)
{
    // The constructor's sink is removed, since this test looks at the written log and not at
    // calls.
    Engine::setServiceSink(nullptr);
    // Facebook is listed twice; the second registration is refused, so each event still appears
    // once under that name.
    start({"ParseReportDelegate", "FacebookReportDelegate", "FacebookReportDelegate", "FlurryReportDelegate",
           "InMobiReportDelegate"},
          std::string(kAllFour));
    ASSERT_TRUE(tgn::parseProfileStart(""));
    EXPECT_EQ(log.count("Report delegate FacebookReportDelegate registration failed"), 1) << "a repeated name";
    const std::string device = Platform::getDeviceId();
    system->logEventWithParametersAndType("pay", 100, "sum", "4.99", "currency", "USD", "where", "shop", nullptr);
    // The first value holds a quote, a line break and a backslash to exercise the escaping. The
    // second is the device identifier under an unrelated name, so the masking has to go by the
    // value and not by the key deviceId.
    system->logEventWithParameters("odd", "text", "say \"hi\"\n\\", "who", device.c_str(), nullptr);
    system->logEvent("tap_options_in_mainmenu", 0);
    // Ends the adapters and then closes the files, so that everything written is on disk before
    // the log is read.
    system.reset();
    closeLogs();

    const std::string report = reportLog();
    // The line names the call without its AndType ending and carries the type as a field of its
    // own. Its params hold what is left once the amount has been taken out.
    EXPECT_NE(report.find(R"({"delegate":"facebookrd","call":"logEventWithParameters","event":"pay","type":100,)"
                          R"("params":{"where":"shop"},"send":"logPurchase","amount":4.99,"currency":"USD"})"),
              std::string::npos)
        << report;
    EXPECT_EQ(report.find(R"("delegate":"flurryrd","call":"logEventWithParameters","event":"pay")"), std::string::npos)
        << "a dropped purchase is written nowhere";
    // The x in the raw string's delimiter is needed: the text contains a closing parenthesis
    // followed by a quote, after (device, which would end a plain raw string too early.
    EXPECT_NE(report.find(R"x({"delegate":"parserd","call":"logEvent","event":"tap_options_in_mainmenu","type":0,)x"
                          R"x("params":{"deviceId":"(device)"},"send":"trackEvent"})x"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find(R"x("params":{"text":"say \"hi\"\n\\","who":"(device)"})x"), std::string::npos) << report;
    for (const char* d : {"parserd", "facebookrd", "flurryrd", "inmobird"})
        EXPECT_NE(report.find(std::string("{\"delegate\":\"") + d + "\",\"call\":\"logEvent\",\"event\":"
                                                                     "\"tap_options_in_mainmenu\""),
                  std::string::npos)
            << d;
    // Neither the device nor a key reaches a log.
    for (const std::string& text : {report, log.text()}) {
        // Checked in the report log and in the general log alike, as the adapters' own messages
        // could also give an identifier or a key away.
        EXPECT_EQ(text.find(device), std::string::npos);
        EXPECT_EQ(text.find("FLURRY-KEY-1"), std::string::npos);
        EXPECT_EQ(text.find("INMOBI-KEY-2"), std::string::npos);
        EXPECT_EQ(text.find("parse-client"), std::string::npos);
    }
}

TEST_F(ReportAdapters, AdaptersWithoutTheirKeyAreSkippedAndTheOthersWork)
{
    // Flurry is listed first and fails to register; that must not stop the two delegates after it.
    start({"FlurryReportDelegate", "InMobiReportDelegate", "FacebookReportDelegate"},
          "<key>FlurryKey</key><string></string><key>InMobiKey</key><string>k</string>");
    EXPECT_TRUE(log.contains("[FlurryDelegate] Error. Can't FlurryKey key in  config.plist"));
    EXPECT_TRUE(log.contains("Report delegate FlurryReportDelegate registration failed"));
    EXPECT_TRUE(log.contains("Report delegate InMobiReportDelegate registration successful"));
    system->logEvent("tap", 0);
    // Exactly two calls: the skipped adapter receives nothing, and Facebook comes first by name
    // although it was listed last.
    EXPECT_EQ(calls, (std::vector<sGot>{{"facebookrd", "logEvent", "tap", false, {}, ""},
                                        {"inmobird", "tagEvent", "tap", false, {}, ""}}));
}
