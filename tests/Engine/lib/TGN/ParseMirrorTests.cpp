// The Parse profile mirror over the local Parse stand-in and its file in the
// documents folder: the fields a save makes from the profile maps, the
// device's own user with a password of its own, one query or creation in
// flight, owner-only access, the stored id, forced errors and the disabled
// mirror.

#include "tgn/ParseProfile.h"

#include "Platform.h"
#include "cProfile.h"
#include "file/cFileManager.h"
#include "iHttpTransport.h"
#include "online/cParseStandIn.h"
#include "support/LogCapture.h"
#include "support/ProfileMaps.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

using Engine::cParseStandIn;
using profile_test::props;

namespace {

const char* const kIds = "<key>ParseAppID</key><string>app-id</string>"
                         "<key>ParseClientId</key><string>client-key-77</string>";

class ParseMirror : public ::testing::Test {
protected:
    void SetUp() override
    {
        Platform::clearMainThreadTasks();
        profile_test::clearProfileMaps();
        configure("");
        files = std::make_unique<Engine::cFileManager>("", "pack");
        profile = std::make_unique<Engine::cProfile>("user");
        device = Platform::getDeviceId();
        ASSERT_FALSE(device.empty());
    }
    void TearDown() override
    {
        tgn::parseProfileStop();
        Platform::clearMainThreadTasks();
        profile.reset();
        files.reset();
        profile_test::clearProfileMaps();
        Platform::reloadBundlePropertyLists();
    }
    // The configuration with the Parse ids and a "ParseStandIn" section body.
    void configure(const std::string& standIn, bool ids = true)
    {
        folders.writeBundlePlist("config", std::string(ids ? kIds : "") + "<key>ParseStandIn</key><dict>" + standIn +
                                               "</dict>");
        Platform::reloadBundlePropertyLists();
    }
    // Runs the main-thread queue until it is empty (each round a frame).
    int settle()
    {
        int frames = 0;
        while (Platform::runMainThreadTasks() > 0 && frames < 100)
            ++frames;
        return frames;
    }
    // The stand-in's file as JSON.
    rapidjson::Document stored() const
    {
        rapidjson::Document document;
        const std::string text = readWholeFile(cParseStandIn::filePath());
        Engine::parseJsonText(text.c_str(), text.size(), document);
        return document;
    }
    const cParseStandIn& parse() const { return cParseStandIn::instance(); }

    TempFolders folders;
    LogCapture log;
    std::unique_ptr<Engine::cFileManager> files;
    std::unique_ptr<Engine::cProfile> profile;
    std::string device;
};

} // namespace

TEST_F(ParseMirror, FieldNamesGetAnAWhenTheyStartWithADigit)
{
    EXPECT_EQ(tgn::parseFieldName("2nd_world"), "a2nd_world");
    EXPECT_EQ(tgn::parseFieldName("9"), "a9");
    EXPECT_EQ(tgn::parseFieldName("world2"), "world2");
    EXPECT_EQ(tgn::parseFieldName("_1"), "_1");
    EXPECT_EQ(tgn::parseFieldName(""), "");
}

TEST_F(ParseMirror, AFirstStartSignsUpOnceAndTwoSavesMakeOnePrivateProfileObject)
{
    props<int>()["2nd_world"] = 3;
    props<int>()["stars"] = -4;
    props<unsigned int>()["coins"] = 4000000000u;
    props<long>()["last_time"] = 1400000000;
    props<float>()["music"] = 0.5f;
    props<double>()["rate"] = 0.25;
    props<bool>()["is_twitted"] = true;
    props<Engine::cString>()["promocode"] = "ABC";
    props<Engine::cString>()[""] = "nameless";
    props<Engine::cVector2>()["map_pos"] = Engine::cVector2(1.5f, -2.0f);
    props<Engine::cWString>()["wide"] = L"not mirrored";
    props<long long>()["big"] = 5;
    // A later map wins for the same field name.
    props<Engine::cString>()["rate"] = "text rate";

    ASSERT_TRUE(tgn::parseProfileStart(""));
    EXPECT_TRUE(tgn::parseProfileEnabled());
    settle();
    EXPECT_TRUE(log.contains("Parse object not found"));
    EXPECT_TRUE(parse().objects().empty());
    // Two saves before the id is known: one query, one creation, then the
    // latest with the new id.
    tgn::parseProfileSave({{"PaymentsHistory", "[\"stars50\"]"}, {"coins", "extra"}});
    props<int>()["stars"] = 12;
    tgn::parseProfileSave({{"PaymentsHistory", "[\"stars50\",\"stars120\"]"}, {"coins", "extra"}});
    settle();

    EXPECT_EQ(parse().counts().logIns, 1);
    EXPECT_EQ(parse().counts().signUps, 1) << "101 on the log-in signs up once";
    ASSERT_EQ(parse().users().size(), 1u);
    const cParseStandIn::sUser& user = parse().users()[0];
    EXPECT_EQ(user.userName, device);
    EXPECT_EQ(user.email.rfind(device + "@", 0), 0u);
    EXPECT_FALSE(cParseStandIn::passwordMatches(user, device)) << "the password is not the device id";
    ASSERT_NE(parse().currentUser(), nullptr);

    ASSERT_EQ(parse().objects().size(), 1u) << log.text();
    const cParseStandIn::sObject& object = parse().objects()[0];
    EXPECT_EQ(tgn::parseObjectId(), object.objectId);
    EXPECT_EQ(object.objectId.find("local-"), std::string::npos);
    EXPECT_EQ(object.objectId.find(device), std::string::npos);
    // The start's query and the first save's; the second save waited.
    EXPECT_EQ(parse().counts().queries, 2);
    EXPECT_EQ(parse().counts().saves, 2);

    // What the file holds: owner-only access and the typed fields.
    const rapidjson::Document file = stored();
    ASSERT_TRUE(file.IsObject()) << readWholeFile(cParseStandIn::filePath());
    const rapidjson::Value& saved = file["objects"][0];
    EXPECT_STREQ(saved["className"].GetString(), "Profile");
    EXPECT_STREQ(saved["objectId"].GetString(), object.objectId.c_str());
    const rapidjson::Value& acl = saved["ACL"];
    ASSERT_EQ(acl.MemberCount(), 1u);
    EXPECT_FALSE(acl.HasMember("*")) << "no public read";
    ASSERT_TRUE(acl.HasMember(user.objectId.c_str()));
    EXPECT_TRUE(acl[user.objectId.c_str()]["read"].GetBool());
    EXPECT_TRUE(acl[user.objectId.c_str()]["write"].GetBool());
    const rapidjson::Value& fields = saved["fields"];
    EXPECT_EQ(fields["a2nd_world"].GetInt(), 3);
    EXPECT_FALSE(fields.HasMember("2nd_world"));
    EXPECT_EQ(fields["stars"].GetInt(), 12) << "the latest save was sent";
    EXPECT_EQ(fields["coins"].GetInt(), -294967296) << "unsigned ints go as 32-bit signed numbers";
    EXPECT_EQ(fields["last_time"].GetInt64(), 1400000000);
    EXPECT_DOUBLE_EQ(fields["music"].GetDouble(), 0.5);
    EXPECT_STREQ(fields["rate"].GetString(), "text rate");
    EXPECT_TRUE(fields["is_twitted"].GetBool());
    EXPECT_STREQ(fields["promocode"].GetString(), "ABC");
    EXPECT_STREQ(fields["map_pos"].GetString(), "1.5;-2");
    EXPECT_STREQ(fields["PaymentsHistory"].GetString(), "[\"stars50\",\"stars120\"]");
    EXPECT_STREQ(fields["deviceId"].GetString(), device.c_str());
    EXPECT_STREQ(fields["lang"].GetString(), std::string(Platform::getPreferredLanguage()).c_str());
    EXPECT_FALSE(fields.HasMember("wide"));
    EXPECT_FALSE(fields.HasMember("big"));
    EXPECT_FALSE(fields.HasMember(""));

    // Another user finds nothing: the object is the device user's alone.
    cParseStandIn& standIn = cParseStandIn::instance();
    standIn.signUpInBackground("someone-else", "their-password", "x@y", nullptr);
    bool asked = false;
    std::string seen = "?";
    int code = 0;
    standIn.getFirstObjectInBackground("Profile", "deviceId", device,
                                       [&](const std::string& id, const cParseStandIn::sError& error) {
                                           asked = true;
                                           seen = id;
                                           code = error.code;
                                       });
    settle();
    ASSERT_TRUE(asked);
    EXPECT_EQ(seen, "");
    EXPECT_EQ(code, cParseStandIn::kObjectNotFound);

    // Neither the device id nor a password reaches the log.
    EXPECT_EQ(log.text().find(device), std::string::npos) << log.text();
    EXPECT_EQ(log.text().find("client-key-77"), std::string::npos);
    EXPECT_TRUE(log.contains("(II) parse: profile save, "));
}

TEST_F(ParseMirror, ALaterStartLogsInWithTheKeptPasswordAndAStoredIdSkipsTheQuery)
{
    props<int>()["level"] = 1;
    ASSERT_TRUE(tgn::parseProfileStart(""));
    tgn::parseProfileSave({});
    settle();
    ASSERT_EQ(parse().objects().size(), 1u);
    const std::string id = tgn::parseObjectId();
    const std::string userId = parse().users()[0].objectId;
    // The password is kept scrambled through the file manager, never plain.
    const std::string onDisk = readWholeFile(std::string(files->getCommonPath()) + "/" + tgn::kParsePasswordFile);
    ASSERT_FALSE(onDisk.empty());
    EXPECT_EQ(onDisk.find(device), std::string::npos);

    // A new run that knows its object id.
    tgn::parseProfileStop();
    ASSERT_TRUE(tgn::parseProfileStart(id));
    props<int>()["level"] = 2;
    tgn::parseProfileSave({});
    settle();
    EXPECT_EQ(parse().counts().queries, 0);
    EXPECT_EQ(parse().counts().signUps, 0);
    EXPECT_EQ(parse().counts().logIns, 1);
    ASSERT_NE(parse().currentUser(), nullptr);
    EXPECT_EQ(parse().currentUser()->objectId, userId);
    ASSERT_EQ(parse().objects().size(), 1u);
    EXPECT_EQ(parse().objects()[0].fields.at("level"), cParseStandIn::sValue::ofInt(2));

    // A run that lost its id (or kept an old local one, which carried the
    // device id) finds the object by "deviceId" once logged in.
    tgn::parseProfileStop();
    ASSERT_TRUE(tgn::parseProfileStart("local-" + device));
    EXPECT_TRUE(tgn::parseObjectId().empty());
    settle();
    EXPECT_EQ(tgn::parseObjectId(), id);
    EXPECT_EQ(parse().counts().queries, 1);

    // Resuming as the device's user logs in no one.
    tgn::parseProfileResume();
    tgn::parseProfilePause();
    settle();
    EXPECT_EQ(parse().counts().logIns, 1);
    EXPECT_EQ(log.text().find(device), std::string::npos);
}

TEST_F(ParseMirror, TheProgramsEndLetsTheOperationsInFlightFinish)
{
    props<int>()["level"] = 3;
    ASSERT_TRUE(tgn::parseProfileStart(""));
    tgn::parseProfileSave({{"PaymentsHistory", "[]"}});
    // No frame ran: log-in, sign-up, query and creation all finish now.
    tgn::parseProfileFinish();
    EXPECT_FALSE(cParseStandIn::instance().hasPending());
    ASSERT_EQ(parse().objects().size(), 1u);
    EXPECT_EQ(parse().objects()[0].fields.at("level"), cParseStandIn::sValue::ofInt(3));
    EXPECT_FALSE(tgn::parseObjectId().empty());
    // The frames' own turns find nothing left to do.
    settle();
    EXPECT_EQ(parse().counts().saves, 1);
    EXPECT_EQ(parse().objects().size(), 1u);
}

TEST_F(ParseMirror, ForcedErrorsAreLoggedAndLoseNothingStored)
{
    struct Case {
        const char* name;
        const char* section;
        int objects;      // in the stand-in after one save
        int signUps;
        bool idKnown;
    };
    const Case cases[] = {
        {"a save error", "<key>SaveError</key><integer>142</integer>", 0, 1, false},
        {"a query error other than 101", "<key>QueryError</key><integer>100</integer>", 0, 1, false},
        {"a log-in error other than 101", "<key>LogInError</key><integer>100</integer>", 0, 0, false},
        {"a sign-up error", "<key>SignUpError</key><integer>125</integer>", 0, 1, false},
        {"nothing forced", "", 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tgn::parseProfileStop();
        std::remove(cParseStandIn::filePath().c_str());
        files->remove(tgn::kParsePasswordFile);
        configure(c.section);
        const int errors = log.count("Error: ");
        ASSERT_TRUE(tgn::parseProfileStart(""));
        tgn::parseProfileSave({{"PaymentsHistory", "[]"}});
        settle();
        EXPECT_EQ(static_cast<int>(parse().objects().size()), c.objects);
        EXPECT_EQ(parse().counts().signUps, c.signUps);
        EXPECT_EQ(!tgn::parseObjectId().empty(), c.idKnown);
        if (c.objects == 0) {
            EXPECT_GT(log.count("Error: "), errors) << log.text();
        }
        EXPECT_LE(parse().counts().logIns, 1) << "a failed log-in is not repeated by itself";
    }
    // A sign-up error leaves the service's users as they were; the next
    // save logs in again.
    tgn::parseProfileStop();
    configure("<key>LogInError</key><integer>100</integer>");
    ASSERT_TRUE(tgn::parseProfileStart(""));
    settle();
    EXPECT_EQ(parse().counts().logIns, 1);
    tgn::parseProfileSave({});
    settle();
    EXPECT_EQ(parse().counts().logIns, 2);
    EXPECT_EQ(log.text().find(device), std::string::npos);
}

TEST_F(ParseMirror, NothingHappensWhileDisabled)
{
    configure("", false);
    EXPECT_FALSE(tgn::parseProfileStart("stored-1"));
    EXPECT_FALSE(tgn::parseProfileEnabled());
    EXPECT_FALSE(tgn::parseIsInitialised());
    props<int>()["level"] = 1;
    tgn::parseProfileSave({{"PaymentsHistory", "[]"}});
    tgn::parseProfileResume();
    EXPECT_EQ(Platform::runMainThreadTasks(), 0) << "nothing was asked of the service";
    EXPECT_FALSE(parse().isInitialized());
    EXPECT_FALSE(files->exists(tgn::kParsePasswordFile));
    EXPECT_TRUE(readWholeFile(cParseStandIn::filePath()).empty());
    EXPECT_FALSE(log.contains("parse: profile save"));

    // An empty client key is as good as none.
    folders.writeBundlePlist("config", "<key>ParseAppID</key><string>a</string>"
                                       "<key>ParseClientId</key><string></string>");
    Platform::reloadBundlePropertyLists();
    EXPECT_FALSE(tgn::parseProfileStart(""));
}
