// The scripted menu run over a bundle that lists all four report adapters,
// placeholder keys and Parse test ids: each service's events in report.log,
// the device identifier in no log, and the profile mirrored at the quit into
// the Parse stand-in's file as one private "Profile" object.

#include "src/ProgramRun.h"

#include "iHttpTransport.h"
#include "iXML.h"
#include "online/cParseStandIn.h"

#include <regex>
#include <set>
#include <sstream>

using namespace program_test;

namespace {

// Written to disk by writeJournal and later compared character for character with the mirrored
// PaymentsHistory field.
const char* const kJournal = "{\"purchases\":[\"com.brickguard.game.stars50\"]}";

// Prepares the inputs of a run (a changed bundle, a purchase journal) and reads back what the run
// stored. The game itself runs as a separate program, so the two sides meet through files in the
// documents folder.
class ParseMirrorProgram : public ProgramTest {
protected:
    // The built bundle with the four adapters, placeholder keys and Parse ids.
    static BundleCopy bundleWithAdapters()
    {
        // The existing ReportDelegates and FlurryKey entries are removed before the new ones go
        // in, so neither key appears twice. The lazy [^]*? runs across line breaks and stops at
        // the first closing array tag, leaving later arrays in the file alone.
        return BundleCopy({
            BundleCopy::replace(R"(<key>ReportDelegates</key>\s*<array>[^]*?</array>)", ""),
            BundleCopy::replace(R"(<key>FlurryKey</key>\s*<string>[^<]*</string>)", ""),
            BundleCopy::addKeys("\t<key>ReportDelegates</key>\n\t<array>\n"
                                "\t\t<string>ParseReportDelegate</string>\n\t\t<string>FacebookReportDelegate</string>\n"
                                "\t\t<string>FlurryReportDelegate</string>\n\t\t<string>InMobiReportDelegate</string>\n"
                                "\t</array>\n"
                                "\t<key>FlurryKey</key>\n\t<string>placeholder-flurry-key</string>\n"
                                "\t<key>InMobiKey</key>\n\t<string>placeholder-inmobi-key</string>\n"
                                "\t<key>ParseAppID</key>\n\t<string>test-parse-app</string>\n"
                                "\t<key>ParseClientId</key>\n\t<string>test-parse-client</string>\n"),
        });
    }
    // The purchase journal of the first profile, written as the program writes it.
    void writeJournal()
    {
        // These engine objects are locals and are gone before the test starts the program. A
        // failed assertion leaves this helper and marks the test as failed, but does not by itself
        // stop the calling test.
        const ProfileFolders folders(m_folders.documents());
        Engine::cFileManager files("", "pack");
        Engine::cConstants constants("sys/constants.xml");
        ASSERT_GT(Engine::writeTextFile(Engine::cProfile::getProfilesPath() + "00000001_alloc_full_chunk.dt", kJournal),
                  0u);
    }
    // The stored profile's property names with their type codes.
    std::map<std::string, std::string> storedTypes()
    {
        // Gives an empty map when the file cannot be opened, is empty or is read short. The caller
        // has to check the size, or its loop over the properties would pass without testing
        // anything.
        const ProfileFolders folders(m_folders.documents());
        std::map<std::string, std::string> types;
        Engine::cFileManager files("", "pack");
        Engine::cConstants constants("sys/constants.xml");
        std::unique_ptr<Engine::iFile> file(files.open("profiles/00000001.xml"));
        if (!file)
            return types;
        std::vector<char> data(file->getSize());
        if (data.empty() || file->read(data.data(), data.size()) != data.size())
            return types;
        Engine::cXML xml(data.data(), static_cast<int>(data.size()));
        // Attribute "n" holds the property name and "t" its type code. Should a name occur twice,
        // the later element wins.
        for (auto it = xml.childrenBegin(); it != xml.childrenEnd(); ++it)
            types[Engine::cString(it->second->getAttribute("n"))] = Engine::cString(it->second->getAttribute("t"));
        return types;
    }
    std::string vendorId() const
    {
        const std::string ids = readWholeFile(m_folders.documents() + "/identifiers.txt");
        const size_t at = ids.find("vendor=");
        if (at == std::string::npos)
            return std::string();
        // 7 is the length of "vendor=". For "vendor=ABC" with its newline at 10, the count is 10 -
        // 0 - 7 = 3. If the last line has no newline, the count becomes huge and substr stops at
        // the end of the text.
        return ids.substr(at + 7, ids.find('\n', at) - at - 7);
    }
};

} // namespace

TEST_F(ParseMirrorProgram, EachServiceGetsItsEventsAndTheProfileIsMirroredPrivately)
{
    // The property name starts with a digit on purpose: it exercises the renaming checked further
    // down.
    writeProfileAfterFirstRun({{"2nd_world_hint", 4}});
    writeJournal();
    const BundleCopy bundle = bundleWithAdapters();
    auto args = scriptedRunArgs("menu_options_credits.script");
    args.insert(args.end(), {"--bundle", bundle.path()});
    Program run(args, m_folders.root() + "/run.log");
    ASSERT_TRUE(run.started());
    ASSERT_EQ(run.wait(), 0) << run.log();
    const std::string log = run.log();
    const std::string device = vendorId();
    // An empty id has to stop the test here, since searching for an empty string succeeds in any
    // text and would make the log checks below fail for the wrong reason.
    ASSERT_EQ(device.size(), 36u) << "the run's vendor id";
    for (const char* name : {"Parse", "Facebook", "Flurry", "InMobi"})
        EXPECT_TRUE(log.find(std::string("Report delegate ") + name + "ReportDelegate registration successful") !=
                    std::string::npos)
            << name;

    // Every adapter reported the options tap; Parse with the device masked.
    const std::string report = readWholeFile(m_folders.documents() + "/report.log");
    // A set, because neither the order of the adapters nor repeated lines from one of them matter
    // here.
    std::set<std::string> tapped;
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("\"event\":\"tap_options_in_mainmenu\"") == std::string::npos)
            continue;
        std::smatch match;
        if (std::regex_search(line, match, std::regex("\\{\"delegate\":\"([a-z]+)\"")))
            tapped.insert(match[1]);
        if (line.find("\"delegate\":\"parserd\"") != std::string::npos) {
            EXPECT_NE(line.find("\"deviceId\":\"(device)\""), std::string::npos) << line;
        }
    }
    EXPECT_EQ(tapped, (std::set<std::string>{"facebookrd", "flurryrd", "inmobird", "parserd"})) << report;
    // The pattern stops after logEvent without a closing quote, so longer call names with that
    // beginning match too.
    EXPECT_NE(report.find("\"delegate\":\"parserd\",\"call\":\"logEvent"), std::string::npos) << report;

    // The device identifier and the keys are in no log.
    for (const std::string& text : {report, log}) {
        EXPECT_EQ(text.find(device), std::string::npos);
        EXPECT_EQ(text.find("placeholder-flurry-key"), std::string::npos);
        EXPECT_EQ(text.find("test-parse-client"), std::string::npos);
    }

    // The quit's unthrottled save: one private "Profile" object.
    const std::string stored = readWholeFile(m_folders.documents() + "/" + Engine::cParseStandIn::kFileName);
    rapidjson::Document parse;
    ASSERT_FALSE(Engine::parseJsonText(stored.c_str(), stored.size(), parse).IsError()) << stored;
    // The shape is checked before anything is indexed, because looking up a member of a value that
    // is not an object trips a RapidJSON assertion. The references taken below point into this
    // document and are valid as long as it lives.
    ASSERT_TRUE(parse.IsObject() && parse["users"].IsArray() && parse["objects"].IsArray()) << stored;
    ASSERT_EQ(parse["users"].Size(), 1u);
    EXPECT_EQ(std::string(parse["users"][0]["username"].GetString()), device);
    ASSERT_EQ(parse["objects"].Size(), 1u) << stored;
    const rapidjson::Value& object = parse["objects"][0];
    EXPECT_STREQ(object["className"].GetString(), "Profile");
    const rapidjson::Value& acl = object["ACL"];
    // A single entry, keyed by the objectId of the only user, is what makes the object private: no
    // other reader is listed.
    ASSERT_EQ(acl.MemberCount(), 1u) << stored;
    EXPECT_EQ(std::string(acl.MemberBegin()->name.GetString()), parse["users"][0]["objectId"].GetString());
    EXPECT_TRUE(acl.MemberBegin()->value["read"].GetBool());
    const rapidjson::Value& fields = object["fields"];
    // The history comes from the journal file and is stored as one string, not as parsed JSON.
    EXPECT_STREQ(fields["PaymentsHistory"].GetString(), kJournal);
    EXPECT_EQ(std::string(fields["deviceId"].GetString()), device);
    ASSERT_TRUE(fields.HasMember("a2nd_world_hint")) << stored;
    EXPECT_EQ(fields["a2nd_world_hint"].GetInt(), 4);
    // Every stored property of the mirrored types is a field of the object.
    const auto profile = storedTypes();
    // Guards the loop below against an empty or nearly empty map, for instance when the profile
    // could not be read.
    ASSERT_GT(profile.size(), 5u);
    // Type codes that are copied to the object. A property of another type, or one without a name,
    // must not show up as a field.
    const std::set<std::string> mirrored{"Int", "UInt", "Long", "ULong", "Float", "Double", "Bool", "String",
                                         "Vector2"};
    for (const auto& entry : profile)
        if (!entry.first.empty() && mirrored.count(entry.second)) {
            // A leading digit gets an "a" in front, so "2nd_world_hint" is looked up as
            // "a2nd_world_hint". Other names are used as they are.
            const std::string name = entry.first[0] >= '0' && entry.first[0] <= '9' ? "a" + entry.first : entry.first;
            EXPECT_TRUE(fields.HasMember(name.c_str())) << name;
        } else {
            EXPECT_FALSE(fields.HasMember(entry.first.c_str())) << entry.first << " " << entry.second;
        }
}

// Compares the whole sequence of notices, so a missing, extra or reordered one fails the test.
TEST_F(ParseMirrorProgram, TheServicesHearEachActivationAndEachEntryIntoTheBackground)
{
    const BundleCopy bundle = bundleWithAdapters();
    auto args = scriptedRunArgs("report_lifecycle.script");
    args.insert(args.end(), {"--bundle", bundle.path()});
    Program run(args, m_folders.root() + "/run.log");
    ASSERT_TRUE(run.started());
    ASSERT_EQ(run.wait(), 0) << run.log();

    // Launch, the scripted minimise and restore, then the quit's background entry.
    const std::string report = readWholeFile(m_folders.documents() + "/report.log");
    std::vector<std::string> notices;
    std::istringstream lines(report);
    // Keeps just the application calls of these two delegates; their other events and the lines of
    // the other adapters fall through.
    const std::regex notice("\\{\"delegate\":\"(facebookrd|inmobird)\",\"call\":\"(application[A-Za-z]+)\"");
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_search(line, match, notice))
            notices.push_back(match[1].str() + " " + match[2].str());
    }
    // Both services hear the launch and the restore, with Facebook first, as in the bundle's list.
    // InMobi alone also hears the two background entries, which makes 2 + 1 + 2 + 1 notices.
    EXPECT_EQ(notices, (std::vector<std::string>{
                           "facebookrd applicationDidBecomeActive", "inmobird applicationDidBecomeActive",
                           "inmobird applicationDidEnterBackground", "facebookrd applicationDidBecomeActive",
                           "inmobird applicationDidBecomeActive", "inmobird applicationDidEnterBackground"}))
        << report;
    // The notices above drop the "send" value, so the session end is looked for in the raw text,
    // whichever delegate wrote it.
    EXPECT_NE(report.find("\"call\":\"applicationDidEnterBackground\",\"send\":\"endSession\""), std::string::npos)
        << report;
}
