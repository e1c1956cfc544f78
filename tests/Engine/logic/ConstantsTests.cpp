// The constants: sections of an XML file, typed lookups that record their
// defaults, lookups without defaults, and the shipped constants file.

#include "cColor.h"
#include "file/cFileManager.h"
#include "logic/cConstants.h"
#include "resource/cResourceManager.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

using Engine::cColor;
using Engine::cConstants;
using Engine::cString;
using Engine::cVector3;
using Engine::cWString;

namespace {

// Runs a real cConstants over a real file manager and resource manager in a temporary documents
// folder. The pointers stay null until a test calls load(), so that call comes first in a test,
// and the text given to it decides what the lookups find.
class ConstantsTest : public ::testing::Test {
protected:
    // Declared first and so destroyed last: the folder is still there while the managers and the
    // constants shut down.
    TempFolders folders;
    std::unique_ptr<Engine::cFileManager> files;
    std::unique_ptr<Engine::cResourceManager> resources;
    std::unique_ptr<cConstants> constants;

    // Takes the objects down in the reverse of the order load() builds them, so the constants go
    // while both managers still live. The resets finish before member destruction starts.
    ~ConstantsTest() override
    {
        constants.reset();
        resources.reset();
        files.reset();
    }

    // Starts the file manager and the constants over a loose constants file
    // (none when the text is empty).
    void load(const std::string& xml)
    {
        // The file is on disk before the file manager starts. With an empty text nothing is
        // written, and cConstants is built over a path that does not exist.
        if (!xml.empty())
            folders.writeDocumentsFile("sys/constants.xml", xml);
        files = std::make_unique<Engine::cFileManager>("", "pack");
        resources = std::make_unique<Engine::cResourceManager>();
        constants = std::make_unique<cConstants>("sys/constants.xml");
        // The document was read through the registry and dropped again.
        EXPECT_EQ(resources->findResource("sys/constants.xml"), nullptr);
    }
};

// The values are picked for their parsing edges: 4294967295 is the largest unsigned 32-bit number,
// -2147483648 the smallest signed one, "12px" has a numeric start and "abc" has none. "Time" and
// "time" differ in case alone, and "joined" appears twice with b given in both.
const char* const kSample =
    "<constants>"
    "<graphics width=\"1024\" height=\"768\" back_color=\"ff8000\" argb=\"80ff8000\"/>"
    "<Time MinFps=\"15\" MaxFps=\"60.5\"/>"
    "<time MinFps=\"30\"/>"
    "<game profiles=\"my profiles\" DumpStrings=\"1\" wordy=\"true\"/>"
    "<numbers px=\"12px\" junk=\"abc\" big=\"4294967295\" low=\"-2147483648\" exp=\"1.5e3\" empty=\"\"/>"
    "<vectors v=\"1,2.5,3\" short=\"7\"/>"
    "<joined a=\"1\" b=\"1\"><deep c=\"9\"/></joined>"
    "<joined b=\"2\"/>"
    "</constants>";

} // namespace

TEST_F(ConstantsTest, TypedLookupsReadTheFile)
{
    load(kSample);
    int width = 0, height = 0;
    // The default 1 differs from the stored 1024 and 768, so an answer taken from the default
    // would show in the value as well as in the result.
    EXPECT_TRUE(constants->getInt("graphics", "width", width, 1));
    EXPECT_TRUE(constants->getInt("graphics", "height", height, 1));
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);

    // Names are case-sensitive: "Time" and "time" are two sections.
    float minFps = 0, maxFps = 0, lowerMin = 0;
    EXPECT_TRUE(constants->getFloat("Time", "MinFps", minFps, 1));
    EXPECT_TRUE(constants->getFloat("Time", "MaxFps", maxFps, 1));
    EXPECT_TRUE(constants->getFloat("time", "MinFps", lowerMin, 1));
    EXPECT_FLOAT_EQ(minFps, 15);
    EXPECT_FLOAT_EQ(maxFps, 60.5f);
    EXPECT_FLOAT_EQ(lowerMin, 30);
    // "time" has MinFps but no MaxFps, so the lookup answers false and writes the default: 200
    // replaces the 60.5 that maxFps still held from "Time".
    EXPECT_FALSE(constants->getFloat("time", "MaxFps", maxFps, 200));
    EXPECT_FLOAT_EQ(maxFps, 200);

    // Only the integers 0 and 1 are bool texts.
    bool dump = false, wordy = true;
    // Each default is the opposite of the expected answer. "1" turns false into true, and the word
    // "true" is present but reads as false even though its default is true.
    EXPECT_TRUE(constants->getBool("game", "DumpStrings", dump, false));
    EXPECT_TRUE(constants->getBool("game", "wordy", wordy, true));
    EXPECT_TRUE(dump);
    EXPECT_FALSE(wordy);

    // Parsing stops where the number cannot go on; no number at all reads 0.
    int px = 0, junk = 5;
    float exp = 0;
    EXPECT_TRUE(constants->getInt("numbers", "px", px, 0));
    // junk starts at 5 and its default is 5, so the 0 checked below can only come from parsing
    // "abc".
    EXPECT_TRUE(constants->getInt("numbers", "junk", junk, 5));
    EXPECT_TRUE(constants->getFloat("numbers", "exp", exp, 0));
    EXPECT_EQ(px, 12);
    EXPECT_EQ(junk, 0);
    EXPECT_FLOAT_EQ(exp, 1500);

    // The 32-bit forms of the original long and unsigned long.
    uint32_t big = 0;
    int32_t low = 0;
    // 4294967295 does not fit a signed 32-bit integer, so this needs an unsigned conversion; "low"
    // tests the opposite end of the signed range.
    EXPECT_TRUE(constants->getULong("numbers", "big", big, 0));
    EXPECT_TRUE(constants->getLong("numbers", "low", low, 0));
    EXPECT_EQ(big, 4294967295u);
    EXPECT_EQ(low, INT32_MIN);

    // An empty text leaves the output as it was and still counts as present.
    unsigned int empty = 77;
    // Three different numbers tell the outcomes apart: 77 is the untouched output, 5 would be the
    // default, and 0 would be a parsed empty text.
    EXPECT_TRUE(constants->getUInt("numbers", "empty", empty, 5));
    EXPECT_EQ(empty, 77u);
}

// Elements of one name are merged into one section. The later attribute wins: b is "1" in the
// first "joined" and "2" in the second, so it reads 2, while a from the first survives.
TEST_F(ConstantsTest, SectionsOfTheSameNameJoinAndDeeperElementsAreNotRead)
{
    load(kSample);
    int a = 0, b = 0, c = 0;
    EXPECT_TRUE(constants->getInt("joined", "a", a, 0));
    EXPECT_TRUE(constants->getInt("joined", "b", b, 0));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    // c belongs to the element "deep" inside "joined". It is reachable neither as a key of
    // "joined" nor through a section "deep", so both lookups fall back to -1.
    EXPECT_FALSE(constants->getInt("joined", "c", c, -1));
    EXPECT_FALSE(constants->getInt("deep", "c", c, -1));
    EXPECT_EQ(c, -1);
}

TEST_F(ConstantsTest, LookupsWithoutDefaultConvertTheWholeText)
{
    load(kSample);
    // The alpha of 0.25 is set beforehand because a six-digit colour has no alpha pair and has to
    // leave it alone. In "ff8000" the pairs are red 255, green 128 and blue 0.
    cColor rgb(0, 0, 0, 0.25f);
    EXPECT_TRUE(constants->getColor("graphics", "back_color", rgb));
    EXPECT_FLOAT_EQ(rgb.red, 1);
    EXPECT_NEAR(rgb.green, 128 / 255.0f, 1e-6);
    EXPECT_FLOAT_EQ(rgb.blue, 0);
    EXPECT_FLOAT_EQ(rgb.alpha, 0.25f);   // fewer than 7 characters keep alpha

    // With eight digits the first pair is alpha: "80ff8000" gives alpha 128/255, about 0.502, then
    // red 255.
    cColor argb;
    EXPECT_TRUE(constants->getColor("graphics", "argb", argb));
    EXPECT_NEAR(argb.alpha, 128 / 255.0f, 1e-6);
    EXPECT_FLOAT_EQ(argb.red, 1);

    cVector3 v;
    EXPECT_TRUE(constants->getVector3("vectors", "v", v));
    EXPECT_FLOAT_EQ(v.x, 1);
    EXPECT_FLOAT_EQ(v.y, 2.5f);
    EXPECT_FLOAT_EQ(v.z, 3);
    // "7" supplies x alone, so y keeps the 5 it was built with; a conversion that cleared the
    // vector first would give 0.
    cVector3 partial(4, 5, 6);
    EXPECT_TRUE(constants->getVector3("vectors", "short", partial));
    EXPECT_FLOAT_EQ(partial.x, 7);
    EXPECT_FLOAT_EQ(partial.y, 5);

    // The whole value, not its first word.
    cString profiles;
    cWString wide;
    EXPECT_TRUE(constants->getString("game", "profiles", profiles));
    EXPECT_TRUE(constants->getWString("game", "profiles", wide));
    EXPECT_EQ(profiles, "my profiles");
    EXPECT_EQ(wide, L"my profiles");
}

// A missed typed lookup stores its default as text, so it changes later answers: the same key is
// then present, and a different default no longer matters.
TEST_F(ConstantsTest, TypedLookupOfAMissingKeyRecordsTheDefaultText)
{
    load(kSample);
    // Each default comes back through its text form, the second time as present.
    struct Case {
        const char* key;
        // Every result is passed out as a double, which holds each 32-bit integer and each float
        // exactly. One table can therefore serve six types and still compare with EXPECT_EQ.
        std::function<bool(cConstants&, double&)> lookup;
        double expected;
    };
    // The section "new" is not in the sample, so the first lookup of each key misses. The float
    // default 0.123456789f is expected back as 0.123457f: its text form has six significant
    // digits, and the output is rounded already on the first call.
    const Case cases[] = {
        {"b", [](cConstants& c, double& out) { bool v = false; bool r = c.getBool("new", "b", v, true); out = v; return r; }, 1},
        {"i", [](cConstants& c, double& out) { int v = 0; bool r = c.getInt("new", "i", v, -42); out = v; return r; }, -42},
        {"u", [](cConstants& c, double& out) { unsigned v = 0; bool r = c.getUInt("new", "u", v, 4000000000u); out = v; return r; }, 4000000000.0},
        {"l", [](cConstants& c, double& out) { int32_t v = 0; bool r = c.getLong("new", "l", v, INT32_MIN); out = v; return r; }, INT32_MIN},
        {"ul", [](cConstants& c, double& out) { uint32_t v = 0; bool r = c.getULong("new", "ul", v, UINT32_MAX); out = v; return r; }, UINT32_MAX},
        {"f", [](cConstants& c, double& out) { float v = 0; bool r = c.getFloat("new", "f", v, 0.123456789f); out = v; return r; }, 0.123457f},
    };
    for (const Case& c : cases) {
        double first = 0, second = 0;
        // The two calls must stay in this order, since the first one creates the key that the
        // second one finds.
        EXPECT_FALSE(c.lookup(*constants, first)) << c.key;
        EXPECT_TRUE(c.lookup(*constants, second)) << c.key;
        EXPECT_EQ(first, c.expected) << c.key;
        EXPECT_EQ(second, c.expected) << c.key;
    }

    // The recorded text is what a later lookup with another default finds.
    float f = 0;
    // The default 9 is ignored because the key now exists with the text "0.123457".
    EXPECT_TRUE(constants->getFloat("new", "f", f, 9));
    EXPECT_EQ(f, 0.123457f);
    cWString text;
    EXPECT_TRUE(constants->getWString("new", "f", text));
    EXPECT_EQ(text, L"0.123457");
    // A true default is recorded as "1", one of the two texts getBool understands, so it reads
    // back as true.
    EXPECT_TRUE(constants->getWString("new", "b", text));
    EXPECT_EQ(text, L"1");
}

// Without a default there is nothing to record but an empty text. The first lookup answers false
// and leaves its output alone, yet it adds the key, so the same lookup answers true from then on.
TEST_F(ConstantsTest, LookupWithoutDefaultOfAMissingKeyCreatesAnEmptyValue)
{
    load(kSample);
    // The outputs start with distinct non-zero values, so a conversion that resets them would be
    // noticed.
    cColor color(0.1f, 0.2f, 0.3f, 0.4f);
    cVector3 v(1, 2, 3);
    cString text = "kept";
    cWString wide = L"kept";
    EXPECT_FALSE(constants->getColor("x", "color", color));
    EXPECT_FALSE(constants->getVector3("x", "v", v));
    EXPECT_FALSE(constants->getString("x", "s", text));
    EXPECT_FALSE(constants->getWString("x", "w", wide));
    EXPECT_FLOAT_EQ(color.red, 0.1f);
    EXPECT_FLOAT_EQ(v.z, 3);
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(wide, L"kept");

    // Now present and empty: numbers and colours unchanged, strings empty.
    EXPECT_TRUE(constants->getColor("x", "color", color));
    EXPECT_TRUE(constants->getVector3("x", "v", v));
    // Here strings part from numbers: the empty text is a valid string and replaces "kept", while
    // a colour or vector finds nothing to convert and stays.
    EXPECT_TRUE(constants->getString("x", "s", text));
    EXPECT_TRUE(constants->getWString("x", "w", wide));
    EXPECT_FLOAT_EQ(color.red, 0.1f);
    EXPECT_FLOAT_EQ(color.alpha, 0.4f);
    EXPECT_FLOAT_EQ(v.x, 1);
    EXPECT_EQ(text, "");
    EXPECT_EQ(wide, L"");

    // A typed lookup of that empty key answers true and keeps its output,
    // it does not take the default.
    int n = 5;
    // The key "s" was created by getString above. The output 5 and the default 99 differ, so 5
    // proves that neither the default nor a 0 was written.
    EXPECT_TRUE(constants->getInt("x", "s", n, 99));
    EXPECT_EQ(n, 5);
}

TEST_F(ConstantsTest, WithoutAFileEveryLookupAnswersItsDefault)
{
    load("");
    int width = 0;
    cString profiles = "none";
    EXPECT_FALSE(constants->getInt("graphics", "width", width, 1024));
    EXPECT_EQ(width, 1024);
    // getString takes no default, so the caller's own starting value "none" acts as one.
    EXPECT_FALSE(constants->getString("game", "profiles", profiles));
    EXPECT_EQ(profiles, "none");
}

TEST_F(ConstantsTest, BrokenFileKeepsWhatWasReadBeforeTheError)
{
    // The text ends inside the element c, before its closing "/>". The complete element a is kept,
    // while c is not entered and its lookup takes the default -1.
    load("<constants><a k=\"1\"/><b k=\"2\"/><c k=\"3\"");
    int a = 0, c = 0;
    EXPECT_TRUE(constants->getInt("a", "k", a, 0));
    EXPECT_EQ(a, 1);
    EXPECT_FALSE(constants->getInt("c", "k", c, -1));
}

TEST_F(ConstantsTest, SecondInstanceIsRefused)
{
    load(kSample);
    // The live instance is published through the static pointer m_this, which the destructor sets
    // back to null; the check after the reset relies on that.
    EXPECT_EQ(Engine::iConstants::m_this, constants.get());
    try {
        // The constructor throws a plain C string, so the handler has to catch const char*. The
        // refused object was never built, and the first instance remains in use.
        cConstants second("sys/constants.xml");
        FAIL() << "a second instance was made";
    } catch (const char* text) {
        EXPECT_STREQ(text, "Object already exist.");
    }
    constants.reset();
    EXPECT_EQ(Engine::iConstants::m_this, nullptr);
}

TEST_F(ConstantsTest, ShippedConstantsHoldTheEngineValues)
{
    // The real file's text is copied into the temporary documents folder, so its values pass
    // through the same load path as the sample.
    load(readWholeFile(std::string(BRICKGUARD_SOURCE_DIR) + "/data/pack/sys/constants.xml"));
    cString appDirectory, profiles;
    EXPECT_TRUE(constants->getString("game", "app_directory", appDirectory));
    EXPECT_FALSE(appDirectory.empty());
    EXPECT_TRUE(constants->getString("game", "profiles", profiles));
    EXPECT_EQ(profiles, "profiles");

    bool dump = true;
    // Output and default both start as true, so false can only come from the file.
    EXPECT_TRUE(constants->getBool("game", "DumpStrings", dump, true));
    EXPECT_FALSE(dump);

    int width = 0, height = 0;
    EXPECT_TRUE(constants->getInt("graphics", "width", width, 0));
    EXPECT_TRUE(constants->getInt("graphics", "height", height, 0));
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);

    float minFps = 0, maxFps = 0;
    EXPECT_TRUE(constants->getFloat("Time", "MinFps", minFps, 0));
    EXPECT_TRUE(constants->getFloat("Time", "MaxFps", maxFps, 0));
    EXPECT_FLOAT_EQ(minFps, 15);
    EXPECT_FLOAT_EQ(maxFps, 200);
}
