// The profile store over the real file manager in a temporary documents folder.

#include "cProfile.h"

#include "support/LogCapture.h"
#include "support/ProfileMaps.h"
#include "support/TempFolders.h"
#include "cXML.h"
#include "file/cFileManager.h"
#include "logic/cConstants.h"
#include "resource/cResourceManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <filesystem>
#include <limits>
#include <memory>
#include <type_traits>

namespace fs = std::filesystem;
using namespace Engine;

// long has 64 bits on 64-bit Linux and 32 on Windows. The maps for long and unsigned long store
// fixed 32-bit types instead, so a value has the same range wherever the file is read.
static_assert(std::is_same_v<cProfile::sProps<long>::value_type, int32_t>, "Long values are 32-bit");
static_assert(std::is_same_v<cProfile::sProps<unsigned long>::value_type, uint32_t>, "ULong values are 32-bit");

namespace {

// Opens each file the store writes. Several tests compare whole files, so spaces and line breaks
// in the expected texts count.
const char* const kDecl = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
// Logged when a property file cannot be read. Tests look for it after real damage and for its
// absence when merely single lines are bad.
const char* const kCorrupted = "(WW) Profile file has been corrupted, try to load backup";

// Counts the calls of the profile-changed callback, which is a plain function pointer and so needs
// a global to report to.
int g_callbackCalls = 0;
void countCallback() { ++g_callbackCalls; }

using profile_test::props;

// The property maps are global, one for each value type, and exist without a profile object.
// Values left by one test would otherwise be visible in the next.
void clearAllMaps() { profile_test::clearProfileMaps(); }

void expectVector(const cVector2& v, float x, float y)
{
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
}

// Compares the stored bytes because == is too lenient here: -0.0f equals 0.0f, and a lost sign
// would pass unnoticed.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Plays program starts and stops over a temporary documents folder. restart() stands for a new
// start, crash() for an end without saving, and destroying the profile for a normal end with
// saving. Tests change files between these steps and check the global maps, the disk and the log.
class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The maps and the callback are reset before any profile exists, because a profile already
        // calls the callback while it is built.
        clearAllMaps();
        g_callbackCalls = 0;
        g_profile_changed_callback = nullptr;
        restartFiles();
    }

    void TearDown() override
    {
        // The profile goes first: its destructor saves and needs the file manager alive. The maps
        // are cleared last, after that save is over.
        profile.reset();
        constants.reset();
        resources.reset();
        files.reset();
        g_profile_changed_callback = nullptr;
        clearAllMaps();
    }

    // Ends the profile object (as destruction does) and builds a new file
    // manager, which lists the documents folder again as a new start does.
    void restartFiles()
    {
        // Destroying a live profile saves it through the old file manager. A test that has
        // prepared files on disk must call crash() beforehand, or this save writes over them.
        profile.reset();
        constants.reset();
        resources.reset();
        files.reset();
        // Built after the old one is gone, so two managers do not exist side by side, and before
        // the resource manager.
        files = std::make_unique<cFileManager>("", "pack");
        resources = std::make_unique<cResourceManager>();
    }

    // A new start of the program: new file manager, new profile for the user.
    void restart(const char* user = "user")
    {
        restartFiles();
        profile = std::make_unique<cProfile>(user);
    }

    // The program stops without destroying the profile (as it does on the
    // phone): nothing is written on the way out.
    void crash()
    {
        if (profile) {
            // Has to come before the reset, since the destructor is what would save. Without it
            // the file on disk would move into the backup and the current values would become the
            // file.
            profile->setSaveSuppressed(true);
            profile.reset();
        }
    }

    // The real path below the temporary folder, for tests that damage, cut or remove a file behind
    // the file manager's back.
    std::string disk(const std::string& name) const { return folders.documents() + "/" + name; }
    bool onDisk(const std::string& name) const { return fs::exists(disk(name)); }

    // The content as the program reads it (unscrambled); empty when missing.
    std::string content(const std::string& name) const
    {
        std::vector<char> data;
        {
            // The inner block closes the file before the text is returned, so a following save or
            // removal does not meet an open handle.
            std::unique_ptr<iFile> file(files->open(name));
            // A missing file and an empty one both give an empty string. Where the difference
            // matters, a test also asks onDisk().
            if (!file)
                return std::string();
            data.resize(file->getSize());
            if (!data.empty()) {
                EXPECT_EQ(file->read(data.data(), data.size()), data.size());
            }
        }
        return std::string(data.begin(), data.end());
    }

    // Writes a file as the program does (scrambled) and enters it in the table.
    void writeScrambled(const std::string& name, const std::string& text) const
    {
        // A failed assertion leaves this helper but not the calling test, which goes on with its
        // next line. writeWholeFile is the counterpart that puts plain, unscrambled bytes on disk.
        ASSERT_EQ(writeTextFile(name, text), text.size());
    }

    // A good profile: 00000001.xml holds coins 2, its backup coins 1.
    void makeSavedProfile()
    {
        // Two saves are needed: the first writes coins 1, the second moves that file to the backup
        // and writes coins 2. crash() then prevents a third save, which would put coins 2 into the
        // backup as well. Tests tell by the value which of the two files was read.
        restart();
        props<int>()["coins"] = 1;
        profile->save();
        props<int>()["coins"] = 2;
        profile->save();
        crash();
    }

    // Declared first and so destroyed last, after the managers and the profile that use the
    // folder.
    TempFolders folders;
    std::unique_ptr<cFileManager> files;
    std::unique_ptr<cResourceManager> resources;
    std::unique_ptr<cConstants> constants;
    std::unique_ptr<cProfile> profile;
};

// The index after one new user: id 1 is handed out, so NextID is 2, and NowPlaying is 1 while the
// profile object lives.
const std::string kFirstIndex = std::string(kDecl) +
                                "<Profiles NextID=\"2\" CurrentUser=\"user\" NowPlaying=\"1\" >\n"
                                "<Profile Name=\"user\" ID=\"1\" />\n"
                                "</Profiles>";

// ---- first start, later starts, backups ------------------------------------------

TEST_F(ProfileTest, FirstStartWritesTheIndexAndBackupsFollowTheSaves)
{
    // Set before construction so that the call made there is counted too. A later start with a
    // known user adds one call, not two.
    g_profile_changed_callback = countCallback;
    profile = std::make_unique<cProfile>("user");
    EXPECT_EQ(g_callbackCalls, 2);   // at construction and for the new profile
    EXPECT_EQ(content("profiles.xml"), kFirstIndex);
    EXPECT_FALSE(onDisk("profiles.xml.backup"));
    // Construction writes the index alone; the property file appears with the first save.
    EXPECT_FALSE(onDisk("00000001.xml"));
    // The id is padded to eight digits, so 1 becomes 00000001, and the file name adds ".xml" to
    // that.
    EXPECT_EQ(profile->getCurrentProfileId(), "00000001");
    EXPECT_EQ(profile->getProfileFileName(), "00000001.xml");
    EXPECT_TRUE(cProfile::hasProfilesFile());
    EXPECT_FALSE(cProfile::hasProfilesBackupFile());

    props<int>()["coins"] = 10;
    profile->save();
    // The index already existed before this save, so it gets a backup now. The property file had
    // no earlier version and has none until the second save.
    EXPECT_EQ(content("profiles.xml.backup"), kFirstIndex);
    EXPECT_EQ(content("profiles.xml"), kFirstIndex);
    const std::string firstSave = content("00000001.xml");
    EXPECT_EQ(firstSave, std::string(kDecl) + "<props>\n<p n=\"coins\" v=\"10\" t=\"Int\" />\n</props>");
    EXPECT_FALSE(onDisk("00000001.xml.backup"));

    props<int>()["coins"] = 11;
    profile->save();
    EXPECT_EQ(content("00000001.xml.backup"), firstSave);
    EXPECT_NE(content("00000001.xml"), firstSave);
    // What is on disk is scrambled, and no temporary file is left behind.
    EXPECT_EQ(readWholeFile(disk("00000001.xml")).compare(0, 4, "SECF"), 0);
    EXPECT_FALSE(onDisk("00000001.xml.tmp"));
    EXPECT_FALSE(onDisk("profiles.xml.tmp"));

    profile.reset();   // the destructor saves and empties the maps
    EXPECT_TRUE(props<int>().empty());
    // A normal end sets NowPlaying back to 0; the next start sets it to 1 again, as the last check
    // of this test shows.
    EXPECT_NE(content("profiles.xml").find("NowPlaying=\"0\""), std::string::npos);

    restart();
    EXPECT_EQ(g_callbackCalls, 3);   // only the construction: the profile exists
    EXPECT_EQ(props<int>()["coins"], 11);
    EXPECT_EQ(profile->getCurrentProfileId(), "00000001");
    const std::string index = content("profiles.xml");
    EXPECT_NE(index.find("NextID=\"2\""), std::string::npos);
    EXPECT_NE(index.find("NowPlaying=\"1\""), std::string::npos);
}

TEST_F(ProfileTest, SecondObjectIsRefusedAndSaveRaisesTheSignal)
{
    profile = std::make_unique<cProfile>("user");
    try {
        // The constructor throws a C string while the first profile stays in use: the saves below
        // still go through it.
        cProfile second("user");
        FAIL() << "a second profile object was built";
    } catch (const char* error) {
        EXPECT_STREQ(error, "Object already exist.");
    }

    struct Receiver {
        int calls = 0;
        void onSaved(void*) { ++calls; }
    } receiver;
    // The receiver is a local declared before the profile is reset, so it is still alive while the
    // destructor saves. That save leaves the count at 2.
    profile->getSavedSignal().attach(&receiver, &Receiver::onSaved);
    profile->save();
    profile->save();
    EXPECT_EQ(receiver.calls, 2);
    profile.reset();
    EXPECT_EQ(receiver.calls, 2);   // destruction saves without raising
}

TEST_F(ProfileTest, SuppressedSavingWritesNothingOnDestructionButSaveStillWrites)
{
    makeSavedProfile();
    restart();
    bool suppress = true;
    profile->setSaveSuppressed(suppress);
    EXPECT_TRUE(profile->isSaveSuppressed());
    props<int>()["coins"] = 3;
    // The destructor skips its save, so the 3 is lost and the next start reads 2, the value from
    // makeSavedProfile().
    profile.reset();
    restart();
    EXPECT_EQ(props<int>()["coins"], 2);

    // restart() built a new profile object, so the flag has to be set again. It holds back the
    // save of the destructor, while the explicit save() still writes the 4.
    profile->setSaveSuppressed(suppress);
    props<int>()["coins"] = 4;
    profile->save();
    profile.reset();
    restart();
    EXPECT_EQ(props<int>()["coins"], 4);
}

// The folder name is taken from the key "profiles" in the section "game". "My/Saves" becomes
// "my/saves/", in lower case and with a closing slash, and both index and property files go there.
TEST_F(ProfileTest, ProfilesFolderComesFromTheConstants)
{
    folders.writeDocumentsFile("sys/constants.xml", "<constants><game profiles=\"My/Saves\"/></constants>");
    // The constants file was written after SetUp had built its file manager, so a new one is made
    // that finds it.
    restartFiles();
    // The constants must exist before the profile is built, because the profile asks for its
    // folder right away.
    constants = std::make_unique<cConstants>("sys/constants.xml");
    EXPECT_EQ(cProfile::getProfilesPath(), "my/saves/");

    profile = std::make_unique<cProfile>("user");
    props<bool>()["seen"] = true;
    profile->save();
    EXPECT_EQ(profile->getProfileFileName(), "my/saves/00000001.xml");
    EXPECT_TRUE(onDisk("my/saves/profiles.xml"));
    EXPECT_TRUE(onDisk("my/saves/00000001.xml"));
    EXPECT_FALSE(onDisk("profiles.xml"));

    // restart() would not do here: it destroys the constants and then builds the profile without
    // them, which would look in the top folder.
    restartFiles();
    constants = std::make_unique<cConstants>("sys/constants.xml");
    profile = std::make_unique<cProfile>("user");
    EXPECT_TRUE(props<bool>()["seen"]);
}

// ---- the thirteen types ---------------------------------------------------------

TEST_F(ProfileTest, EveryTypeRoundTripsThroughTheFile)
{
    // Values that a careless text form loses: the sign of zero, the smallest denormal, both ends
    // of the range and infinity. They are compared bit by bit after loading.
    const float floats[] = {0.1f, -0.0f, std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest(),
                            std::numeric_limits<float>::infinity()};
    // 1/3 has no finite binary or decimal form, and a double may need 17 significant digits to
    // come back unchanged.
    const double doubles[] = {0.1, 1.0 / 3.0, std::numeric_limits<double>::denorm_min(),
                              std::numeric_limits<double>::max(), -std::numeric_limits<double>::infinity()};
    // Texts with quotes, markup, entities and line breaks. An XML reader turns raw tabs and line
    // breaks inside an attribute into spaces, so these survive only if they are written as
    // character references.
    const std::vector<cString> strings = {
        "",
        "a\"b&c",
        "&lt;",                                    // stored text, not an entity: comes back as typed
        "<tag attr='x'>&amp;</tag>",
        "tab\there\nline\r\nend  ",
        "\xF0\x9F\x98\x80 smile \xE2\x82\xAC",      // outside the basic plane, and the euro sign
        "\xEF\xBB\xBF" "starts with a byte order mark",
    };

    restart();
    for (size_t i = 0; i < std::size(floats); ++i)
        props<float>()["f" + std::to_string(i)] = floats[i];
    // Kept out of the table because NaN is not equal to itself; it is checked with isnan, without
    // asking for the same bits.
    props<float>()["nan"] = std::numeric_limits<float>::quiet_NaN();
    for (size_t i = 0; i < std::size(doubles); ++i)
        props<double>()["d" + std::to_string(i)] = doubles[i];
    props<int>()["min"] = std::numeric_limits<int>::min();
    props<int>()["max"] = std::numeric_limits<int>::max();
    props<unsigned int>()["max"] = std::numeric_limits<unsigned int>::max();
    props<long>()["min"] = std::numeric_limits<int32_t>::min();
    props<long>()["max"] = std::numeric_limits<int32_t>::max();
    props<unsigned long>()["max"] = std::numeric_limits<uint32_t>::max();
    props<long long>()["min"] = std::numeric_limits<long long>::min();
    props<long long>()["max"] = std::numeric_limits<long long>::max();
    // A colour is stored with eight bits for each part, so it returns rounded: 0.5 becomes 128/255
    // and 0.25 becomes 64/255. Hence the checks below do not expect the original numbers.
    props<cColor>()["c"] = cColor(0.5f, 0.25f, 1.0f, 1.0f);
    props<cColor>()["clear"] = cColor(0, 0, 0.2f, 0);
    props<bool>()["yes"] = true;
    props<bool>()["no"] = false;
    props<unsigned short>()["max"] = 65535;
    props<cVector2>()["v"] = cVector2(0.1f, -12345.678f);
    for (size_t i = 0; i < strings.size(); ++i) {
        props<cString>()["s" + std::to_string(i)] = strings[i];
        props<cWString>()["w" + std::to_string(i)] = cWString(strings[i]);
    }
    // A wide text read from XML elsewhere holds the surrogate pair itself.
    props<cWString>()["pair"] = cWString(L"\xD83D\xDE00!");
    // Names are escaped like values.
    props<int>()["odd \"name\" & <more>"] = 5;
    profile->save();
    // The destructor saves once more and empties the maps, so the values checked after the restart
    // can only come from disk.
    profile.reset();
    EXPECT_TRUE(props<float>().empty());

    restart();
    for (size_t i = 0; i < std::size(floats); ++i)
        EXPECT_TRUE(sameBits(props<float>()["f" + std::to_string(i)], floats[i])) << i;
    EXPECT_TRUE(std::isnan(props<float>()["nan"]));
    for (size_t i = 0; i < std::size(doubles); ++i)
        EXPECT_TRUE(sameBits(props<double>()["d" + std::to_string(i)], doubles[i])) << i;
    EXPECT_EQ(props<int>()["min"], std::numeric_limits<int>::min());
    EXPECT_EQ(props<int>()["max"], std::numeric_limits<int>::max());
    EXPECT_EQ(props<unsigned int>()["max"], std::numeric_limits<unsigned int>::max());
    EXPECT_EQ(props<long>()["min"], std::numeric_limits<int32_t>::min());
    EXPECT_EQ(props<long>()["max"], std::numeric_limits<int32_t>::max());
    EXPECT_EQ(props<unsigned long>()["max"], std::numeric_limits<uint32_t>::max());
    EXPECT_EQ(props<long long>()["min"], std::numeric_limits<long long>::min());
    EXPECT_EQ(props<long long>()["max"], std::numeric_limits<long long>::max());
    const cColor c = props<cColor>()["c"];
    EXPECT_FLOAT_EQ(c.red, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(c.green, 64.0f / 255.0f);
    EXPECT_FLOAT_EQ(c.blue, 1.0f);
    EXPECT_FLOAT_EQ(c.alpha, 1.0f);
    EXPECT_EQ(props<cColor>()["clear"].toARGB(), cColor(0, 0, 0.2f, 0).toARGB());
    EXPECT_TRUE(props<bool>()["yes"]);
    EXPECT_FALSE(props<bool>()["no"]);
    EXPECT_EQ(props<unsigned short>()["max"], 65535);
    EXPECT_TRUE(sameBits(props<cVector2>()["v"].x, 0.1f));
    EXPECT_TRUE(sameBits(props<cVector2>()["v"].y, -12345.678f));
    for (size_t i = 0; i < strings.size(); ++i) {
        EXPECT_EQ(props<cString>()["s" + std::to_string(i)], strings[i]) << i;
        // Wide texts come back as XML gives them: a character outside the
        // basic plane as its surrogate pair, so the UTF-16 form is equal.
        const cWString back = props<cWString>()["w" + std::to_string(i)];
        cWString expected;
        // Builds the text as XML returns it. For U+1F600, subtracting 0x10000 leaves 0xF600; its
        // upper part 0x3D gives D83D and its lower ten bits 0x200 give DE00. Where wchar_t has 16
        // bits the source already holds the pair, and each unit passes through the other branch.
        for (wchar_t ch : cWString(strings[i])) {
            const uint32_t u = static_cast<uint32_t>(ch);
            if (u >= 0x10000) {
                expected.push_back(static_cast<wchar_t>(0xD800 + ((u - 0x10000) >> 10)));
                expected.push_back(static_cast<wchar_t>(0xDC00 + ((u - 0x10000) & 0x3FF)));
            } else {
                expected.push_back(ch);
            }
        }
        EXPECT_EQ(back, expected) << i;
    }
    EXPECT_EQ(props<cWString>()["pair"], cWString(L"\xD83D\xDE00!"));
    EXPECT_EQ(props<int>()["odd \"name\" & <more>"], 5);

    // A second round keeps everything as it is.
    const auto wide = props<cWString>();
    const auto narrow = props<cString>();
    profile->save();
    profile.reset();
    restart();
    EXPECT_EQ(props<cWString>(), wide);
    EXPECT_EQ(props<cString>(), narrow);
}

// Compares the complete file, so a change in grouping, sorting, escaping or number format shows up
// here first.
TEST_F(ProfileTest, PropertyFileIsGroupedByTypeEscapedOnceAndPrecise)
{
    restart();
    // The types are filled in the reverse of the order they appear in the file, so the expected
    // order comes from the writer and not from the order of insertion.
    props<cWString>()["w"] = cWString(L"x");
    props<cString>()["quote"] = "say \"hi\" & go";
    props<cString>()["entity"] = "&lt;";
    props<cVector2>()["v"] = cVector2(1, 2);
    props<unsigned short>()["u16"] = 7;
    props<bool>()["b"] = true;
    props<cColor>()["c"] = cColor(0.5f, 0.25f, 1.0f, 1.0f);
    props<long long>()["ll"] = -5;
    props<unsigned long>()["ul"] = 6;
    props<long>()["l"] = -7;
    props<unsigned int>()["ui"] = 8;
    // "a" is inserted before "B" but written after it: names are sorted by character code, where
    // capitals come first.
    props<int>()["a"] = 1;
    props<int>()["B"] = 2;
    props<double>()["d"] = 0.5;
    props<float>()["f"] = 0.1f;
    profile->save();

    // Floats are written with their exact decimal value, so 0.1f shows the digits of its nearest
    // binary number. The colour reads alpha ff, red 80, green 40, blue ff, and the text "&lt;" has
    // its ampersand escaped exactly once.
    const std::string expected = std::string(kDecl) +
                                 "<props>\n"
                                 "<p n=\"f\" v=\"0.100000001490116119384765625\" t=\"Float\" />\n"
                                 "<p n=\"d\" v=\"0.5\" t=\"Double\" />\n"
                                 "<p n=\"B\" v=\"2\" t=\"Int\" />\n"
                                 "<p n=\"a\" v=\"1\" t=\"Int\" />\n"
                                 "<p n=\"ui\" v=\"8\" t=\"UInt\" />\n"
                                 "<p n=\"l\" v=\"-7\" t=\"Long\" />\n"
                                 "<p n=\"ul\" v=\"6\" t=\"ULong\" />\n"
                                 "<p n=\"ll\" v=\"-5\" t=\"LongLong\" />\n"
                                 "<p n=\"c\" v=\"0xff8040ff\" t=\"DXColor\" />\n"
                                 "<p n=\"b\" v=\"1\" t=\"Bool\" />\n"
                                 "<p n=\"u16\" v=\"7\" t=\"UInt16\" />\n"
                                 "<p n=\"v\" v=\"1 2\" t=\"Vector2\" />\n"
                                 "<p n=\"entity\" v=\"&amp;lt;\" t=\"String\" />\n"
                                 "<p n=\"quote\" v=\"say &quot;hi&quot; &amp; go\" t=\"String\" />\n"
                                 "<p n=\"w\" v=\"x\" t=\"WString\" />\n"
                                 "</props>";
    EXPECT_EQ(content("00000001.xml"), expected);
}

TEST_F(ProfileTest, ValueTextsReadAsTheTextConversionsReadThem)
{
    makeSavedProfile();
    // What older or hand-edited files may hold, and what each reads as.
    struct Line {
        const char* type;
        const char* value;
        // Receives the name under which the line was stored and looks into the map of its own
        // type.
        std::function<void(const cString& name)> check;
    };
    const float floatMax = std::numeric_limits<float>::max();
    // The rules behind the cases: reading stops at the first character that does not fit, numbers
    // beyond the range stop at its end, and text without a number gives 0. A "0x" in front counts
    // for ULong alone and only in lower case, while a negative UInt wraps, so -1 becomes
    // 4294967295.
    const std::vector<Line> lines = {
        {"Int", "12abc", [](const cString& n) { EXPECT_EQ(props<int>()[n], 12); }},
        {"Int", "abc", [](const cString& n) { EXPECT_EQ(props<int>()[n], 0); }},
        {"Int", " 7 ", [](const cString& n) { EXPECT_EQ(props<int>()[n], 7); }},
        {"Int", "99999999999", [](const cString& n) { EXPECT_EQ(props<int>()[n], std::numeric_limits<int>::max()); }},
        {"Long", "3000000000", [](const cString& n) { EXPECT_EQ(props<long>()[n], INT32_MAX); }},
        {"Long", "-2147483648", [](const cString& n) { EXPECT_EQ(props<long>()[n], INT32_MIN); }},
        {"ULong", "4294967296", [](const cString& n) { EXPECT_EQ(props<unsigned long>()[n], UINT32_MAX); }},
        {"ULong", "0x1f", [](const cString& n) { EXPECT_EQ(props<unsigned long>()[n], 31u); }},
        {"ULong", "0xFFFFFFFF", [](const cString& n) { EXPECT_EQ(props<unsigned long>()[n], 0xFFFFFFFFu); }},
        {"ULong", "0X1F", [](const cString& n) { EXPECT_EQ(props<unsigned long>()[n], 0u); }},   // not hexadecimal
        {"UInt", "-1", [](const cString& n) { EXPECT_EQ(props<unsigned int>()[n], UINT32_MAX); }},
        {"UInt", "0x10", [](const cString& n) { EXPECT_EQ(props<unsigned int>()[n], 0u); }},    // decimal only
        {"UInt16", "65536", [](const cString& n) { EXPECT_EQ(props<unsigned short>()[n], 65535); }},
        {"LongLong", "9223372036854775808",
         [](const cString& n) { EXPECT_EQ(props<long long>()[n], std::numeric_limits<long long>::max()); }},
        {"Bool", "yes", [](const cString& n) { EXPECT_FALSE(props<bool>()[n]); }},
        {"Bool", "2", [](const cString& n) { EXPECT_TRUE(props<bool>()[n]); }},
        {"Float", "1e60", [=](const cString& n) { EXPECT_EQ(props<float>()[n], floatMax); }},
        {"Float", "0.5kg", [](const cString& n) { EXPECT_EQ(props<float>()[n], 0.5f); }},
        {"Double", "-inf", [](const cString& n) { EXPECT_EQ(props<double>()[n], -HUGE_VAL); }},
        {"Vector2", "1", [](const cString& n) { expectVector(props<cVector2>()[n], 1, 0); }},
        {"Vector2", "1.5,2.5", [](const cString& n) { expectVector(props<cVector2>()[n], 1.5f, 2.5f); }},
        {"DXColor", "ff0000",
         [](const cString& n) {
             const cColor c = props<cColor>()[n];
             EXPECT_FLOAT_EQ(c.red, 1.0f);
             EXPECT_FLOAT_EQ(c.alpha, 0.0f);   // from a colour of all zero
         }},
        {"DXColor", "", [](const cString& n) { EXPECT_EQ(props<cColor>()[n].toARGB(), 0u); }},
        {"Vector2", "", [](const cString& n) { expectVector(props<cVector2>()[n], 0, 0); }},
    };
    std::string text = std::string(kDecl) + "<props>\n";
    // Each line is named after its index, "v0", "v1" and so on, which lets the checks below find
    // their value again without a second table.
    for (size_t i = 0; i < lines.size(); ++i)
        text += "<p n=\"v" + std::to_string(i) + "\" v=\"" + lines[i].value + "\" t=\"" + lines[i].type + "\" />\n";
    // Lines that give nothing to store.
    text += "<p n=\"empty\" v=\"\" t=\"Double\" />\n"
            "<p n=\"blank\" v=\"  \" t=\"Int\" />\n"
            "<p f=\"nameless\" v=\"5\" t=\"Int\" />\n";
    // With the three lines above these nine make twelve bad ones. Eight are logged one by one and
    // the other four as a sum, which is the "4 more bad lines" expected below.
    for (int i = 0; i < 9; ++i)
        text += "<p n=\"other" + std::to_string(i) + "\" v=\"1\" t=\"Int64\" />\n";
    // The element is called q instead of p and is still read: the attributes n, v and t decide,
    // not the tag.
    text += "<q n=\"anytag\" v=\"4\" t=\"Int\" />\n</props>";
    writeScrambled("00000001.xml", text);

    LogCapture log;
    restart();
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(std::string(lines[i].type) + " '" + lines[i].value + "'");
        lines[i].check("v" + std::to_string(i));
    }
    EXPECT_EQ(props<int>()["anytag"], 4);
    EXPECT_EQ(props<int>().count("coins"), 0u);   // not in this file: the value is gone
    EXPECT_EQ(props<double>().count("empty"), 0u);
    EXPECT_EQ(props<int>().count("blank"), 0u);
    // A property without a name, which a save would not write back.
    EXPECT_EQ(props<int>().count(""), 0u);
    EXPECT_TRUE(log.contains("(WW) Profile property without a name ignored.")) << log.text();
    EXPECT_TRUE(log.contains("(WW) Profile property 'empty' (Double) without a value ignored.")) << log.text();
    EXPECT_TRUE(log.contains("(WW) Profile property 'other0' of unknown type 'Int64' ignored.")) << log.text();
    EXPECT_TRUE(log.contains("4 more bad lines ignored")) << log.text();
    // Bad lines do not make a file damaged. The good ones are kept and the backup stays out of it.
    EXPECT_FALSE(log.contains(kCorrupted));
}

// ---- damaged files and recovery -------------------------------------------------

TEST_F(ProfileTest, UnreadablePropertyFileIsSetAsideAndTheBackupLoads)
{
    // The text of a valid file with coins 2. Cut pieces of it must not be mistaken for a usable
    // profile, which would show as a value other than the backup's 1.
    const std::string good = std::string(kDecl) + "<props>\n<p n=\"coins\" v=\"2\" t=\"Int\" />\n</props>";
    struct Damage {
        const char* what;
        std::string text;
    };
    // Different ways to be unreadable: nothing at all, XML that ends too early, a declaration with
    // no root, a root of another kind and bytes that are no XML. The last case builds its zero
    // bytes by length because a C string would end at the first one.
    const Damage damages[] = {
        {"empty", ""},
        {"partial write", good.substr(0, good.size() / 2)},
        {"damaged body", std::string(kDecl) + "<props>\n<p n=\"coins\" v=\"2\" t=\"In"},
        {"declaration only", kDecl},
        {"wrong root", std::string(kDecl) + "<Profiles NextID=\"2\" />"},
        {"not xml", "\x01\x02\x03 garbage"},
        {"binary form", std::string(">") + std::string(12, '\0')},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        // Each case starts from an empty folder. The round before ended with crash(), so no live
        // profile can write into the new one.
        fs::remove_all(folders.documents());
        fs::create_directories(folders.documents());
        makeSavedProfile();
        // Read before the damage is done, to prove later that the restored file equals the backup
        // in full and not just in the value of coins.
        const std::string backup = content("00000001.xml.backup");
        writeWholeFile(disk("00000001.xml"), damage.text);   // plain bytes, as a broken disk leaves them

        LogCapture log;
        restart();
        EXPECT_TRUE(log.contains(kCorrupted)) << log.text();
        EXPECT_EQ(props<int>()["coins"], 1);                       // the backup's value
        EXPECT_EQ(content("00000001.xml"), backup);                // the backup is the file again
        EXPECT_EQ(content("00000001.xml.damaged"), damage.text);        // the broken file, set aside

        // Damaged again: the first broken copy stays.
        crash();
        // Damaged with a different text than the first time, so the check on the .damaged file can
        // tell which of the two broken copies it holds.
        writeWholeFile(disk("00000001.xml"), "<props");
        restart();
        EXPECT_EQ(props<int>()["coins"], 1);
        EXPECT_EQ(content("00000001.xml.damaged"), damage.text);
        crash();
    }
}

// Both cases differ from damage: the file is gone, or it reads well but holds no properties while
// its backup does. Each has its own message instead of the one for corrupted files.
TEST_F(ProfileTest, MissingOrEmptyPropertyFileWithAGoodBackupRestoresTheBackup)
{
    struct Loss {
        const char* what;
        const char* log;
        bool missing;
    };
    const Loss losses[] = {
        {"missing", "(WW) Profile file '00000001.xml' is missing; its backup is restored.", true},
        {"empty document", "(WW) Profile file '00000001.xml' is empty; its backup is restored.", false},
    };
    for (const Loss& loss : losses) {
        SCOPED_TRACE(loss.what);
        fs::remove_all(folders.documents());
        fs::create_directories(folders.documents());
        makeSavedProfile();
        const std::string backup = content("00000001.xml.backup");
        if (loss.missing)
            fs::remove(disk("00000001.xml"));
        else
            writeScrambled("00000001.xml", std::string(kDecl) + "<props/>");

        LogCapture log;
        restart();
        EXPECT_EQ(props<int>()["coins"], 1);
        // Exactly one warning: the specific message replaces the general one and does not come on
        // top of it.
        EXPECT_EQ(log.count("(WW)"), 1) << log.text();
        EXPECT_TRUE(log.contains(loss.log)) << log.text();
        EXPECT_EQ(content("00000001.xml"), backup);

        // The next saves keep the values.
        profile->save();
        profile->save();
        crash();
        restart();
        EXPECT_EQ(props<int>()["coins"], 1);
        crash();
    }
}

// Losing the index must not cost the player the stored values in two saves: the first moves the
// old file to the backup, and the second would then replace that backup with the nearly empty new
// file.
TEST_F(ProfileTest, ASaveFromDefaultsNeverOverwritesARicherBackup)
{
    restart();
    props<int>()["coins"] = 2;
    props<int>()["gems"] = 3;
    // Saved twice so that the file and its backup both hold coins and gems.
    profile->save();
    profile->save();
    crash();
    // The index is lost: the profile starts from defaults and the old file
    // becomes the backup at the first save.
    fs::remove(disk("profiles.xml"));
    restart();
    EXPECT_TRUE(props<int>().empty());
    props<int>()["music"] = 1;
    profile->save();
    // Capturing starts after the first save, so the message has to come from the saves that would
    // replace the richer backup with a file holding music alone.
    LogCapture log;
    profile->save();
    profile->save();
    EXPECT_TRUE(log.contains("(WW) Profile backup '00000001.xml.backup' holds more than the profile started from "
                             "defaults; it is kept."))
        << log.text();
    EXPECT_NE(content("00000001.xml.backup").find("coins"), std::string::npos);
    crash();

    // A profile read from its file backs up as before.
    restart();
    // The profile was now loaded from its file and no longer counts as started from defaults. The
    // next save may replace the backup, and coins disappear from it.
    EXPECT_EQ(props<int>()["music"], 1);
    profile->save();
    EXPECT_EQ(content("00000001.xml.backup").find("coins"), std::string::npos);
}

// An index entry whose id has no file can be repaired when a single property file is present,
// since there is no doubt which one is meant. Ids past the end, zero and the largest 32-bit number
// are treated alike.
TEST_F(ProfileTest, AnIndexNamingAnIdWithoutAFileUsesTheOnlyProfileFile)
{
    for (const char* id : {"5", "0", "4294967295"}) {
        SCOPED_TRACE(id);
        fs::remove_all(folders.documents());
        fs::create_directories(folders.documents());
        makeSavedProfile();
        // With the backup gone, coins 2 can only have been read from 00000001.xml.
        fs::remove(disk("00000001.xml.backup"));
        writeScrambled("profiles.xml", std::string(kDecl) + "<Profiles NextID=\"2\" CurrentUser=\"user\" >\n"
                                           "<Profile Name=\"user\" ID=\"" + id + "\" />\n</Profiles>");
        LogCapture log;
        restart();
        EXPECT_EQ(props<int>()["coins"], 2);
        EXPECT_EQ(log.count("(WW)"), 1) << log.text();
        EXPECT_TRUE(log.contains("whose file does not exist; the only profile file, 00000001.xml, is used."))
            << log.text();
        EXPECT_EQ(profile->getCurrentProfileId(), "00000001");
        crash();
        // The second start shows that the corrected id was written back: the index names 1 again,
        // without another repair.
        restart();
        EXPECT_EQ(props<int>()["coins"], 2);
        EXPECT_NE(content("profiles.xml").find("ID=\"1\""), std::string::npos) << content("profiles.xml");
        crash();
    }

    // With two candidate files none is taken.
    fs::remove_all(folders.documents());
    fs::create_directories(folders.documents());
    makeSavedProfile();
    // Now 00000001.xml and 00000007.xml both could belong to the user. A guess might load another
    // player's values, so the profile starts empty and logs that.
    writeScrambled("00000007.xml", std::string(kDecl) + "<props>\n<p n=\"coins\" v=\"7\" t=\"Int\" />\n</props>");
    writeScrambled("profiles.xml", std::string(kDecl) + "<Profiles NextID=\"9\" CurrentUser=\"user\" >\n"
                                       "<Profile Name=\"user\" ID=\"5\" />\n</Profiles>");
    LogCapture log;
    restart();
    EXPECT_TRUE(props<int>().empty());
    EXPECT_EQ(log.count("(WW)"), 1) << log.text();
    EXPECT_TRUE(log.contains("whose file does not exist; the profile starts without stored values.")) << log.text();
}

TEST_F(ProfileTest, TruncatedScrambledFileRecoversFromTheBackup)
{
    makeSavedProfile();
    fs::resize_file(disk("00000001.xml"), 0);
    restart();
    EXPECT_EQ(props<int>()["coins"], 1);
    EXPECT_EQ(content("00000001.xml.damaged"), "");
    // Needed next to the line above, because content() gives an empty string for a missing file
    // too.
    EXPECT_TRUE(onDisk("00000001.xml.damaged"));

    // A scrambled file cut in the middle of its text.
    props<int>()["coins"] = 5;
    profile->save();
    props<int>()["coins"] = 6;
    profile->save();
    crash();
    const auto size = fs::file_size(disk("00000001.xml"));
    // Cuts twelve bytes from the end: the start of the scrambled file stays intact and the text
    // inside breaks off.
    fs::resize_file(disk("00000001.xml"), size - 12);
    restart();
    EXPECT_EQ(props<int>()["coins"], 5);
}

// With no readable version left the profile starts from defaults instead of failing, and the
// following save writes over the broken file.
TEST_F(ProfileTest, BrokenBackupToo_StartsEmptyAndTheNextSaveRepairs)
{
    makeSavedProfile();
    writeWholeFile(disk("00000001.xml"), "");
    writeWholeFile(disk("00000001.xml.backup"), "<props><p");
    restart();
    EXPECT_TRUE(props<int>().empty());
    props<int>()["coins"] = 9;
    profile->save();
    crash();
    restart();
    EXPECT_EQ(props<int>()["coins"], 9);
}

// A save writes to a .tmp file first and renames it afterwards, so an interruption at any of these
// points leaves the old version in place. A .tmp file found at the start is not adopted, not even
// a complete one.
TEST_F(ProfileTest, InterruptedSaveLeavesThePreviousVersion)
{
    makeSavedProfile();
    const std::string index = content("profiles.xml");
    const std::string file = content("00000001.xml");
    const std::string newer = std::string(kDecl) + "<props>\n<p n=\"coins\" v=\"3\" t=\"Int\" />\n</props>";

    // Stopped after the temporary files were written, before the renames.
    writeScrambled("00000001.xml.tmp", newer);
    writeScrambled("profiles.xml.tmp", std::string(kDecl) + "<Profiles NextID=\"99\" CurrentUser=\"x\" >\n</Profiles>");
    restart();
    EXPECT_EQ(props<int>()["coins"], 2);
    EXPECT_EQ(profile->getCurrentProfileId(), "00000001");
    EXPECT_EQ(content("00000001.xml"), file);
    crash();

    // Stopped in the middle of writing the temporary file.
    EXPECT_FALSE(onDisk("00000001.xml.tmp")) << "removed at the start";
    writeScrambled("00000001.xml.tmp", newer);
    // Half of a file: this is how an interruption during the write looks. NextID 99 from the other
    // leftover must not have reached the index either.
    fs::resize_file(disk("00000001.xml.tmp"), fs::file_size(disk("00000001.xml.tmp")) / 2);
    restart();
    EXPECT_EQ(props<int>()["coins"], 2);
    EXPECT_EQ(content("profiles.xml").find("NextID=\"99\""), std::string::npos);
    EXPECT_NE(content("profiles.xml").find("<Profile Name=\"user\" ID=\"1\" />"), std::string::npos);

    // The next save goes through and replaces the leftovers.
    props<int>()["coins"] = 4;
    profile->save();
    EXPECT_FALSE(onDisk("00000001.xml.tmp"));
    EXPECT_FALSE(onDisk("profiles.xml.tmp"));
    // The backup is the last complete version from before this save, with coins 2, and not one of
    // the leftovers.
    EXPECT_EQ(content("00000001.xml.backup"), file);
    crash();
    restart();
    EXPECT_EQ(props<int>()["coins"], 4);
    EXPECT_NE(content("profiles.xml").find("NextID=\"2\""), std::string::npos);
    EXPECT_EQ(content("profiles.xml.backup"), index);
}

TEST_F(ProfileTest, UnreadableFileIsNeverCopiedOverItsBackup)
{
    makeSavedProfile();
    restart();
    const std::string fileBackup = content("00000001.xml.backup");
    const std::string indexBackup = content("profiles.xml.backup");
    ASSERT_FALSE(fileBackup.empty());
    ASSERT_FALSE(indexBackup.empty());

    // Both files are damaged under the running program.
    fs::resize_file(disk("00000001.xml"), 0);
    fs::resize_file(disk("profiles.xml"), 0);
    LogCapture log;
    props<int>()["coins"] = 7;
    profile->save();
    EXPECT_EQ(content("00000001.xml.backup"), fileBackup);
    EXPECT_EQ(content("profiles.xml.backup"), indexBackup);
    EXPECT_TRUE(log.contains("is unreadable and is not copied over its backup")) << log.text();
    crash();
    restart();
    EXPECT_EQ(props<int>()["coins"], 7);
}

TEST_F(ProfileTest, UnreadableIndexReadsAsEmpty)
{
    makeSavedProfile();
    const std::string indexBackup = content("profiles.xml.backup");
    writeWholeFile(disk("profiles.xml"), "");
    restartFiles();

    // The flags start with values that make the outcome visible: parsed has to be changed to false
    // here, and fileExists has to be changed to true by the later call on the backup.
    bool parsed = true;
    bool fileExists = false;
    EXPECT_EQ(cProfile::readCurrentUser(&parsed, &fileExists, false), "");
    EXPECT_FALSE(parsed);
    EXPECT_FALSE(fileExists);
    const bool backup = true;
    // The last argument selects the backup index. It is still good and names the user, whose
    // property file exists.
    EXPECT_EQ(cProfile::readCurrentUser(&parsed, &fileExists, backup), "user");
    EXPECT_TRUE(parsed);
    EXPECT_TRUE(fileExists);

    // The user gets id 1 again and so its property file.
    profile = std::make_unique<cProfile>("user");
    EXPECT_EQ(profile->getCurrentProfileId(), "00000001");
    // The values are read here, unlike after a missing index, where the profile starts from
    // defaults. The unreadable index is then replaced by a fresh one, and its backup is left as it
    // was.
    EXPECT_EQ(props<int>()["coins"], 2);
    EXPECT_EQ(content("profiles.xml.backup"), indexBackup);
    EXPECT_EQ(content("profiles.xml"), kFirstIndex);
}

// Follows the static call through its three states: no index, an index without a saved property
// file, and both present. It works before any profile object exists.
TEST_F(ProfileTest, ReadCurrentUserWithoutAProfileObject)
{
    bool parsed = false;
    bool fileExists = true;
    const bool main = false;
    EXPECT_EQ(cProfile::readCurrentUser(&parsed, &fileExists, main), "");
    EXPECT_FALSE(parsed);      // no index: both flags untouched
    EXPECT_TRUE(fileExists);

    // A start followed by crash() leaves the index that construction wrote and no property file,
    // because nothing was saved.
    restart();
    crash();
    restartFiles();
    EXPECT_EQ(cProfile::readCurrentUser(&parsed, &fileExists, main), "user");
    EXPECT_TRUE(parsed);
    EXPECT_FALSE(fileExists);  // nothing saved yet

    makeSavedProfile();
    restartFiles();
    EXPECT_EQ(cProfile::readCurrentUser(&parsed, &fileExists, main), "user");
    EXPECT_TRUE(fileExists);
    // Both output pointers may be null when the caller wants the name alone.
    EXPECT_EQ(cProfile::readCurrentUser(nullptr, nullptr, main), "user");
}

// ---- the index ------------------------------------------------------------------

TEST_F(ProfileTest, UserNamesAreEscapedInTheIndex)
{
    // Contains all five characters that XML escapes, as well as spaces, which matter for
    // readCurrentUser() below.
    const char* const name = "a \"quoted\" & <odd> 'name'";
    restart(name);
    const std::string index = content("profiles.xml");
    EXPECT_NE(index.find("Name=\"a &quot;quoted&quot; &amp; &lt;odd&gt; &apos;name&apos;\""), std::string::npos)
        << index;
    props<int>()["coins"] = 3;
    profile->save();
    profile.reset();

    restartFiles();
    EXPECT_EQ(cProfile::readCurrentUser(nullptr, nullptr, false), "a");   // its first word
    profile = std::make_unique<cProfile>(name);
    // The profile itself compares the whole unescaped name. Had it used the first word too, a
    // second profile would have been added and NextID would be 3.
    EXPECT_EQ(profile->getCurrentProfileId(), "00000001");   // the header was found again
    EXPECT_EQ(props<int>()["coins"], 3);
    EXPECT_NE(content("profiles.xml").find("NextID=\"2\""), std::string::npos);
}

TEST_F(ProfileTest, IndexNumbersReadAsTheTextConversionsReadThem)
{
    // The id a new profile gets from the index's NextID.
    const std::vector<std::pair<std::string, std::string>> nextIds = {
        {"5", "00000005"},       {"12abc", "00000012"}, {"0x10", "00000016"},
        {"0X10", "00000000"},    {"abc", "00000000"},   {"", "00000001"},
        {"4294967296", "4294967295"},
    };
    for (const auto& c : nextIds) {
        SCOPED_TRACE("NextID '" + c.first + "'");
        fs::remove_all(folders.documents());
        fs::create_directories(folders.documents());
        // The index names a current user but has no entry for it, so the start creates a new
        // profile and gives it NextID as read.
        writeWholeFile(disk("profiles.xml"), std::string(kDecl) + "<Profiles NextID=\"" + c.first +
                                                  "\" CurrentUser=\"user\" NowPlaying=\"0\" >\n</Profiles>");
        restart();
        EXPECT_EQ(profile->getCurrentProfileId(), c.second);
        crash();
    }
}

TEST_F(ProfileTest, NewProfileNeverTakesAnIdInUse)
{
    // The ids read as 1, 2, 3 and 0: "0x2" is hexadecimal, "3abc" stops at the letter and "0X9"
    // after its zero. NextID claims that 1 is free, so a new profile has to search on from there.
    writeWholeFile(disk("profiles.xml"), std::string(kDecl) +
                                              "<Profiles NextID=\"1\" CurrentUser=\"old\" NowPlaying=\"0\" >\n"
                                              "<Profile Name=\"old\" ID=\"1\" />\n"
                                              "<Profile Name=\"hex\" ID=\"0x2\" />\n"
                                              "<Profile Name=\"junk\" ID=\"3abc\" />\n"
                                              "<Profile Name=\"upper\" ID=\"0X9\" />\n"
                                              "</Profiles>");
    writeWholeFile(disk("00000001.xml"),
                   std::string(kDecl) + "<props>\n<p n=\"coins\" v=\"5\" t=\"Int\" />\n</props>");
    writeWholeFile(disk("00000003.xml"),
                   std::string(kDecl) + "<props>\n<p n=\"coins\" v=\"3\" t=\"Int\" />\n</props>");
    restartFiles();
    // The file flag reads the id as a decimal number, "3abc" as 3.
    writeWholeFile(disk("profiles.xml.backup"), std::string(kDecl) +
                                                     "<Profiles CurrentUser=\"junk\" >\n"
                                                     "<Profile Name=\"junk\" ID=\"3abc\" />\n</Profiles>");
    // Both restarts of the file manager are needed to make it list files that were put on disk
    // behind its back: first the property files, then the backup index.
    restartFiles();
    bool fileExists = false;
    EXPECT_EQ(cProfile::readCurrentUser(nullptr, &fileExists, true), "junk");
    EXPECT_TRUE(fileExists);

    LogCapture log;
    g_profile_changed_callback = countCallback;
    // Ids 1, 2 and 3 are taken, so the new user gets 4 and NextID moves on to 5. Taking 1 as
    // written would have loaded the coins of "old".
    restart("new");
    EXPECT_TRUE(log.contains("NextID 1 is already taken; the new profile gets 4")) << log.text();
    EXPECT_EQ(profile->getCurrentProfileId(), "00000004");
    EXPECT_EQ(props<int>().count("coins"), 0u);   // not another profile's values
    EXPECT_EQ(g_callbackCalls, 2);
    const std::string index = content("profiles.xml");
    EXPECT_NE(index.find("NextID=\"5\""), std::string::npos) << index;
    // The index is rewritten with plain decimal ids, so odd spellings survive just until the next
    // write.
    for (const char* entry : {"<Profile Name=\"old\" ID=\"1\" />", "<Profile Name=\"hex\" ID=\"2\" />",
                              "<Profile Name=\"junk\" ID=\"3\" />", "<Profile Name=\"upper\" ID=\"0\" />"})
        EXPECT_NE(index.find(entry), std::string::npos) << entry << "\n" << index;
    crash();

    // The hand-edited entries load their files.
    restart("junk");
    EXPECT_EQ(props<int>()["coins"], 3);
}

// ---- deleting -------------------------------------------------------------------

TEST_F(ProfileTest, DeletingTheOnlyProfileRemovesItsFiles)
{
    makeSavedProfile();
    // Adds the leftovers a profile can have, plus one foreign file that the deletion has to spare.
    writeScrambled("00000001.xml.damaged", "broken");
    writeScrambled("00000001.xml.tmp", "left over");
    writeScrambled("other.xml", "keep");
    restart();

    profile->deleteProfile("nobody");   // no such profile: nothing happens
    EXPECT_TRUE(onDisk("profiles.xml"));

    // A copy of the file that another part of the program read is dropped from the registry.
    std::unique_ptr<iXML> held(resources->getXML("00000001.xml"));
    ASSERT_NE(resources->findResource("00000001.xml"), nullptr);
    profile->deleteProfile("user");
    EXPECT_EQ(resources->findResource("00000001.xml"), nullptr);
    for (const char* gone : {"profiles.xml", "00000001.xml", "00000001.xml.backup", "00000001.xml.damaged",
                             "00000001.xml.tmp"}) {
        EXPECT_FALSE(onDisk(gone)) << gone;
        // The file manager keeps its own table of files, so a file removed from disk could still
        // be listed there; both have to agree.
        EXPECT_FALSE(files->exists(gone)) << gone;
    }
    EXPECT_TRUE(onDisk("other.xml"));
    EXPECT_TRUE(profile->getUserName().empty());
    try {
        // With the only profile gone there is no current user, and asking for an id throws a C
        // string instead of returning an empty one.
        profile->getCurrentProfileId();
        FAIL() << "no error for a user without profile";
    } catch (const char* error) {
        EXPECT_STREQ(error, "ProfileID error.");
    }

    profile.reset();   // writes nothing any more
    EXPECT_FALSE(onDisk("profiles.xml"));
    EXPECT_FALSE(onDisk("00000001.xml"));
}

TEST_F(ProfileTest, DeletingOneProfileKeepsTheOthers)
{
    // The first id is eight digits long and is also the beginning of the second, which has nine. A
    // deletion that matched file names by their leading digits would take the files of "b" along.
    writeWholeFile(disk("profiles.xml"), std::string(kDecl) +
                                              "<Profiles NextID=\"100000001\" CurrentUser=\"a\" NowPlaying=\"0\" >\n"
                                              "<Profile Name=\"a\" ID=\"10000000\" />\n"
                                              "<Profile Name=\"b\" ID=\"100000000\" />\n"
                                              "</Profiles>");
    const std::string propsOf = std::string(kDecl) + "<props>\n<p n=\"coins\" v=\"1\" t=\"Int\" />\n</props>";
    writeWholeFile(disk("10000000.xml"), propsOf);
    writeWholeFile(disk("100000000.xml"), propsOf);
    writeWholeFile(disk("100000000.xml.backup"), propsOf);
    restart("a");
    EXPECT_EQ(profile->getCurrentProfileId(), "10000000");

    profile->deleteProfile("a");
    EXPECT_FALSE(onDisk("10000000.xml"));
    EXPECT_TRUE(onDisk("100000000.xml"));   // a longer id with the same leading digits
    EXPECT_TRUE(onDisk("100000000.xml.backup"));
    // The deleted profile was the current one, so the remaining user takes its place, in the
    // object and in the index.
    EXPECT_EQ(profile->getUserName(), "b");
    EXPECT_EQ(profile->getCurrentProfileId(), "100000000");
    const std::string index = content("profiles.xml");
    EXPECT_NE(index.find("CurrentUser=\"b\""), std::string::npos) << index;
    EXPECT_EQ(index.find("Name=\"a\""), std::string::npos) << index;
}

// ---- failures while saving ------------------------------------------------------

TEST_F(ProfileTest, FailedWritesAreLoggedOnceWithTheErrnoAndKeepThePreviousVersion)
{
    makeSavedProfile();
    restart();
    const std::string file = content("00000001.xml");
    // Folders where the temporary files go: creating them fails (tests run
    // as root, so permission bits would not).
    fs::create_directories(disk("00000001.xml.tmp/x"));
    fs::create_directories(disk("profiles.xml.tmp/x"));

    LogCapture log;
    props<int>()["coins"] = 8;
    profile->save();   // does not throw
    // One message for each of the two files. Each names the final file rather than the temporary
    // one, along with EISDIR, the error for opening a folder for writing.
    EXPECT_EQ(log.count("(EE)"), 2) << log.text();
    EXPECT_TRUE(log.contains("(EE) Profile file '" + disk("00000001.xml") + "' could not be saved: EISDIR"))
        << log.text();
    EXPECT_TRUE(log.contains("(EE) Profile file '" + disk("profiles.xml") + "' could not be saved: EISDIR"))
        << log.text();
    EXPECT_EQ(content("00000001.xml"), file);

    log.clear();
    profile->save();
    // The failing save in the destructor must not stop it: the maps are emptied all the same, and
    // the errors already reported are not repeated.
    profile.reset();   // the destructor's save fails the same way: not reported again
    EXPECT_EQ(log.count("(EE)"), 0) << log.text();
    EXPECT_TRUE(props<int>().empty());

    // With the folders out of the way the profile starts normally. The 8 never reached the disk,
    // so the last good value 2 is read.
    fs::remove_all(disk("00000001.xml.tmp"));
    fs::remove_all(disk("profiles.xml.tmp"));
    restart();
    EXPECT_EQ(props<int>()["coins"], 2);
}

} // namespace
