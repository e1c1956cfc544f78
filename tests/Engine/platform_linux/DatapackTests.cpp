/*
 * Checks how readDatapackList() turns the bundle's "resource" property list into full paths of
 * pack files. The device preset decides which key is read, and the packs under it are taken in
 * order until one is missing; then the "default" list takes over for the rest. The tests put small
 * files and a list into the temporary bundle, choose a preset, and compare the resulting paths, in
 * some cases with the log or the reported missing packs.
 */
#include "PlatformFixture.h"

#include <vector>

namespace {

using Packs = std::vector<Engine::cString>;

class DatapackTest : public PlatformFixture {
protected:
    // The two bytes are no real archive. For these tests it is enough that a regular file of that
    // name exists; the full path is returned.
    std::string pack(const std::string& name) { return m_folders->writeBundleFile(name, "PK"); }

    // The names go into the XML unescaped, so they must not hold characters such as & or <.
    static std::string array(const std::vector<std::string>& names)
    {
        std::string text = "<array>";
        for (const auto& n : names)
            text += "<string>" + n + "</string>";
        return text + "</array>";
    }
    // Gives one key with its array. Several results can be joined with + to form the body of one
    // dictionary.
    static std::string entry(const std::string& key, const std::vector<std::string>& names)
    {
        return "<key>" + key + "</key>" + array(names);
    }
};

TEST_F(DatapackTest, EveryPresetReadsItsOwnKey)
{
    // The number is the key expected for the preset. For iphone6plus it is 1472, not the mode
    // height of 2208.
    const std::vector<std::pair<const char*, int>> cases = {
        {"iphone4", 960}, {"iphone5", 1136}, {"iphone6plus", 1472}, {"ipad", 1024}, {"ipad-retina", 2048},
    };
    std::string body;
    // All keys go into one list and every pack exists, the default one too. A preset that reads a
    // wrong key therefore gets another pack's name instead of an empty result.
    for (const auto& c : cases) {
        const std::string key = std::to_string(c.second);
        body += entry(key, {"p" + key + ".zip"});
        pack("p" + key + ".zip");
    }
    body += entry("default", {"default.zip"});
    pack("default.zip");
    m_folders->writeBundlePlist("resource", body);

    for (const auto& c : cases) {
        usePreset(c.first);
        // Drops the lines of the previous preset and of the device detection, so the message
        // checked below comes from this read.
        m_log->clear();
        Packs packs;
        readDatapackList(packs);
        const std::string name = "p" + std::to_string(c.second) + ".zip";
        EXPECT_EQ(packs, Packs{m_folders->bundle() + "/" + name}) << c.first;
        EXPECT_TRUE(m_log->contains("Datapack " + name + " has been added")) << c.first << "\n" << m_log->text();
    }
}

TEST_F(DatapackTest, MissingSecondPackSwitchesToTheWholeDefaultList)
{
    usePreset("iphone5");
    for (const char* name : {"a.zip", "c.zip", "d1.zip", "d2.zip"})
        pack(name);
    m_folders->writeBundlePlist("resource", entry("1136", {"a.zip", "missing.zip", "c.zip"}) +
                                                entry("default", {"d1.zip", "gone.zip", "d2.zip"}));
    Packs packs;
    readDatapackList(packs);
    const std::string b = m_folders->bundle() + "/";
    // a.zip is added, then missing.zip ends the device's own list, so c.zip is not reached
    // although it exists. In the default list a missing pack is only skipped: gone.zip is logged
    // and d2.zip still follows.
    EXPECT_EQ(packs, (Packs{b + "a.zip", b + "d1.zip", b + "d2.zip"}));
    EXPECT_TRUE(m_log->contains("Can't find datapack missing.zip in bundle")) << m_log->text();
    EXPECT_TRUE(m_log->contains("Can't find datapack gone.zip in bundle")) << m_log->text();
    EXPECT_FALSE(m_log->contains("c.zip")) << m_log->text();
}

TEST_F(DatapackTest, MissingPackWithoutDefaultKeepsWhatWasAdded)
{
    usePreset("iphone5");
    pack("a.zip");
    pack("c.zip");
    // A folder of the pack's name is not a pack.
    m_folders->writeBundleFile("folder.zip/inner", "x");
    m_folders->writeBundlePlist("resource", entry("1136", {"a.zip", "folder.zip", "c.zip"}));
    Packs packs;
    readDatapackList(packs);
    // folder.zip ends the list as a missing file would, and with no default list to go on with,
    // c.zip is left out. a.zip, added before that, stays.
    EXPECT_EQ(packs, Packs{m_folders->bundle() + "/a.zip"});
    EXPECT_TRUE(m_log->contains("[FileManager] Error, can't find datapack for key: default")) << m_log->text();
}

TEST_F(DatapackTest, ListedPacksThatNothingReplacedAreReportedMissing)
{
    usePreset("iphone5");
    for (const char* name : {"a.zip", "d1.zip"})
        pack(name);
    const std::string b = m_folders->bundle() + "/";
    struct sCase {
        std::string body;
        Packs packs;
        Packs missing;
    };
    // A missing pack counts as replaced once a default list exists, whatever that list contains.
    // In the first case missing.zip is therefore not reported but gone.zip is; in the third
    // nothing replaces missing.zip, so it is reported itself.
    const std::vector<sCase> cases = {
        // The default list replaces the missing pack; its own missing pack stays missing.
        {entry("1136", {"a.zip", "missing.zip"}) + entry("default", {"d1.zip", "gone.zip"}),
         {b + "a.zip", b + "d1.zip"}, {b + "gone.zip"}},
        {entry("1136", {"missing.zip"}) + entry("default", {"d1.zip"}), {b + "d1.zip"}, {}},
        // No default list: the missing pack itself.
        {entry("1136", {"a.zip", "missing.zip"}), {b + "a.zip"}, {b + "missing.zip"}},
        {entry("1136", {"a.zip"}), {b + "a.zip"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        m_folders->writeBundlePlist("resource", c.body);
        Packs packs, missing;
        readDatapackList(packs, missing);
        EXPECT_EQ(packs, c.packs);
        EXPECT_EQ(missing, c.missing);
    }
}

TEST_F(DatapackTest, MissingKeyOrMissingListLeavesTheListUntouched)
{
    usePreset("iphone5");
    pack("a.zip");
    // Choosing the preset logs the memory lines, which would break the check for an empty log
    // below.
    m_log->clear();
    Packs packs{"kept"};

    readDatapackList(packs);  // no "resource" list in the bundle
    EXPECT_EQ(packs, Packs{"kept"});
    EXPECT_TRUE(m_log->lines().empty()) << m_log->text();

    // The default list is a substitute for a missing pack, not for a missing key: without "1136"
    // nothing is read from "default", although a.zip exists, and one error is logged. Without any
    // list, as above, the read stays silent.
    m_folders->writeBundlePlist("resource", entry("960", {"a.zip"}) + entry("default", {"a.zip"}));
    readDatapackList(packs);
    EXPECT_EQ(packs, Packs{"kept"});
    EXPECT_EQ(m_log->lines(), std::vector<std::string>{"[FileManager] Error, can't find datapack for key: 1136"});
}

TEST_F(DatapackTest, BinaryResourceList)
{
    usePreset("ipad-retina");
    pack("hd.zip");
    pack("hd2.zip");
    // The array takes ownership of its strings and the dictionary of the array. writeBinaryPlist()
    // then frees the whole tree, so nothing is freed here.
    plist_t root = plist_new_dict();
    plist_t list = plist_new_array();
    plist_array_append_item(list, plist_new_string("hd.zip"));
    plist_array_append_item(list, plist_new_string("hd2.zip"));
    plist_dict_set_item(root, "2048", list);
    writeBinaryPlist("resource", root);

    Packs packs;
    readDatapackList(packs);
    const std::string b = m_folders->bundle() + "/";
    EXPECT_EQ(packs, (Packs{b + "hd.zip", b + "hd2.zip"}));
}

} // namespace
