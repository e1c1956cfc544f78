// The settings: the missing-key rule, typed values through a save and a new
// start, the exact bytes of the saved file, escaping, and safe replacement.

#include "cColor.h"
#include "cVector3.h"
#include "file/cFileManager.h"
#include "logic/cSettings.h"
#include "resource/cResourceManager.h"
#include "support/LogCapture.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Engine::cColor;
using Engine::cSettings;
using Engine::cString;
using Engine::cVector3;
using Engine::cWString;

namespace {

const char* const kFile = "sys/settings.xml";
// Compared byte for byte with what a save produces, so the element must follow directly, with no
// line break between the two.
const char* const kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>";

// The byte order mark, then each character as a 16-bit little-endian unit.
std::string utf16(const std::string& ascii)
{
    // Holds for ASCII input only, as each char becomes one unit with a zero high byte: "<m" gives
    // FF FE 3C 00 6D 00. A UTF-8 sequence would be split into several wrong characters.
    std::string bytes = "\xFF\xFE";
    for (const char c : ascii) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

// The folders and the log are declared first, so they exist before the constructor body calls
// start() and are still there when the destructor body calls stop(), which can write the settings
// file one last time.
class SettingsTest : public ::testing::Test {
protected:
    TempFolders folders;
    LogCapture log;
    std::unique_ptr<Engine::cFileManager> files;
    std::unique_ptr<Engine::cResourceManager> resources;
    std::unique_ptr<cSettings> settings;

    SettingsTest() { start(); }
    ~SettingsTest() override { stop(); }

    // Reading this path directly gives the raw bytes on disk, while saved() goes through the file
    // manager and gets them unscrambled. Tests that compare the two rely on that difference.
    std::string onDisk(const std::string& name) const { return folders.documents() + "/" + name; }

    // A new run: file manager and settings built again from what is on disk.
    void start()
    {
        // The managers come first because cSettings is handed only a path and reads the file while
        // it is being constructed.
        files = std::make_unique<Engine::cFileManager>("", "pack");
        resources = std::make_unique<Engine::cResourceManager>();
        settings = std::make_unique<cSettings>(kFile);
        // Loading must not leave the settings file behind as a registered resource.
        EXPECT_EQ(resources->findResource(kFile), nullptr);
    }
    void stop()
    {
        // Destroying the settings saves them, so this must happen while the file manager still
        // exists. Resetting an empty pointer does nothing, so a test may call stop() itself before
        // the destructor does.
        settings.reset();
        resources.reset();
        files.reset();
    }
    void restart()
    {
        // Changes not yet saved survive this, since stop() writes the table and start() reads it
        // back.
        stop();
        start();
    }

    // The unscrambled content through the file manager; "<null>" when missing.
    std::string saved()
    {
        Engine::FilePtr file(files->open(kFile));
        if (!file)
            return "<null>";
        std::string content(file->getSize(), '\0');
        // Cut to the number of bytes really read, so a short read cannot leave trailing zeros that
        // look like content.
        content.resize(file->read(content.data(), content.size()));
        return content;
    }
};

} // namespace

TEST_F(SettingsTest, SavedFileIsScrambledUtf16WithSectionsAsElementsAndKeysAsAttributes)
{
    // Each case fills a fresh table; the body is what must then stand between the main tags.
    struct Case {
        const char* name;
        std::function<void(cSettings&)> fill;
        std::string body;
    };
    const std::vector<Case> cases = {
        {"one float", [](cSettings& s) { s.setFloat("Sound", "Sound", 0.5f); }, "<Sound Sound=\"0.5\" />"},
        {"byte order of names",
         [](cSettings& s) {
             // Set in an order that differs from the file's: Graphics comes last here but is
             // written first, and "Z" (0x5A) goes before "a" (0x61) because names are compared as
             // bytes, not alphabetically.
             s.setFloat("Sound", "Sound", 1);
             s.setFloat("Sound", "Music", 0.25f);
             s.setBool("Sound", "a", true);
             s.setInt("Sound", "Z", 3);
             s.setBool("Graphics", "fullscreen", false);
         },
         "<Graphics fullscreen=\"0\" /><Sound Music=\"0.25\" Sound=\"1\" Z=\"3\" a=\"1\" />"},
        {"missing key asked for",
         [](cSettings& s) {
             // Merely asking for a missing key adds it, with its section, as an empty text. A read
             // can therefore change the next saved file.
             int performance = -1;
             s.getInt("device", "performance", performance);
         },
         "<device performance=\"\" />"},
        {"colour and vector",
         [](cSettings& s) {
             // Colours are written as hexadecimal alpha, red, green, blue without leading zeros,
             // so four zero channels shrink to "0x0". For orange, alpha and red give ff each,
             // green 0.5 rounds up to 80 and blue gives 00: 0xffff8000.
             s.setColor("c", "zero", cColor(0, 0, 0, 0));
             s.setColor("c", "orange", cColor(1, 0.5f, 0, 1));
             s.setVector3("c", "v", cVector3(1, 2.5f, 3));
         },
         "<c orange=\"0xffff8000\" v=\"1 2.5 3\" zero=\"0x0\" />"},
        {"escaped once",
         [](cSettings& s) { s.setWString("tgn", "name", L"a\"b&c<d>'e &amp;"); },
         "<tgn name=\"a&quot;b&amp;c&lt;d&gt;&apos;e &amp;amp;\" />"},
    };

    for (const Case& c : cases) {
        // The old settings must be gone before the folder is removed. Destroyed later, they would
        // write the previous case's table back and start() would load it.
        stop();
        fs::remove_all(folders.documents() + "/sys");
        start();
        c.fill(*settings);
        settings->save();
        EXPECT_EQ(saved(), utf16(std::string(kDeclaration) + "<main>" + c.body + "</main>")) << c.name;
        EXPECT_NE(readWholeFile(onDisk(kFile)), saved()) << c.name << ": not scrambled on disk";
        // A save goes through this temporary name, and a successful one must leave nothing under
        // it.
        EXPECT_FALSE(fs::exists(onDisk(kFile) + ".tmp")) << c.name;
    }
}

TEST_F(SettingsTest, DestructionSaves)
{
    // There is no call to save() here: the value can reach the disk only through the destructor
    // that restart() runs.
    settings->setInt("tgn", "user_id", 1234);
    restart();
    int id = 0;
    EXPECT_TRUE(settings->getInt("tgn", "user_id", id));
    EXPECT_EQ(id, 1234);
}

TEST_F(SettingsTest, MissingKeyIsCreatedEmptyAndReadsAsPresentAfterANewStart)
{
    int performance = -1;
    cString name = "preset";
    // The return value tells whether the key was there. On a miss the caller's variable stays as
    // it was, but the key is created.
    EXPECT_FALSE(settings->getInt("device", "performance", performance));
    EXPECT_FALSE(settings->getString("tgn", "name", name));
    EXPECT_EQ(performance, -1);
    EXPECT_EQ(name, "preset");
    settings->save();

    restart();
    // Set again so the second round shows which getter writes to its variable: the integer getter
    // finds no number in the empty text, while the string getter stores the empty text itself.
    performance = -1;
    name = "preset";
    EXPECT_TRUE(settings->getInt("device", "performance", performance));
    EXPECT_TRUE(settings->getString("tgn", "name", name));
    EXPECT_EQ(performance, -1);   // an empty value keeps the preset
    EXPECT_EQ(name, "");
}

TEST_F(SettingsTest, GettersWithTheCallersDefault)
{
    float sound = 0;
    // With a default, a missing key still returns false but the default is stored in the variable,
    // which starts at 0 to make that visible.
    EXPECT_FALSE(settings->getFloat("Sound", "Sound", sound, 1.0f));
    EXPECT_FLOAT_EQ(sound, 1.0f);
    settings->setFloat("Sound", "Music", 0.25f);
    float music = 0;
    // Called through the interface too, because overloads declared in a derived class hide those
    // of the same name in its base, so the two routes can resolve differently.
    Engine::iSettings& any = *settings;
    EXPECT_TRUE(any.getFloat("Sound", "Music", music, 1.0f));
    EXPECT_FLOAT_EQ(music, 0.25f);
    bool fullscreen = false;
    EXPECT_FALSE(any.getBool("graphics", "fullscreen", fullscreen, true));
    EXPECT_TRUE(fullscreen);
}

TEST_F(SettingsTest, TypedValuesSurviveASaveAndANewStart)
{
    settings->setBool("t", "bool", true);
    settings->setInt("t", "int", -7);
    // Above INT32_MAX (2147483647), so it would not survive being read as a signed number.
    settings->setUInt("t", "uint", 4000000000u);
    // The smallest value has no positive counterpart in 32 bits, so reading the digits first and
    // negating afterwards would overflow.
    settings->setLong("t", "long", INT32_MIN);
    settings->setULong("t", "ulong", UINT32_MAX);
    settings->setFloat("t", "float", 0.123456789f);
    settings->setVector3("t", "vector", cVector3(1, 2.5f, -3));
    settings->setColor("t", "color", cColor(0, 0, 0, 0));
    settings->setColor("t", "argb", cColor(1, 0.5f, 0, 1));
    settings->setString("t", "string", "h\xC3\xA9llo w\xC3\xB6rld");
    settings->setWString("t", "wide", L"a\"b&c<d>'e &amp; \u00e9");
    settings->save();
    restart();

    bool b = false;
    int i = 0;
    unsigned int u = 0;
    int32_t l = 0;
    uint32_t ul = 0;
    float f = 0;
    cVector3 v;
    // Preset to values that are not in the file, so every channel that changes was written by the
    // getter and the alpha of 0.75 shows that it was not.
    cColor zero(0.5f, 0.5f, 0.5f, 0.75f), argb;
    cString s;
    cWString w;
    EXPECT_TRUE(settings->getBool("t", "bool", b));
    EXPECT_TRUE(settings->getInt("t", "int", i));
    EXPECT_TRUE(settings->getUInt("t", "uint", u));
    EXPECT_TRUE(settings->getLong("t", "long", l));
    EXPECT_TRUE(settings->getULong("t", "ulong", ul));
    EXPECT_TRUE(settings->getFloat("t", "float", f));
    EXPECT_TRUE(settings->getVector3("t", "vector", v));
    EXPECT_TRUE(settings->getColor("t", "color", zero));
    EXPECT_TRUE(settings->getColor("t", "argb", argb));
    EXPECT_TRUE(settings->getString("t", "string", s));
    EXPECT_TRUE(settings->getWString("t", "wide", w));
    EXPECT_TRUE(b);
    EXPECT_EQ(i, -7);
    EXPECT_EQ(u, 4000000000u);
    EXPECT_EQ(l, INT32_MIN);
    EXPECT_EQ(ul, UINT32_MAX);
    // Compared exactly: floats are saved with six significant digits, so 0.123456789 comes back as
    // the float nearest to 0.123457.
    EXPECT_EQ(f, 0.123457f);
    EXPECT_FLOAT_EQ(v.x, 1);
    EXPECT_FLOAT_EQ(v.y, 2.5f);
    EXPECT_FLOAT_EQ(v.z, -3);
    EXPECT_FLOAT_EQ(zero.red, 0);   // "0x0": red, green and blue, alpha kept
    EXPECT_FLOAT_EQ(zero.blue, 0);
    EXPECT_FLOAT_EQ(zero.alpha, 0.75f);
    EXPECT_FLOAT_EQ(argb.red, 1);
    // A channel is stored in 8 bits, so 0.5 became 128 and returns as about 0.50196, not as the
    // original half.
    EXPECT_NEAR(argb.green, 128 / 255.0f, 1e-6);
    EXPECT_FLOAT_EQ(argb.alpha, 1);
    EXPECT_EQ(s, "h\xC3\xA9llo w\xC3\xB6rld");   // the whole text, not its first word
    EXPECT_EQ(w, L"a\"b&c<d>'e &amp; \u00e9");    // decoded exactly once
}

TEST_F(SettingsTest, BoolTextsAreTheIntegersZeroAndOne)
{
    // The text is read as an integer, so the word "true" counts as false. The getter still returns
    // true, since that only reports that the key exists.
    settings->setWString("b", "true", L"true");
    settings->setWString("b", "zero", L"0");
    settings->setWString("b", "one", L"1");
    // Each variable starts as the opposite of the expected result, so none of the checks can pass
    // on an untouched value.
    bool t = true, zero = true, one = false;
    EXPECT_TRUE(settings->getBool("b", "true", t));
    EXPECT_TRUE(settings->getBool("b", "zero", zero));
    EXPECT_TRUE(settings->getBool("b", "one", one));
    EXPECT_FALSE(t);
    EXPECT_FALSE(zero);
    EXPECT_TRUE(one);
}

TEST_F(SettingsTest, ShippedSettingsAreReadAndTheSavedCopyWins)
{
    // A plain file as shipped, then the program's own scrambled copy.
    stop();
    // Loading accepts unscrambled text without a declaration, a root element not called main, and
    // a section split over two elements, whose keys are merged.
    folders.writeDocumentsFile(kFile, "<settings><Sound Sound=\"0.75\"/><Sound Music=\"0.5\"/></settings>");
    start();
    float sound = 0, music = 0;
    EXPECT_TRUE(settings->getFloat("Sound", "Sound", sound));
    EXPECT_TRUE(settings->getFloat("Sound", "Music", music));
    EXPECT_FLOAT_EQ(sound, 0.75f);
    EXPECT_FLOAT_EQ(music, 0.5f);
    // This changes only the table. The destructor's save in restart() then replaces the plain
    // file, so the next run finds 0.25 instead of 0.75.
    settings->setFloat("Sound", "Sound", 0.25f);
    restart();
    EXPECT_TRUE(settings->getFloat("Sound", "Sound", sound));
    EXPECT_FLOAT_EQ(sound, 0.25f);
}

TEST_F(SettingsTest, FailedWriteIsLoggedOnceWithItsErrnoAndKeepsTheSavedFile)
{
    // Tests run as root, which ignores permission bits: something in the way
    // makes the write fail instead.
    struct Case {
        const char* what;
        std::function<void(const std::string& file)> block;
        std::function<void(const std::string& file)> unblock;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"the temporary name is a folder", [](const std::string& f) { fs::create_directories(f + ".tmp/x"); },
         [](const std::string& f) { fs::remove_all(f + ".tmp"); }, "EISDIR"},
        {"the file's folder is a regular file",
         [](const std::string& f) {
             // The folder is moved aside with the saved file in it and a regular file takes its
             // name, so any path through it fails with ENOTDIR.
             const fs::path folder = fs::path(f).parent_path();
             fs::rename(folder, folder.string() + ".saved");
             writeWholeFile(folder.string(), "not a folder");
         },
         [](const std::string& f) {
             const fs::path folder = fs::path(f).parent_path();
             // The regular file has to go first, as a folder cannot be renamed onto something that
             // is not a folder.
             fs::remove(folder);
             fs::rename(folder.string() + ".saved", folder);
         },
         "ENOTDIR"},
    };
    const std::string line = "(EE) Settings could not be saved to '" + onDisk(kFile) + "': ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts a known good file with the value 2 on disk before the write is made to fail.
        settings->setInt("device", "performance", 2);
        ASSERT_TRUE(settings->save());
        const std::string before = readWholeFile(onDisk(kFile));
        ASSERT_FALSE(before.empty());

        c.block(onDisk(kFile));
        // A different value in memory, so a file that had been overwritten in spite of the failure
        // would no longer equal the earlier bytes.
        settings->setInt("device", "performance", 0);
        log.clear();
        EXPECT_FALSE(settings->save());
        EXPECT_EQ(log.count("(EE)"), 1) << log.text();
        EXPECT_TRUE(log.contains(line + c.error + ".")) << log.text();

        // The same failure again, as when the destructor saves after the
        // background save at quit: not reported a second time.
        log.clear();
        EXPECT_FALSE(settings->save());
        // The destructor tries to save as well; its failure must neither throw nor be logged
        // again.
        EXPECT_NO_THROW(settings.reset());
        EXPECT_EQ(log.count("(EE)"), 0) << log.text();
        // Only now that the settings are destroyed may the obstacle go. Otherwise their last save
        // would succeed and replace the 2 on disk with 0.
        c.unblock(onDisk(kFile));
        EXPECT_EQ(readWholeFile(onDisk(kFile)), before);

        restart();
        int performance = -1;
        EXPECT_TRUE(settings->getInt("device", "performance", performance));
        EXPECT_EQ(performance, 2);
    }

    // After a good save a new failure is reported again.
    fs::create_directories(onDisk(kFile) + ".tmp/x");
    log.clear();
    EXPECT_FALSE(settings->save());
    fs::remove_all(onDisk(kFile) + ".tmp");
    // The successful save in between makes the settings forget the reported failure, so the same
    // error counts twice below.
    EXPECT_TRUE(settings->save());
    fs::create_directories(onDisk(kFile) + ".tmp/x");
    EXPECT_FALSE(settings->save());
    EXPECT_EQ(log.count(line + "EISDIR."), 2) << log.text();
    fs::remove_all(onDisk(kFile) + ".tmp");
}

TEST_F(SettingsTest, DamagedFileIsKeptBesideWithOneWarning)
{
    struct Case {
        const char* what;
        std::string bytes;
        float sound;   // what was read before the damage, or -1
    };
    // The undecodable text needs its explicit length of 10 because it contains zero bytes, and its
    // literal is split so that the letter "a" is not taken as a further digit of the hexadecimal
    // escape before it.
    const std::vector<Case> cases = {
        {"empty", "", -1},
        {"truncated", "<main><Sound Sound=\"0.5\"/><Sou", 0.5f},
        {"truncated utf-16", utf16("<main><Sound Sound=\"0.25\"/><Sound Mu"), 0.25f},
        {"undecodable", std::string("\xFF\xFE<\0m\0\x00\xD8" "a\0", 10), -1},
        {"not xml", "\x01\x02 settings", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stop();
        fs::remove_all(folders.documents() + "/sys");
        folders.writeDocumentsFile(kFile, c.bytes);
        // Cleared after stop(), so that only messages from loading the damaged file are counted.
        log.clear();
        start();

        EXPECT_EQ(log.count("(WW)"), 1) << log.text();
        EXPECT_EQ(log.count("(EE)"), 0) << log.text();
        EXPECT_TRUE(log.contains("is kept as '" + onDisk(kFile) + ".damaged'")) << log.text();
        EXPECT_EQ(readWholeFile(onDisk(kFile) + ".damaged"), c.bytes);
        // The damaged file is moved, not copied: nothing remains under the original name until the
        // next save.
        EXPECT_FALSE(fs::exists(onDisk(kFile)));

        float sound = -1;
        // Where nothing could be read, this creates the key empty and leaves the -1 in place.
        settings->getFloat("Sound", "Sound", sound);
        EXPECT_FLOAT_EQ(sound, c.sound);

        // The next save writes the table in memory; the damaged copy stays.
        settings->setInt("device", "performance", 1);
        EXPECT_TRUE(settings->save());
        // The two bytes of the byte order mark are cut from the search text because they occur
        // only at the start of a file.
        EXPECT_NE(saved().find(utf16("performance=\"1\"").substr(2)), std::string::npos);
        EXPECT_EQ(readWholeFile(onDisk(kFile) + ".damaged"), c.bytes);
    }

    // A good file says nothing.
    log.clear();
    // stop() first writes a complete file over the last case's, and start() then has to read it
    // without a warning.
    restart();
    EXPECT_EQ(log.count("(WW)"), 0) << log.text();
}

TEST_F(SettingsTest, UnreadableFileIsReplacedByTheTableInMemory)
{
    stop();
    folders.writeDocumentsFile(kFile, "<main><Sound Sound=\"0.5\"/><Sou");
    start();
    float sound = 0;
    // Asks for a key that was read before the break. A missing one would be added and appear in
    // the exact comparison below.
    EXPECT_TRUE(settings->getFloat("Sound", "Sound", sound));
    EXPECT_FLOAT_EQ(sound, 0.5f);
    settings->save();
    EXPECT_EQ(saved(), utf16(std::string(kDeclaration) + "<main><Sound Sound=\"0.5\" /></main>"));
}

TEST_F(SettingsTest, NamesThatCannotBeWrittenAreLeftOutSoTheFileReadsBack)
{
    // A hand-edited file with names of other scripts: written byte by byte
    // they would make a file that does not read back.
    stop();
    folders.writeDocumentsFile(kFile, "<main><s \xC4\x80=\"1\" ok=\"2\" \xC3\xA9=\"3\"/><\xC4\x80 a=\"4\"/></main>");
    log.clear();
    start();
    // One warning for each name: two keys of section "s" and one section. The key inside the
    // dropped section gets no warning of its own.
    EXPECT_EQ(log.count("(WW) Settings: "), 3) << log.text();
    EXPECT_TRUE(settings->save());

    // Set by the program itself: left out of the file.
    settings->setInt("s", "bad name", 5);
    log.clear();
    EXPECT_TRUE(settings->save());
    EXPECT_EQ(log.count("(WW) Settings: key 'bad name' of section 's' cannot be written"), 1) << log.text();
    EXPECT_EQ(saved(), utf16(std::string(kDeclaration) + "<main><s ok=\"2\" /></main>"));

    // Not restart(): the destructor's save warns about 'bad name' once more, and the log must be
    // cleared between that and the new start.
    stop();
    log.clear();
    start();
    EXPECT_EQ(log.count("(WW)"), 0) << log.text();
    EXPECT_FALSE(fs::exists(onDisk(kFile) + ".damaged"));
    int ok = 0;
    EXPECT_TRUE(settings->getInt("s", "ok", ok));
    EXPECT_EQ(ok, 2);
}

TEST(ExceptionText, EveryKindIsDescribed)
{
    // One entry for each kind of thrown object: C text, both string classes, a standard exception,
    // and a plain number, which has no text and gets the fallback.
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[] { throw "c text"; }, "c text"},
        {[] { throw Engine::cString("engine text"); }, "engine text"},
        {[] { throw std::string("standard text"); }, "standard text"},
        {[] { throw std::runtime_error("runtime"); }, "runtime"},
        {[] { throw 42; }, "unknown error"},
    };
    for (const auto& c : cases) {
        try {
            c.first();
            FAIL() << "nothing thrown";
        } catch (...) {
            // std::current_exception() holds the thrown object only while it is being handled, so
            // the call belongs inside the catch block.
            EXPECT_EQ(Engine::describeException(std::current_exception()), c.second);
        }
    }
}
