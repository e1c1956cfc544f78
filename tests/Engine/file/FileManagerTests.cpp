// The file manager: mounting packs, precedence, names, listing, moves and copies.

#include "PackFixture.h"

#include "FileHelpers.h"
#include "Platform.h"
#include "file/cCryptFile.h"
#include "file/cFileManager.h"
#include "iResourceManager.h"
#include "iXML.h"
#include "support/LogCapture.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Engine::cFileManager;
using Engine::cString;
using Names = std::vector<cString>;

namespace {

using packtest::kConstants;

// Runs the file manager over real folders: packs in the bundle folder, packs and loose files in
// the common folder, and one table of lower-case names built from them. Most tests lay out files
// first and then call mount(), since packs and loose files are listed when the manager is built; a
// file put on disk later is not in the table until a manager call registers it. Checks go through
// fm, std::filesystem and the captured log. The device and application directory are shared by the
// whole process, so tests that change them put them back.
class FileManagerTest : public packtest::PackFolderTest {
protected:
    // Writes the bytes as they are, without the marker, and returns the full path. The name is
    // joined to common() directly, so common() has to end with a slash.
    std::string looseFile(const std::string& name, const std::string& content) const
    {
        return writeWholeFile(common() + name, content);
    }

    // A new common-folder file through the file manager (scrambled).
    void write(const cString& name, const std::string& content)
    {
        Engine::FilePtr file(fm->create(name, true));
        ASSERT_TRUE(file);
        EXPECT_EQ(file->write(content.data(), content.size()), content.size());
    }
};

// Overwrites bytes at the match numbered occurrence, counting from 0, and keeps the length, so
// offsets stored in a pack stay right. With "PK\x01\x02", 1 and "XX", the second directory
// record's signature becomes "XX\x01\x02". Without that many matches the data comes back
// unchanged.
std::string replaceBytes(std::string data, const std::string& from, size_t occurrence, const std::string& to)
{
    size_t pos = 0;
    for (size_t i = 0; i <= occurrence; ++i) {
        pos = data.find(from, i == 0 ? 0 : pos + 1);
        if (pos == std::string::npos)
            return data;
    }
    data.replace(pos, to.size(), to);
    return data;
}

} // namespace

// ---- mounting and precedence ----------------------------------------------------

TEST_F(FileManagerTest, LooseFileBeatsCommonPackBeatsBundlePacksAndRemovalRevealsThePack)
{
    // Written in reverse name order: the order of the names decides, not of creation.
    bundlePack("b.pack", {{"data/ab.txt", "B"}, {"data/abc.txt", "B"}, {"data/all.txt", "B"}});
    // The sys/constants.xml in kConstants names the application directory. Without it the manager
    // would take the documents folder as the common folder, and the names below would not match.
    bundlePack("a.pack", {kConstants, {"data/only_a.txt", "A-only"}, {"data/ab.txt", "A"}, {"data/abc.txt", "A"},
                          {"data/all.txt", "A"}, {"data/folder/", ""}});
    commonPack("d.pack", {{"data/abc.txt", "D"}, {"data/all.txt", "D"}});
    commonPack("c.pack", {{"data/abc.txt", "C"}, {"data/all.txt", "C"}});
    looseFile("data/all.txt", "loose");
    looseFile("Data/Mixed.TXT", "mixed case on disk");
    mount();

    EXPECT_EQ(fm->getCommonPath(), common());
    EXPECT_EQ(fm->getRootPath(), "/");
    EXPECT_TRUE(log.contains("CommonDir: " + common())) << log.text();

    // ab is in both bundle packs, so the later name, b.pack, wins; abc is also in both common
    // packs, which beat the bundle, and d.pack wins over c.pack; all is also loose, which beats
    // every pack.
    const std::vector<std::pair<cString, std::string>> cases = {
        {"data/only_a.txt", "A-only"}, {"data/ab.txt", "B"}, {"data/abc.txt", "D"},
        {"data/all.txt", "loose"},     {"DATA/ALL.TXT", "loose"}, {"data/mixed.txt", "mixed case on disk"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(read(c.first), c.second) << c.first;

    EXPECT_FALSE(fm->exists("c.pack"));
    EXPECT_FALSE(fm->exists("data/folder/"));
    EXPECT_TRUE(fm->isCommon("data/all.txt"));
    EXPECT_FALSE(fm->isCommon("DATA/ALL.TXT"));   // looked up as given
    // It comes from a pack in the common folder; only loose files count as common.
    EXPECT_FALSE(fm->isCommon("data/abc.txt"));

    // remove() deletes the file on disk and brings back the best pack entry it was hiding, here
    // the one from d.pack.
    EXPECT_TRUE(fm->remove("data/all.txt"));
    EXPECT_EQ(read("data/all.txt"), "D");
    EXPECT_FALSE(fm->isCommon("data/all.txt"));
    EXPECT_FALSE(fm->remove("data/all.txt"));   // nothing left on disk
    EXPECT_EQ(read("data/all.txt"), "D");

    EXPECT_TRUE(fm->remove("data/mixed.txt"));   // deleted by its on-disk name
    EXPECT_FALSE(fs::exists(common() + "Data/Mixed.TXT"));
    EXPECT_FALSE(fm->exists("data/mixed.txt"));
}

TEST_F(FileManagerTest, ListedPacksAreMountedAndOthersIgnored)
{
    // The device is shared by the whole process. It is saved here and put back right after
    // mount(), before the checks.
    Platform::sDeviceInfo saved = Platform::getDevice();
    Platform::sDeviceInfo device;
    ASSERT_TRUE(Platform::findDevicePreset("iphone5", device));
    Platform::setDevice(device);
    Platform::detectDevice();

    bundlePack("listed.pack", {kConstants, {"in.txt", "listed"}});
    bundlePack("other.pack", {{"out.txt", "not listed"}});
    std::string body;
    // The same list stands under each key, so the test does not rest on which key the device
    // picks.
    for (const char* key : {"960", "1136", "1472", "1024", "2048", "default"})
        body += std::string("<key>") + key + "</key><array><string>listed.pack</string></array>";
    folders.writeBundlePlist("resource", body);
    mount();
    Platform::setDevice(saved);
    Platform::detectDevice();

    EXPECT_EQ(read("in.txt"), "listed");
    EXPECT_FALSE(fm->exists("out.txt"));
}

TEST_F(FileManagerTest, WithoutAListEveryBundlePackIsMounted)
{
    bundlePack("one.pack", {kConstants, {"one.txt", "1"}});
    bundlePack("two.PACK", {{"two.txt", "2"}});
    bundlePack("three.zip", {{"three.txt", "3"}});
    mount();
    EXPECT_EQ(read("one.txt"), "1");
    EXPECT_EQ(read("two.txt"), "2");
    EXPECT_FALSE(fm->exists("three.txt"));
    // The log gives the path relative to the root "/", so the first slash is cut off.
    const cString relative = folders.bundle().substr(1) + "/one.pack";
    EXPECT_TRUE(log.contains("Datapack '" + relative + "' has been added")) << log.text();
}

TEST_F(FileManagerTest, PackFilterChoosesThePacks)
{
    bundlePack("keep.pack", {kConstants, {"keep.txt", "k"}});
    bundlePack("drop.pack", {{"drop.txt", "d"}});
    // The third argument is asked about packs by name, and one it answers with false is left
    // unmounted. Here keep.pack gives true and drop.pack false.
    fm = std::make_unique<cFileManager>("", "pack", [](const cString& pack) {
        return pack.find("drop") == cString::npos;
    });
    EXPECT_TRUE(fm->exists("keep.txt"));
    EXPECT_FALSE(fm->exists("drop.txt"));
}

TEST_F(FileManagerTest, WithoutConstantsTheCommonFolderIsTheDocumentsFolder)
{
    bundlePack("a.pack", {{"x.txt", "x"}});
    mount();
    EXPECT_EQ(fm->getCommonPath(), folders.documents() + "/");
}

TEST_F(FileManagerTest, AnApplicationDirectoryNamedByTheProgramIsNotMovedByThePacks)
{
    // Has to be set before mount(), because the common folder is settled while the manager is
    // built. With a name set here the packs' constants no longer decide it.
    Platform::setApplicationDirectory("brickguard");
    // Without constants, and with constants that name another folder.
    bundlePack("a.pack", {{"x.txt", "x"}});
    mount();
    EXPECT_EQ(fm->getCommonPath(), common());

    // Takes the place of the first a.pack, so the second mount meets constants that disagree with
    // the program: they get a warning and no folder of their own.
    bundlePack("a.pack", {{"sys/constants.xml", "<constants><game app_directory=\"elsewhere\"/></constants>"}});
    mount();
    EXPECT_EQ(fm->getCommonPath(), common());
    EXPECT_TRUE(log.contains("(WW) FileManager: sys/constants.xml names the application directory 'elsewhere'"))
        << log.text();
    EXPECT_FALSE(fs::exists(folders.documents() + "/elsewhere"));
    Platform::setApplicationDirectory("");
}

TEST_F(FileManagerTest, AListedBundlePackThatCannotBeReadStopsConstructionBeforeTheCommonFolder)
{
    Platform::sDeviceInfo saved = Platform::getDevice();
    Platform::sDeviceInfo device;
    ASSERT_TRUE(Platform::findDevicePreset("iphone5", device));
    Platform::setDevice(device);
    Platform::detectDevice();
    std::string body;
    for (const char* key : {"1136", "default"})
        body += std::string("<key>") + key + "</key><array><string>data.pack</string></array>";
    folders.writeBundlePlist("resource", body);

    const std::string pack = folders.bundle() + "/data.pack";
    struct sCase {
        const char* what;
        std::function<void()> damage;
    };
    // Each step starts by removing whatever the last one left at the path, a file or a folder, so
    // the cases don't depend on their order.
    const std::vector<sCase> cases = {
        {"missing", [&] { fs::remove_all(pack); }},
        {"a folder in its place", [&] { fs::remove_all(pack); fs::create_directories(pack); }},
        {"truncated", [&] {
             fs::remove_all(pack);
             bundlePack("data.pack", {kConstants, {"x.txt", std::string(2000, 'x')}});
             // A zip keeps its directory at the end, so half a file has lost it.
             fs::resize_file(pack, fs::file_size(pack) / 2);
         }},
        {"not a zip file", [&] { fs::remove_all(pack); writeWholeFile(pack, "not a zip file"); }},
        {"a damaged directory", [&] {
             fs::remove_all(pack);
             bundlePack("data.pack", {kConstants, {"second.txt", "2"}});
             writeWholeFile(pack, replaceBytes(readWholeFile(pack), "PK\x01\x02", 1, "XX"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.damage();
        log.clear();
        // Ends any earlier manager first, so the null m_this checked below tells of the failed
        // constructor alone.
        fm.reset();
        try {
            cFileManager manager("", "pack");
            ADD_FAILURE() << "no exception";
        } catch (const cFileManager::cBundlePackError& error) {
            EXPECT_NE(std::string(error.what()).find(pack), std::string::npos) << error.what();
        }
        EXPECT_EQ(Engine::iFileManager::m_this, nullptr);
        EXPECT_FALSE(log.contains("CommonDir:")) << log.text();
        EXPECT_FALSE(log.contains("(EE)")) << "the caller reports it once:\n" << log.text();
        // The application directory lies under the documents folder, so finding that empty shows
        // that construction stopped before creating it.
        EXPECT_TRUE(fs::is_empty(folders.documents())) << "something was written to the documents folder";
    }
    Platform::setDevice(saved);
    Platform::detectDevice();

    // The whole pack mounts again.
    fs::remove_all(pack);
    bundlePack("data.pack", {kConstants, {"x.txt", "x"}});
    mount();
    EXPECT_EQ(read("x.txt"), "x");
}

TEST_F(FileManagerTest, EmptyApplicationDirectoryStopsConstruction)
{
    // The attribute is there but empty, which is an error; constants missing altogether would mean
    // the documents folder.
    bundlePack("a.pack", {{"sys/constants.xml", "<constants><game app_directory=\"\"/></constants>"}});
    try {
        cFileManager manager("", "pack");
        FAIL() << "no exception";
    } catch (const char* text) {
        // Thrown as a const char*, so a handler for std::string or std::exception would not catch
        // it.
        EXPECT_STREQ(text, "app_directory not defined.");
    }
    EXPECT_EQ(Engine::iFileManager::m_this, nullptr);
}

// ---- damaged and hostile packs ----------------------------------------------------

TEST_F(FileManagerTest, UnreadablePackIsLoggedAndSkipped)
{
    bundlePack("a.pack", {kConstants, {"good.txt", "good"}});
    folders.writeBundleFile("broken.pack", "this is not a zip file at all");
    // No list names these two packs, so each is logged and the rest still mounts; a listed bundle
    // pack in this state would stop construction.
    looseFile("junk.pack", std::string(100, '\xff'));
    mount();
    EXPECT_EQ(read("good.txt"), "good");
    EXPECT_TRUE(log.contains("File " + folders.bundle() + "/broken.pack cannot be opened.")) << log.text();
    EXPECT_TRUE(log.contains("File " + common() + "junk.pack cannot be opened.")) << log.text();
}

TEST_F(FileManagerTest, PackWithDamagedDirectoryIsSkippedWhole)
{
    bundlePack("a.pack", {kConstants});
    // first.txt comes before the damaged record, yet it must not be listed: a pack is taken whole
    // or not at all.
    const std::string path = commonPack("bad.pack", {{"first.txt", "1"}, {"second.txt", "2"}});
    // Break the signature of the second central directory record.
    writeWholeFile(path, replaceBytes(readWholeFile(path), "PK\x01\x02", 1, "XX"));
    commonPack("fine.pack", {{"fine.txt", "fine"}});
    mount();
    EXPECT_FALSE(fm->exists("first.txt"));
    EXPECT_FALSE(fm->exists("second.txt"));
    EXPECT_EQ(read("fine.txt"), "fine");
    EXPECT_TRUE(log.contains("Pack finder raise error during search.")) << log.text();
}

TEST_F(FileManagerTest, EntriesThatWouldLeaveTheFolderAreSkipped)
{
    bundlePack("a.pack", {kConstants});
    // The flag says whether the entry is listed. A ".." standing alone between slashes or
    // backslashes is refused even where the path would stay inside, as in sub\..\x.txt, while
    // "dots..name.txt" and "..hidden.txt" only contain two dots and pass.
    const std::vector<std::pair<std::string, bool>> names = {
        {"../escape.txt", false}, {"/absolute.txt", false}, {"a/../../b.txt", false}, {"..\\win.txt", false},
        {"sub\\..\\x.txt", false}, {"deep/..", false},       {std::string(300, 'n'), false},
        {"dots..name.txt", true}, {"..hidden.txt", true},   {"a/b/c.txt", true},
    };
    std::vector<packtest::Entry> entries;
    for (const auto& n : names)
        entries.push_back({n.first, "content"});
    commonPack("hostile.pack", entries);
    mount();
    for (const auto& n : names) {
        cString key = n.first;
        key.toLower();
        EXPECT_EQ(fm->exists(key), n.second) << n.first;
    }
    EXPECT_EQ(log.count("skipped, its name is not a safe relative name"), 7) << log.text();
}

TEST_F(FileManagerTest, OversizedEntryIsSkipped)
{
    bundlePack("a.pack", {kConstants});
    // The entry claims 300 MB while its data is 4 bytes, so it has to be refused by its stated
    // size.
    packtest::writeRawEntryPack(common() + "big.pack", "huge.bin", 0, "tiny", 300ul * 1024 * 1024, 0);
    mount();
    EXPECT_FALSE(fm->exists("huge.bin"));
    EXPECT_TRUE(log.contains("entry 'huge.bin' skipped, it is too large")) << log.text();
}

// ---- names ----------------------------------------------------------------------------

TEST_F(FileManagerTest, CreateNormalisesTheNameOpenOnlyLowerCases)
{
    bundlePack("a.pack", {kConstants});
    mount();
    {
        // create() turns backslashes into slashes and lowers the case, so this file is
        // sys/constants.xml, the name that the pack's entry already holds.
        Engine::FilePtr file(fm->create("Sys\\Constants.XML", true));
        ASSERT_TRUE(file);
        file->write("mine", 4);
    }
    EXPECT_TRUE(fs::exists(common() + "sys/constants.xml"));
    EXPECT_TRUE(fm->exists("sys/constants.xml"));
    EXPECT_TRUE(fm->isCommon("sys/constants.xml"));
    EXPECT_EQ(read("Sys/Constants.XML"), "mine");   // the loose file now beats the pack

    log.clear();
    // open() only lowers the case. The backslash stays, no table name has one, and the result is
    // null with a log line instead of an exception.
    EXPECT_EQ(fm->open("Sys\\Constants.XML"), nullptr);
    EXPECT_TRUE(log.contains("File 'sys\\constants.xml' not found.")) << log.text();
    EXPECT_FALSE(fm->exists("Sys\\Constants.XML"));
}

TEST(FileExtension, LastDotOfTheWholeNameLowerCased)
{
    // The last dot is looked for in the whole string, folders included, so "a.b/c" gives "b/c".
    const std::vector<std::pair<cString, cString>> cases = {
        {"a.b/c", "b/c"}, {"readme", ""}, {"X.PNG", "png"}, {"archive.tar.GZ", "gz"},
        {"trailing.", ""}, {".hidden", "hidden"}, {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Engine::getFileExtension(c.first), c.second) << c.first;

    // Each result is its own value: a later call does not change an earlier one.
    const cString& first = Engine::getFileExtension("image.png");
    // Both results are bound by reference, with no copy: if the function handed out one shared
    // buffer, first would now read "ogg".
    const cString& second = Engine::getFileExtension("sound.ogg");
    EXPECT_EQ(first, "png");
    EXPECT_EQ(second, "ogg");
}

// ---- lookups and listings -----------------------------------------------------------

TEST_F(FileManagerTest, FindFilesByPrefix)
{
    bundlePack("a.pack", {kConstants, {"levels/one.xml", "1"}, {"levels/two.xml", "2"}, {"levelsx.xml", "x"}});
    looseFile("levels/three.xml", "3");
    looseFile("other/four.xml", "4");
    mount();

    Names all;
    // true searches by prefix. The slash is part of it, so levelsx.xml is left out, and pack
    // entries and loose files come back together in name order.
    fm->findFiles("Levels/", all, true);
    EXPECT_EQ(all, (Names {"levels/one.xml", "levels/three.xml", "levels/two.xml"}));

    Names exact;
    fm->findFiles("LEVELS/one.xml", exact, false);
    EXPECT_EQ(exact, Names {"levels/one.xml"});

    Names none;
    fm->findFiles("levels/", none, false);
    EXPECT_TRUE(none.empty());
}

TEST_F(FileManagerTest, GetFilesListsOneCommonFolderWithoutPacks)
{
    bundlePack("a.pack", {kConstants});
    looseFile("profiles/00000001.xml", "p");
    looseFile("profiles/00000001.xml.backup", "b");
    looseFile("profiles/extra.pack", "not a pack name in the list");
    looseFile("profiles/sub/deep.txt", "nested");
    mount();

    Names withSlash;
    // The given text is cut off the front of each name as it stands: "profiles/" gives
    // "00000001.xml", "profiles" gives "/00000001.xml". Packs and files in subfolders are left
    // out.
    fm->getFiles("profiles/", withSlash);
    EXPECT_EQ(withSlash, (Names {"00000001.xml", "00000001.xml.backup"}));

    Names withoutSlash;
    fm->getFiles("profiles", withoutSlash);
    EXPECT_EQ(withoutSlash, (Names {"/00000001.xml", "/00000001.xml.backup"}));
}

TEST_F(FileManagerTest, GetFileListWalksFoldersSkipsLinksAndRefusesLongPaths)
{
    bundlePack("a.pack", {kConstants});
    mount();
    const std::string base = folders.root() + "/tree";
    writeWholeFile(base + "/top.txt", "t");
    writeWholeFile(base + "/sub/inner.txt", "i");
    ASSERT_EQ(symlink((base + "/top.txt").c_str(), (base + "/link.txt").c_str()), 0);
    // A branch whose file path passes the limit.
    std::string deep = base + "/deep";
    // Each pass adds 201 characters, and 200 stays below the 255 bytes a single name may have on
    // common Linux file systems. The loop ends at 1100 or more, past the limit of 1023.
    while (deep.size() < 1100)
        deep += "/" + std::string(200, 'd');
    writeWholeFile(deep + "/far.txt", "f");

    Names flat;
    fm->getFileList(base + "/", flat, false);
    EXPECT_EQ(flat, Names {base + "/top.txt"});

    log.clear();
    Names recursive;
    fm->getFileList(base, recursive, true);
    // The branch that is too long costs only itself: it is logged and the others are still listed.
    EXPECT_EQ(recursive, (Names {base + "/sub/inner.txt", base + "/top.txt"}));
    EXPECT_TRUE(log.contains("exceeds the limit of 1023")) << log.text();

    log.clear();
    Names refused;
    fm->getFileList(deep, refused, true);
    EXPECT_TRUE(refused.empty());
    EXPECT_TRUE(log.contains("exceeds the limit of 1023")) << log.text();
}

// ---- errors ---------------------------------------------------------------------------

TEST_F(FileManagerTest, ErrorTexts)
{
    bundlePack("a.pack", {kConstants});
    const std::string pack = commonPack("c.pack", {{"data/first.txt", "1"}, {"data/second.txt", "2"}});
    // An entry of a compression method the reader does not know (LZMA, 14).
    std::string odd = common() + "odd.pack";
    packtest::writeRawEntryPack(odd, "odd.bin", 0, "data", 4, 0);
    std::string bytes = readWholeFile(odd);
    const size_t local = bytes.find("PK\x03\x04");
    const size_t central = bytes.find("PK\x01\x02");
    ASSERT_EQ(local, 0u);
    ASSERT_NE(central, std::string::npos);
    // In the zip format the compression method sits 8 bytes into the local header and 10 into the
    // directory record. Both copies change, so the reader meets an unknown method and not a
    // disagreement between them. 14 fits in the low byte of the two.
    bytes[local + 8] = 14;
    bytes[central + 10] = 14;
    writeWholeFile(odd, bytes);
    mount();

    log.clear();
    // A name outside the table gives null; a name in the table whose pack fails, as below, throws.
    EXPECT_EQ(fm->open("missing.txt"), nullptr);
    EXPECT_TRUE(log.contains("File 'missing.txt' not found.")) << log.text();

    try {
        // false means that missing folders are not made, so "never" stays absent and opening
        // fails. The failed call must not leave a name in the table.
        fm->create("never/made.txt", false);
        FAIL() << "no exception";
    } catch (const std::string& text) {
        EXPECT_EQ(text, "Can't open file \"" + common() + "never/made.txt\".");
    }
    EXPECT_FALSE(fm->exists("never/made.txt"));

    try {
        // The entry was listed at mount all the same; its method is first a problem when it is
        // opened, and then the thrown text is also kept for getLastError().
        Engine::FilePtr file(fm->open("odd.bin"));
        FAIL() << "no exception";
    } catch (const Engine::cString& text) {
        EXPECT_EQ(text, "Cant't open file 'odd.bin' in the '" + odd + "' pack.");
        EXPECT_EQ(Engine::getLastError(), text);
    }

    // The pack is replaced after mounting: the recorded position no longer fits.
    packtest::writePack(pack, {{"other/name.txt", "x"}});
    try {
        // The pack file is read again at open, by the position noted at mount. The new pack has no
        // such entry, so open() throws and no other entry's data comes back.
        Engine::FilePtr file(fm->open("data/first.txt"));
        FAIL() << "no exception";
    } catch (const Engine::cString& text) {
        EXPECT_EQ(text, "Cant't find file 'data/first.txt' in the '" + pack + "' pack.");
        EXPECT_EQ(Engine::getLastError(), text);
    }

    fs::remove(pack);
    try {
        Engine::FilePtr file(fm->open("data/second.txt"));
        FAIL() << "no exception";
    } catch (const Engine::cString& text) {
        EXPECT_EQ(text, "Cant't open pack file '" + pack + "'");
        EXPECT_EQ(Engine::getLastError(), text);
    }
}

// ---- writing, moving, copying -----------------------------------------------------------

namespace {

// Records the names the file manager asks to forget.
class ForgetRecorder : public Engine::iResourceManager {
public:
    void forget(Engine::iResource*) override {}
    // The object is never handed to fm: being alive is enough for the manager's calls to arrive
    // here.
    void forget(const cString& name) override { names.push_back(name); }
    Engine::iXML* getXML(const cString&) override { return nullptr; }
    Names names;
};

// Names in a folder that look like left-over temporary files.
Names temporaries(const std::string& folder)
{
    Names found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        const bool fixed = name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0;
        if (fixed || name.find(".tmp-") != std::string::npos)
            found.push_back(name);
    }
    return found;
}

} // namespace

TEST_F(FileManagerTest, CreatedAndClosedFileStaysEmptyAndPlain)
{
    bundlePack("a.pack", {kConstants});
    mount();
    // Closes at once with no write, so not even the marker is stored and the file reads back as
    // plain.
    delete fm->create("save/empty.dat", true);
    EXPECT_EQ(fs::file_size(common() + "save/empty.dat"), 0u);
    Engine::FilePtr file(fm->open("save/empty.dat"));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->getSize(), 0u);
    EXPECT_FALSE(file->isEncrypted());
}

TEST_F(FileManagerTest, RealFilesArePlainAndStayOutOfTheTable)
{
    bundlePack("a.pack", {kConstants});
    mount();
    {
        // Works on a full path and goes past the table and the container: the name is lowered and
        // its backslash turned, the missing folder is made, and the bytes land unscrambled.
        Engine::FilePtr file(fm->openRealFile(common() + "Real\\Plain.BIN", true));
        ASSERT_TRUE(file);
        EXPECT_FALSE(file->isEncrypted());
        EXPECT_EQ(file->write("xyz", 3), 3u);
    }
    EXPECT_EQ(readWholeFile(common() + "real/plain.bin"), "xyz");
    EXPECT_FALSE(fm->exists("real/plain.bin"));
    EXPECT_TRUE(fm->existsOnDisk(common() + "real/plain.bin"));
    EXPECT_FALSE(fm->existsOnDisk(common() + "real/other.bin"));
    EXPECT_THROW(fm->openRealFile(common() + "real/other.bin", false), std::string);
}

TEST_F(FileManagerTest, MoveRenamesOverTheDestinationAndForgetsTheResource)
{
    bundlePack("a.pack", {kConstants, {"moved/file.txt", "packed"}});
    mount();
    ForgetRecorder resources;

    const std::string source = writeWholeFile(folders.root() + "/incoming/new.txt", "fresh");
    // Put there after mount(), so the table still points to the pack entry; the move has to
    // replace the file and switch the name to it.
    looseFile("moved/file.txt", "old");
    fm->move(source, "Moved\\File.TXT");
    EXPECT_FALSE(fs::exists(source));
    EXPECT_EQ(readWholeFile(common() + "moved/file.txt"), "fresh");
    EXPECT_EQ(read("moved/file.txt"), "fresh");
    EXPECT_TRUE(fm->isCommon("moved/file.txt"));
    // Forgotten under the table's name, not as the caller spelled it.
    EXPECT_EQ(resources.names, Names {"moved/file.txt"});

    // A full path under the common folder names the same place.
    const std::string second = writeWholeFile(folders.root() + "/incoming/second.txt", "second");
    fm->move(second, common() + "moved/file.txt");
    EXPECT_EQ(read("moved/file.txt"), "second");

    // A failed move leaves the destination in place.
    EXPECT_THROW(fm->move(folders.root() + "/incoming/missing.txt", "moved/file.txt"), std::string);
    EXPECT_EQ(read("moved/file.txt"), "second");
    EXPECT_TRUE(temporaries(common() + "moved").empty());
}

TEST_F(FileManagerTest, MoveWithinTheCommonFolderLeavesNoStaleSourceEntry)
{
    bundlePack("a.pack", {kConstants, {"cfg/packed.tmp", "from pack"}});
    mount();
    ForgetRecorder resources;

    // The stores' pattern: write "<name>.tmp", then move it onto the name.
    write("cfg/settings.xml.tmp", "new");
    // The source is a full path, so the manager has to find which table name it belongs to and
    // drop it, or the table would offer a file that is gone.
    fm->move(common() + "cfg/settings.xml.tmp", "cfg/settings.xml");
    EXPECT_EQ(read("cfg/settings.xml"), "new");
    EXPECT_FALSE(fm->exists("cfg/settings.xml.tmp"));
    EXPECT_FALSE(fm->isCommon("cfg/settings.xml.tmp"));

    // A moved-away loose file that shadowed a pack entry reveals it again.
    write("cfg/packed.tmp", "loose");
    ASSERT_EQ(read("cfg/packed.tmp"), "loose");
    fm->move(common() + "cfg/packed.tmp", "cfg/other.txt");
    EXPECT_EQ(read("cfg/packed.tmp"), "from pack");
    EXPECT_EQ(read("cfg/other.txt"), "loose");
}

TEST_F(FileManagerTest, MoveAcrossFileSystemsCopiesBesideTheDestination)
{
    bundlePack("a.pack", {kConstants});
    mount();
    char pattern[] = "/dev/shm/brickguard-move-XXXXXX";
    if (!mkdtemp(pattern))
        GTEST_SKIP() << "no /dev/shm";
    const std::string other = pattern;
    struct stat a {}, b {};
    stat(other.c_str(), &a);
    stat(folders.root().c_str(), &b);
    // rename() works only within one file system; with equal device numbers the copying path would
    // never run. The folder is removed first because GTEST_SKIP() leaves the test.
    if (a.st_dev == b.st_dev) {
        fs::remove_all(other);
        GTEST_SKIP() << "/dev/shm is on the same file system";
    }

    // A pattern of 23 letters doesn't line up with blocks of a power of two, so swapped blocks
    // would show.
    std::string content;
    for (int i = 0; i < 300000; ++i)
        content += static_cast<char>('a' + i % 23);
    const std::string source = writeWholeFile(other + "/big.bin", content);
    looseFile("dest/big.bin", "old");
    fm->move(source, "dest/big.bin");
    EXPECT_TRUE(fs::exists(source));   // a copy leaves the source
    EXPECT_EQ(readWholeFile(common() + "dest/big.bin"), content);
    EXPECT_TRUE(temporaries(common() + "dest").empty());

    // The copy cannot be renamed onto a folder: the move fails with its text.
    fs::create_directories(common() + "dest/folder/inside");
    try {
        // The destination is a folder that isn't empty. The copy beside it succeeds and the last
        // rename fails, so the temporary has to be removed.
        fm->move(source, "dest/folder");
        FAIL() << "no exception";
    } catch (const std::string& text) {
        EXPECT_EQ(text, "File \"" + source + "\" can't be moved into \"dest/folder\".\n" +
                            Platform::getSystemErrorCaption());
    }
    EXPECT_TRUE(fs::is_directory(common() + "dest/folder/inside"));
    EXPECT_TRUE(temporaries(common() + "dest").empty());
    fs::remove_all(other);
}

TEST_F(FileManagerTest, CopyToCommonKeepsTheContentAndScramblesTheCopy)
{
    std::string big;
    for (int i = 0; i < 300000; ++i)
        big += static_cast<char>(i * 7);
    bundlePack("a.pack", {kConstants, {"data/info.txt", "packed text"}, {"data/big.bin", big}});
    looseFile("plain.txt", "plain loose text");
    mount();

    const std::vector<std::pair<cString, std::string>> cases = {
        {"data/info.txt", "packed text"}, {"data/big.bin", big}, {"plain.txt", "plain loose text"},
    };
    for (const auto& c : cases) {
        const cString copy = "copies/" + c.first + ".backup";
        fm->copyToCommon(c.first, copy);
        const std::string stored = readWholeFile(common() + copy);
        EXPECT_EQ(stored.size(), c.second.size() + 4) << c.first;
        EXPECT_EQ(stored.substr(0, 4), "SECF") << c.first;
        EXPECT_NE(stored.substr(4), c.second) << c.first;
        EXPECT_EQ(read(copy), c.second) << c.first;
        EXPECT_TRUE(fm->isCommon(copy)) << c.first;
    }
    // A copy of a scrambled file reads the same again.
    fm->copyToCommon("copies/plain.txt.backup", "copies/again.txt");
    // The source is read through the container and scrambled once for the copy; copying raw bytes
    // into a container would put a second marker inside.
    EXPECT_EQ(read("copies/again.txt"), "plain loose text");
    EXPECT_TRUE(temporaries(common() + "copies").empty());

    fm->copyToCommon("missing.txt", "copies/missing.txt");
    EXPECT_FALSE(fm->exists("copies/missing.txt"));
    EXPECT_FALSE(fs::exists(common() + "copies/missing.txt"));
}

TEST_F(FileManagerTest, CopyToCommonOfAnUnreadableSourceKeepsTheDestination)
{
    bundlePack("a.pack", {kConstants});
    // A deflated entry whose data cannot be inflated.
    packtest::writeRawEntryPack(common() + "broken.pack", "profile.xml", Z_DEFLATED, std::string(64, '\xff'), 100, 0);
    looseFile("profile.xml.backup", "good backup");
    mount();

    fm->copyToCommon("profile.xml", "profile.xml.backup");
    // The failed inflate must not touch the backup: the destination changes only once a copy is
    // complete. The call reports by log, not by exception.
    EXPECT_EQ(readWholeFile(common() + "profile.xml.backup"), "good backup");
    EXPECT_TRUE(log.contains("can't be written")) << log.text();
    EXPECT_TRUE(temporaries(common()).empty());
}

TEST_F(FileManagerTest, StaleRandomTemporariesAreRemovedWhenTheFolderIsListed)
{
    bundlePack("a.pack", {kConstants});
    // What copies killed half-way left behind in earlier versions.
    const std::vector<std::string> stale = {"profiles.xml.backup.tmp-a1B2c3", "00000001.xml.backup.tmp-ZZZZZZ",
                                            "deep/down/file.txt.tmp-000000"};
    // Names that only look alike are somebody's files and stay.
    const std::vector<std::string> kept = {"notes.tmp-abc", "a.tmp-abcdefg", "b.tmp-ab_cde", "c.tmp-", "plain.txt"};
    for (const auto& name : stale)
        looseFile(name, "partial");
    for (const auto& name : kept)
        looseFile(name, "mine");
    mount();

    for (const auto& name : stale) {
        EXPECT_FALSE(fs::exists(common() + name)) << name;
        EXPECT_FALSE(fm->exists(name)) << name;
    }
    // The removed form is ".tmp-" with exactly six letters or digits after it. These have 3, 7, an
    // underscore, none at all, or no such part.
    for (const auto& name : kept) {
        EXPECT_TRUE(fs::exists(common() + name)) << name;
        EXPECT_TRUE(fm->exists(name)) << name;
    }
}

TEST_F(FileManagerTest, FixedNameTemporariesOfStoppedWritesAreRemovedWhenTheFolderIsListed)
{
    bundlePack("a.pack", {kConstants});
    // A resume file, a profile and a copy stopped before their renames.
    const std::vector<std::string> stale = {"00000001.save.tmp", "profiles/00000001.xml.tmp", "profiles.xml.tmp",
                                            "deep/down/file.txt.backup.tmp"};
    // Only names ending in exactly ".tmp" are removed: "tmp" has no dot, and ".tmpl" and ".tmpx"
    // go on after it.
    const std::vector<std::string> kept = {"tmp", "profiles/notes.tmpl", "a.tmpx", "00000001.save"};
    for (const auto& name : stale)
        looseFile(name, "partial");
    for (const auto& name : kept)
        looseFile(name, "mine");
    mount();

    for (const auto& name : stale) {
        EXPECT_FALSE(fs::exists(common() + name)) << name;
        EXPECT_FALSE(fm->exists(name)) << name;
    }
    for (const auto& name : kept) {
        EXPECT_TRUE(fs::exists(common() + name)) << name;
        EXPECT_TRUE(fm->exists(name)) << name;
    }
    EXPECT_TRUE(log.contains("Removed the stale temporary file")) << log.text();
}

TEST_F(FileManagerTest, CopyToCommonKilledHalfWayLeavesAtMostOneTemporary)
{
    std::string big;
    for (int i = 0; i < 4000000; ++i)
        big += static_cast<char>(i * 13 + i / 7);
    bundlePack("a.pack", {kConstants, {"profile.xml", big}});
    mount();

    // A child process copies without end; it is killed at varying moments,
    // as a player's phone kills the game during a save.
    int killedMidCopy = 0;
    // The wait before each kill grows from 2,000 to 36,500 microseconds in steps of 1,500, so the
    // kills fall at different points of the copy.
    for (int kill = 0; kill < 24; ++kill) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child has its own copy of the manager and never leaves this loop, so it can't
            // run on into the checks or the other tests.
            for (;;)
                fm->copyToCommon("profile.xml", "profile.xml.backup");
        }
        ::usleep(static_cast<useconds_t>(2000 + 1500 * kill));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        const size_t left = temporaries(common()).size();
        // Copies to one destination use the same temporary name, so a new one overwrites the last
        // leftover and they don't pile up.
        EXPECT_LE(left, 1u) << "after kill " << kill;
        killedMidCopy += left == 1;
    }
    EXPECT_GT(killedMidCopy, 0) << "no kill landed in the middle of a copy";

    // The destination, once there, is always a whole copy; the next copy
    // takes the leftover temporary's place.
    mount();
    // What the child registered died with it, so the new mount() has to find the file on disk. It
    // may be absent if no child finished a copy.
    if (fm->exists("profile.xml.backup")) {
        EXPECT_EQ(read("profile.xml.backup").size(), big.size());
    }
    fm->copyToCommon("profile.xml", "profile.xml.backup");
    EXPECT_EQ(read("profile.xml.backup"), big);
    EXPECT_TRUE(temporaries(common()).empty()) << temporaries(common()).size();
    EXPECT_FALSE(fm->exists("profile.xml.backup.tmp"));
}

TEST_F(FileManagerTest, ReplaceCommonFileScramblesRegistersAndReportsTheErrno)
{
    bundlePack("a.pack", {kConstants, {"cfg/settings.xml", "from pack"}});
    looseFile("cfg/settings.xml.tmp", "left by a killed writer");
    mount();
    ASSERT_FALSE(fm->exists("cfg/settings.xml.tmp")) << "removed when the folder is listed";
    // mount() removed the first leftover; this one appears later, so replaceCommonFile() itself
    // has to write over it.
    looseFile("cfg/settings.xml.tmp", "left by a writer killed since");
    ForgetRecorder resources;

    const std::string text = "new settings";
    EXPECT_EQ(fm->replaceCommonFile("Cfg\\Settings.XML", text.data(), text.size()), 0);
    EXPECT_EQ(read("cfg/settings.xml"), text);
    EXPECT_TRUE(fm->isCommon("cfg/settings.xml"));
    // The bytes on disk have to be the same as a container's single write, so open() can read
    // them.
    EXPECT_EQ(readWholeFile(common() + "cfg/settings.xml"), Engine::cCryptFile::scrambled(text.data(), text.size()));
    EXPECT_TRUE(temporaries(common() + "cfg").empty());
    EXPECT_FALSE(fm->exists("cfg/settings.xml.tmp"));
    EXPECT_EQ(resources.names, Names {"cfg/settings.xml"});

    // Something in the way: the errno comes back and the file stays.
    fs::create_directories(common() + "cfg/settings.xml.tmp/x");
    // The folder stands at the temporary's name, so the write fails before the destination is
    // touched.
    EXPECT_EQ(fm->replaceCommonFile("cfg/settings.xml", "other", 5), EISDIR);
    EXPECT_EQ(read("cfg/settings.xml"), text);
    writeWholeFile(common() + "blocked", "a file, not a folder");
    EXPECT_EQ(fm->replaceCommonFile("blocked/settings.xml", "other", 5), ENOTDIR);
    EXPECT_FALSE(fm->exists("blocked/settings.xml"));
}

// ---- the bundle the build produced -------------------------------------------------------

TEST_F(FileManagerTest, BuiltBundleMountsItsDataPack)
{
    Platform::sDeviceInfo saved = Platform::getDevice();
    Platform::sDeviceInfo device;
    ASSERT_TRUE(Platform::findDevicePreset("iphone5", device));
    Platform::setDevice(device);
    Platform::detectDevice();
    // Points the manager at the bundle from the build instead of the temporary one, so this has to
    // come before mount().
    Platform::setResourcePath(BRICKGUARD_BUNDLE_DIR);   // put back by the temporary folders
    mount();
    Platform::setDevice(saved);
    Platform::detectDevice();

    EXPECT_TRUE(fm->exists("sys/constants.xml"));
    EXPECT_FALSE(fm->isCommon("sys/constants.xml"));
    EXPECT_EQ(fm->getCommonPath(), common());
    EXPECT_TRUE(log.contains("Datapack data.pack has been added")) << log.text();
}
