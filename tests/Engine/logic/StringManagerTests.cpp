// The string manager: translations, recording of untranslated texts with
// their mark, and the dump written when it is destroyed.

#include "cXML.h"
#include "file/cFileManager.h"
#include "logic/cConstants.h"
#include "logic/cStringManager.h"
#include "resource/cResourceManager.h"
#include "support/LogCapture.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <type_traits>

namespace fs = std::filesystem;
using Engine::cString;
using Engine::cStringManager;
using Engine::cWString;

namespace {

// Besides plain entries it holds one with entities, a text listed twice, one without a translation
// and one without a text. The last must not become the answer for the empty text.
const char* const kTable =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<Strings>"
    "<s><text>Play</text><translation>Jouer</translation></s>"
    "<s><text>Fish &amp; chips</text><translation>Poisson &amp; frites &lt;3</translation></s>"
    "<s><text>Twice</text><translation>first</translation></s>"
    "<s><text>Twice</text><translation>second</translation></s>"
    "<s><text>Silent</text></s>"
    "<s><translation>no text</translation></s>"
    "</Strings>";

// Nothing is started by the constructor, since each test picks its own recording mode and table
// through start().
class StringManagerTest : public ::testing::Test {
protected:
    TempFolders folders;
    LogCapture log;
    std::unique_ptr<Engine::cFileManager> files;
    std::unique_ptr<Engine::cResourceManager> resources;
    std::unique_ptr<Engine::cConstants> constants;
    std::unique_ptr<cStringManager> strings;

    ~StringManagerTest() override { stop(); }

    std::string onDisk(const std::string& name) const { return folders.documents() + "/" + name; }

    // A new run with the given translation table (none when empty).
    void start(bool record, const std::string& table)
    {
        // Assigning a new object to a unique_ptr builds it before the old one is destroyed, so
        // without this two managers would exist at once. It also lets a recording manager write
        // its dump while its file manager is alive.
        stop();
        // The recording mode comes from this constant, so the file must be written before the
        // constants are loaded.
        folders.writeDocumentsFile("sys/constants.xml",
                                   std::string("<constants><game DumpStrings=\"") + (record ? "1" : "0") +
                                       "\"/></constants>");
        // Removes the table of an earlier start, so that an empty argument really means no file.
        // Removing a missing file is not an error.
        fs::remove(onDisk("sys/strings.xml"));
        if (!table.empty())
            folders.writeDocumentsFile("sys/strings.xml", table);
        files = std::make_unique<Engine::cFileManager>("", "pack");
        resources = std::make_unique<Engine::cResourceManager>();
        constants = std::make_unique<Engine::cConstants>("sys/constants.xml");
        // Built last: it takes no arguments, yet depends on the constants for its mode and on the
        // file manager for its table.
        strings = std::make_unique<cStringManager>();
        EXPECT_EQ(resources->findResource("sys/strings.xml"), nullptr);
    }
    void stop()
    {
        // Destroyed first because its destructor may write the dump, which needs the file manager.
        strings.reset();
        constants.reset();
        resources.reset();
        files.reset();
    }

    // The dump as the file manager reads it (unscrambled); "<null>" when missing.
    std::string dump()
    {
        Engine::FilePtr file(files->open("strdubp.xml"));
        if (!file)
            return "<null>";
        std::string content(file->getSize(), '\0');
        // Keeps only the bytes that were read, so that a short read adds no zeros to the
        // comparison.
        content.resize(file->read(content.data(), content.size()));
        return content;
    }
};

// For ASCII only: each char is followed by a zero high byte, after the little-endian byte order
// mark.
std::string utf16(const std::string& ascii)
{
    std::string bytes = "\xFF\xFE";
    for (const char c : ascii) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

} // namespace

TEST_F(StringManagerTest, TranslatesFromTheTableAndAnswersOtherTextsUnchanged)
{
    start(false, kTable);
    EXPECT_FALSE(strings->isDumpEnabled());
    // Pairs of a text and its expected answer. "Fish &amp; chips" stays unchanged because the
    // table's key was decoded to "Fish & chips" when loaded, and the text asked for is not
    // decoded.
    const std::pair<cWString, cWString> cases[] = {
        {L"Play", L"Jouer"},
        {L"Quit", L"Quit"},
        {L"", L""},
        {L"Fish & chips", L"Poisson & frites <3"},   // entities decoded once
        {L"Fish &amp; chips", L"Fish &amp; chips"},
        {L"Twice", L"second"},                       // a later entry replaces an earlier one
        {L"Silent", L""},                            // no translation: the empty text
    };
    for (const auto& c : cases)
        EXPECT_EQ(strings->translate(c.first), c.second) << cString(c.first);

    // Only the string manager is destroyed, so the file manager can still be asked whether a dump
    // appeared.
    strings.reset();
    EXPECT_FALSE(files->exists("strdubp.xml"));   // nothing recorded, nothing written
}

TEST_F(StringManagerTest, AnswersAreValuesThatLaterCallsLeaveAlone)
{
    static_assert(!std::is_reference_v<decltype(std::declval<Engine::iStringManager&>().translate(cWString()))>,
                  "translate answers by value");
    start(false, kTable);
    // Binding a returned value to a const reference keeps it alive to the end of the scope. Were
    // the answer a reference into a shared buffer, the second call would change the first text.
    const cWString& quit = strings->translate(L"Quit");
    const cWString& other = strings->translate(L"Other");
    EXPECT_EQ(quit, L"Quit");
    EXPECT_EQ(other, L"Other");
}

TEST_F(StringManagerTest, RecordingMarksUntranslatedTextsAndDumpsThemOnce)
{
    start(true, kTable);
    EXPECT_TRUE(strings->isDumpEnabled());
    EXPECT_EQ(strings->translate(L"Quit"), L"!!!!!!!Quit");
    // The second answer comes from the recorded entry and must not carry the mark twice.
    EXPECT_EQ(strings->translate(L"Quit"), L"!!!!!!!Quit");
    EXPECT_EQ(strings->translate(L"Play"), L"Jouer");
    // The empty text is neither marked nor recorded, even while recording.
    EXPECT_EQ(strings->translate(L""), L"");
    EXPECT_EQ(strings->translate(L"Apple <&> \"pie\""), L"!!!!!!!Apple <&> \"pie\"");

    // Recording stopped: a new text comes back unchanged and is not recorded.
    strings->setDumpEnabled(false);
    EXPECT_EQ(strings->translate(L"Later"), L"Later");
    EXPECT_EQ(strings->translate(L"Quit"), L"!!!!!!!Quit");   // already in the table
    strings->setDumpEnabled(true);

    strings.reset();
    // Only recorded texts appear, sorted, so "Apple" precedes "Quit" although it was asked for
    // later. "Quit" stands once despite three requests, the translation repeats the text without
    // the mark, and "Play" and "Later" are absent.
    const std::string expected = std::string("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<Strings>") +
                                 "<s>\n<text>Apple &lt;&amp;&gt; &quot;pie&quot;</text>\n"
                                 "<translation>Apple &lt;&amp;&gt; &quot;pie&quot;</translation>\n</s>"
                                 "<s>\n<text>Quit</text>\n<translation>Quit</translation>\n</s>"
                                 "</Strings>";
    EXPECT_EQ(dump(), utf16(expected));
    EXPECT_NE(readWholeFile(onDisk("strdubp.xml")), dump()) << "not scrambled on disk";
    EXPECT_FALSE(fs::exists(onDisk("strdubp.xml.tmp")));

    // The dump is a translation table itself; its texts read back decoded once.
    Engine::cXML document("strdubp.xml");
    Engine::iXML* entry = nullptr;
    // The first entry is the one with escaped characters, which makes it the one worth decoding.
    ASSERT_TRUE(document.getChild("s", entry));
    cWString text;
    ASSERT_TRUE(entry->getNode("text", text));
    EXPECT_EQ(text, L"Apple <&> \"pie\"");
}

TEST_F(StringManagerTest, WithoutATableEveryTextIsItsOwnTranslation)
{
    start(false, "");
    EXPECT_EQ(strings->translate(L"Play"), L"Play");
    // start() replaces the first manager, so the same text is asked for without a table in both
    // modes.
    start(true, "");
    EXPECT_EQ(strings->translate(L"Play"), L"!!!!!!!Play");
}

TEST_F(StringManagerTest, FailedDumpIsLoggedNotThrown)
{
    start(true, kTable);
    // Gives the manager something to dump; with nothing recorded it would not write at all.
    strings->translate(L"Quit");
    fs::create_directories(onDisk("strdubp.xml.tmp"));   // the temporary cannot be created
    log.clear();
    // unique_ptr::reset() is noexcept, so an exception leaving the destructor would end the
    // program. The failure has to be handled and logged inside.
    EXPECT_NO_THROW(strings.reset());
    EXPECT_TRUE(log.contains("(EE)")) << log.text();
    EXPECT_FALSE(fs::exists(onDisk("strdubp.xml")));
}

TEST_F(StringManagerTest, ShippedTableTranslatesItsTexts)
{
    // Recording is on so that a missing text would show its mark: "Play" coming back without one
    // proves that the table has an entry for it, even though the translation is identical.
    start(true, readWholeFile(std::string(BRICKGUARD_SOURCE_DIR) + "/data/pack/sys/strings.xml"));
    EXPECT_EQ(strings->translate(L"Play"), L"Play");
    EXPECT_EQ(strings->translate(L"Hi-score"), L"High score");
    EXPECT_EQ(strings->translate(L"Loading..."), L"Loading\u2026");
    EXPECT_EQ(strings->translate(L"Towers & walls"), L"Towers & Walls");
    EXPECT_EQ(strings->translate(L"Not in the table"), L"!!!!!!!Not in the table");
}
