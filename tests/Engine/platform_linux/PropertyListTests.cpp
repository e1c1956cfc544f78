/*
 * Drives the property list reader of the Linux platform layer with lists that are written, damaged
 * and rewritten inside the fixture's bundle folder. XML and binary files go in through the folder
 * helpers and come back as a tree of values, reached either by path or by bundle name. The by-name
 * route keeps what it has parsed until it is told to reload, which decides the order of writes,
 * reloads and reads here. Lookups that fail give None and caller-supplied fallbacks, and the
 * fixture's log tells a silent miss from a refusal.
 */
#include "PlatformFixture.h"

#include <cstring>

namespace {

using Platform::cPlistValue;

class PropertyListTest : public PlatformFixture {};

TEST_F(PropertyListTest, XmlListOfEveryKind)
{
    // One key for each kind of value. Inner sits inside Nested, so the top level holds eight
    // entries, which is the count checked below.
    m_folders->writeBundlePlist("config",
                                "<key>Name</key><string>caf\xC3\xA9</string>"
                                "<key>Count</key><integer>-42</integer>"
                                "<key>Ratio</key><real>0.25</real>"
                                "<key>On</key><true/>"
                                "<key>Off</key><false/>"
                                "<key>Blob</key><data>AAEC/w==</data>"
                                "<key>List</key><array><string>x</string><integer>7</integer></array>"
                                "<key>Nested</key><dict><key>Inner</key><string>yes</string></dict>");
    const cPlistValue& config = Platform::getBundlePropertyList("config");
    ASSERT_EQ(config.type(), cPlistValue::Dict);
    EXPECT_EQ(config.entries().size(), 8u);
    EXPECT_EQ(config["Name"].asString(), "caf\xC3\xA9");
    EXPECT_EQ(config["Count"].type(), cPlistValue::Integer);
    EXPECT_EQ(config["Count"].asInt(), -42);
    // A number can also be read as text: the stored integer -42 gives "-42", and the real 0.25
    // below gives "0.25" without trailing zeros.
    EXPECT_EQ(config["Count"].asString(), "-42");
    EXPECT_DOUBLE_EQ(config["Ratio"].asReal(), 0.25);
    EXPECT_EQ(config["Ratio"].asString(), "0.25");
    EXPECT_TRUE(config["On"].asBool());
    // The fallback is true on purpose: a false answer can then come from the stored value alone,
    // not from a missing key.
    EXPECT_FALSE(config["Off"].asBool(true));
    EXPECT_EQ(config["Blob"].asData(), (std::vector<uint8_t>{0, 1, 2, 255}));
    ASSERT_EQ(config["List"].items().size(), 2u);
    EXPECT_EQ(config["List"].items()[0].asString(), "x");
    EXPECT_EQ(config["List"].items()[1].asInt(), 7);
    // A string can stand for a flag, so "yes" reads as true. The lookup is chained through the
    // nested dictionary.
    EXPECT_TRUE(config["Nested"]["Inner"].asBool());
    EXPECT_TRUE(config.has("Nested"));

    // Absent keys and keys of values that are not dictionaries answer None and the fallbacks.
    EXPECT_FALSE(config.has("Absent"));
    EXPECT_TRUE(config["Absent"].isNone());
    // Name holds a string, so asking it for a key gives None rather than failing. Callers can
    // therefore chain lookups without checking the type at each level.
    EXPECT_TRUE(config["Name"]["Inner"].isNone());
    EXPECT_EQ(config["Absent"].asString("fb"), "fb");
    EXPECT_EQ(config["Absent"].asInt(5), 5);
    EXPECT_TRUE(config["Absent"].asBool(true));
    // An array has no text form, so the caller's fallback comes back even though the key exists.
    EXPECT_EQ(config["List"].asString("fb"), "fb");

    // Kept until reloaded.
    m_folders->writeBundleFile("config.plist", "");
    // The file is empty by now, yet Count is still -42: the answer comes from the list parsed at
    // the first request.
    EXPECT_EQ(Platform::getBundlePropertyList("config")["Count"].asInt(), -42);
}

TEST_F(PropertyListTest, BinaryListOfEveryKind)
{
    plist_t root = plist_new_dict();
    // 2^40 is 1099511627776, too large for 32 bits, so any narrowing on the way through would
    // show.
    plist_dict_set_item(root, "Big", plist_new_uint(1ull << 40));
    // The cast turns -7 into 2^64 - 7. The reader has to take the same 64 bits as signed to give
    // -7 back.
    plist_dict_set_item(root, "Negative", plist_new_uint(static_cast<uint64_t>(-7)));
    plist_dict_set_item(root, "Real", plist_new_real(-1.5));
    plist_dict_set_item(root, "Flag", plist_new_bool(1));
    // The euro sign is outside ASCII, so the binary format stores this text as UTF-16 and the
    // reader must return it as UTF-8.
    plist_dict_set_item(root, "Text", plist_new_string("t\xE2\x82\xAC"));
    // The length is passed because the first byte is zero; treating the data as a C string would
    // give no bytes.
    plist_dict_set_item(root, "Data", plist_new_data("\x00\x10", 2));
    // Seconds and microseconds: 3600 + 500000 / 1000000 is the 3600.5 expected from asReal below.
    plist_dict_set_item(root, "When", plist_new_date(3600, 500000));
    plist_t list = plist_new_array();
    plist_t inner = plist_new_dict();
    plist_dict_set_item(inner, "Deep", plist_new_string("d"));
    // Adding a node to an array or dictionary passes its ownership to that container, so inner and
    // list belong to the tree under root and must not be freed separately.
    plist_array_append_item(list, inner);
    plist_dict_set_item(root, "List", list);
    const std::string path = writeBinaryPlist("binary", root);

    const cPlistValue value = Platform::readPropertyListFile(path);
    ASSERT_EQ(value.type(), cPlistValue::Dict);
    EXPECT_EQ(value["Big"].asInt(), int64_t(1) << 40);
    EXPECT_EQ(value["Negative"].asInt(), -7);
    EXPECT_DOUBLE_EQ(value["Real"].asReal(), -1.5);
    EXPECT_TRUE(value["Flag"].asBool());
    EXPECT_EQ(value["Text"].asString(), "t\xE2\x82\xAC");
    EXPECT_EQ(value["Data"].asData(), (std::vector<uint8_t>{0, 0x10}));
    EXPECT_EQ(value["When"].type(), cPlistValue::Date);
    EXPECT_DOUBLE_EQ(value["When"].asReal(), 3600.5);
    ASSERT_EQ(value["List"].items().size(), 1u);
    EXPECT_EQ(value["List"].items()[0]["Deep"].asString(), "d");
    // The same file is also found by its bundle name, without folder or extension.
    EXPECT_EQ(Platform::getBundlePropertyList("binary")["Text"].asString(), "t\xE2\x82\xAC");
}

TEST_F(PropertyListTest, MissingOrBrokenFilesHaveNoKeys)
{
    EXPECT_TRUE(Platform::readPropertyListFile(m_folders->bundle() + "/nothing.plist").isNone());
    EXPECT_TRUE(Platform::getBundlePropertyList("nothing").isNone());
    // A missing file is an ordinary case and logs nothing. This has to be checked before the
    // damaged files below are read, since those may log.
    EXPECT_TRUE(m_log->lines().empty()) << m_log->text();

    // No content, plain text, XML that stops after a key, and a binary header followed by three
    // bytes. The length 11 is the 8 header characters plus those 3.
    const std::vector<std::string> broken = {"", "not a plist at all", "<plist><dict><key>a</key>",
                                             std::string("bplist00\x01\x02\x03", 11)};
    for (const auto& bytes : broken) {
        m_folders->writeBundleFile("broken.plist", bytes);
        // Lists are kept by name, so without the reload the later rounds would be answered from
        // the first one and their bytes would go unread.
        Platform::reloadBundlePropertyLists();
        EXPECT_TRUE(Platform::getBundlePropertyList("broken")["a"].isNone()) << bytes;
    }
}

template <size_t N>
std::string bytesOf(const char (&text)[N])
{
    // N counts the literal's closing zero, hence N - 1. Building the string from the bare pointer
    // would stop at the first zero byte: a literal of 'a', zero, 'b' has N = 4 and must give 3
    // bytes, not 1.
    return std::string(text, N - 1);
}

TEST_F(PropertyListTest, AZeroCharacterInATextRefusesTheList)
{
    // libplist asserts (aborts the program) on some texts holding a zero
    // character; such a list is refused as unreadable before it is parsed.
    const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>";
    struct Case {
        const char* what;
        std::string bytes;
        bool refused;
    };
    // The zero is put into the XML cases as a one-character std::string, because a literal would
    // be cut there when joined. The two accepted binary cases show that a list is refused for the
    // zero character, not for being binary.
    const std::vector<Case> cases = {
        {"XML string", header + "<key>a</key><string>x" + std::string(1, '\0') + "y</string></dict></plist>", true},
        {"XML key", header + "<key>a" + std::string(1, '\0') + "</key><string>x</string></dict></plist>", true},
        {"binary ASCII key", bytesOf("\x62\x70\x6c\x69\x73\x74\x30\x30\xd1\x01\x02\x53\x61\x00\x62\x52\x78\x79\x08\x0b"
                                     "\x0f\x00\x00\x00\x00\x00\x00\x01\x01\x00\x00\x00\x00\x00\x00\x00\x03\x00\x00\x00"
                                     "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x12"),
         true},
        {"binary ASCII key without one",
         bytesOf("\x62\x70\x6c\x69\x73\x74\x30\x30\xd1\x01\x02\x53\x61\x2d\x62\x52\x78\x79\x08\x0b\x0f\x00\x00\x00"
                 "\x00\x00\x00\x01\x01\x00\x00\x00\x00\x00\x00\x00\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
                 "\x00\x00\x00\x00\x12"),
         false},
        {"binary UTF-16 string", bytesOf("\x62\x70\x6c\x69\x73\x74\x30\x30\xd1\x01\x02\x51\x6b\x63\x00\x78\x00\x00"
                                         "\x20\xac\x08\x0b\x0d\x00\x00\x00\x00\x00\x00\x01\x01\x00\x00\x00\x00\x00"
                                         "\x00\x00\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
                                         "\x14"),
         true},
        {"binary UTF-16 string without one",
         bytesOf("\x62\x70\x6c\x69\x73\x74\x30\x30\xd1\x01\x02\x51\x6b\x62\x00\x78\x20\xac\x08\x0b\x0d\x00\x00\x00"
                 "\x00\x00\x00\x01\x01\x00\x00\x00\x00\x00\x00\x00\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
                 "\x00\x00\x00\x00\x12"),
         false},
        // A text object shared by a key and values: libplist's key getter aborted on it.
        {"binary shared key", bytesOf("\x62\x70\x6c\x69\x73\x74\x30\x30\xd6\x01\x02\x03\x04\x05\x06\x07\x09\x0a\x0b"
                                      "\x0c\x0d\x54\x31\x30\x32\x34\x54\x31\x31\x33\x36\x54\x31\x34\x37\x32\x54\x32"
                                      "\x30\x34\x38\x53\x39\x36\x30\x57\x64\x65\x66\x61\x75\x6c\x74\xa1\x08\x59\x64"
                                      "\x00\x00\x00\x00\x0e\x00\x63\x6b\xa1\x08\x81\x08\xa1\x08\xa1\x08\xa1\x08\x08"
                                      "\x15\x29\x2d\x24\x1f\x38\x35\x1a\x41\x43\x45\x47\x49\x00\x00\x00\x00\x00\x00"
                                      "\x01\x01\x00\x00\x00\x00\x00\x00\x00\x0e\x00\x00\x00\x00\x00\x00\x00\x00\x00"
                                      "\x00\x00\x00\x00\x00\x00\x4b"),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The log check below must see this round's messages alone; a refusal left from an earlier
        // case would fail the accepted ones.
        m_log->clear();
        m_folders->writeBundleFile("zero.plist", c.bytes);
        // Reading by path gives the bytes just written, so the same file name can serve all cases
        // without a reload.
        const cPlistValue value = Platform::readPropertyListFile(m_folders->bundle() + "/zero.plist");
        EXPECT_EQ(value.isNone(), c.refused);
        // Checked both ways: a refused list must log this reason, and an accepted one must not.
        EXPECT_EQ(m_log->contains("a zero character in a text"), c.refused) << m_log->text();
        if (!c.refused) {
            EXPECT_EQ(value.entries().size(), 1u);
        }
    }
}

TEST_F(PropertyListTest, TextValuesReadAsNumbersAndFlags)
{
    // A number of -1 marks a text that is not a number, since -1 is the fallback handed to asInt.
    struct Case {
        const char* text;
        bool flag;
        int64_t number;
    };
    // Leading blanks are skipped and leading zeros do not mean octal: "007" is 7. A numeric text
    // is a true flag when its number is not zero, so "-0" is false.
    const std::vector<Case> cases = {
        {"YES", true, -1}, {"no", false, -1}, {"true", true, -1}, {"  12", true, 12},
        {"0", false, 0},   {"-0", false, 0},  {"007", true, 7},   {"", false, -1},
    };
    for (const auto& c : cases) {
        const cPlistValue v = cPlistValue::makeString(c.text);
        // The fallback is the opposite of the expected flag, so falling back fails the check:
        // "YES" is asked with false and must still answer true.
        EXPECT_EQ(v.asBool(!c.flag), c.flag) << '"' << c.text << '"';
        EXPECT_EQ(v.asInt(-1), c.number) << '"' << c.text << '"';
    }
    // 1e300 is far beyond the int64_t limit of about 9.2e18, and converting it would be undefined
    // in C++, so the fallback 3 is returned.
    EXPECT_EQ(cPlistValue::makeReal(1e300).asInt(3), 3);
    // The short form is expected, not the long decimal expansion of the nearest double.
    EXPECT_EQ(cPlistValue::makeReal(0.1).asString(), "0.1");
}

TEST_F(PropertyListTest, BundleIdentifierFromInfoList)
{
    EXPECT_EQ(Platform::getBundleId(), "com.brickguard.game");
    m_folders->writeBundlePlist("Info", "<key>CFBundleIdentifier</key><string>org.example.other</string>");
    // The new identifier is seen without a reload call here, unlike the list in the first test,
    // which was overwritten through writeBundleFile.
    EXPECT_EQ(Platform::getBundleId(), "org.example.other");
    // The identifier names a folder: one that could leave it is not taken.
    m_folders->writeBundlePlist("Info", "<key>CFBundleIdentifier</key><string>../escape</string>");
    // "../escape" would climb out of the parent folder, so the identifier seen at the start comes
    // back, not the valid one set in between.
    EXPECT_EQ(Platform::getBundleId(), "com.brickguard.game");
}

} // namespace
