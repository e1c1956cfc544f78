// XML documents parsed from text buffers: tree order, text units, accessors,
// conversions, errors and the parser's limits.

#include "cXML.h"

#include "support/LogCapture.h"
#include "support/TempFolders.h"
#include "XmlShape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using Engine::cString;
using Engine::cWString;
using Engine::cXML;
using Engine::iXML;

namespace {

// The size is passed explicitly, so texts with zero bytes, such as the UTF-16 document below,
// arrive whole.
std::unique_ptr<cXML> parse(const std::string& text)
{
    return std::make_unique<cXML>(text.data(), static_cast<int>(text.size()));
}

// Each value becomes one wchar_t without any pairing or splitting. A character above U+FFFF has to
// be given as its two surrogates.
std::wstring units(std::initializer_list<uint32_t> list)
{
    std::wstring out;
    for (uint32_t u : list)
        out.push_back(static_cast<wchar_t>(u));
    return out;
}

// After a failed lookup the reference goes to a static empty document, which outlives the call.
// The test can then continue and report its other failures.
const iXML& child(const iXML& node, const char* tag)
{
    iXML* out = nullptr;
    EXPECT_TRUE(node.getChild(tag, out)) << "no child " << tag;
    static cXML empty;
    return out ? *out : empty;
}

// n elements, each inside the previous one.
std::string nested(size_t n)
{
    std::string text;
    for (size_t i = 0; i < n; ++i)
        text += "<e>";
    for (size_t i = 0; i < n; ++i)
        text += "</e>";
    return text;
}

// A node without children counts as 1, so the result for a document includes its root element.
size_t depthOf(const iXML& node)
{
    size_t depth = 1;
    for (auto it = node.childrenBegin(); it != node.childrenEnd(); ++it)
        depth = std::max(depth, 1 + depthOf(*it->second));
    return depth;
}

} // namespace

TEST(XmlText, ChildrenAreGroupedByTagInByteOrderAndKeepDocumentOrderWithinATag)
{
    auto doc = parse(R"(<r><b i="1"/><B/><a i="1"/><b i="2"/><a i="2"/></r>)");
    ASSERT_TRUE(doc->isLoaded());
    EXPECT_EQ(doc->getTag(), "r");
    EXPECT_EQ(xmlShape(*doc), "r(B a{i=1} a{i=2} b{i=1} b{i=2})");

    // The loop ends when getChild() returns false for index 5. B has no attribute i and therefore
    // gives "B:" with nothing after the colon.
    std::vector<std::string> tags;
    iXML* node = nullptr;
    cString tag;
    for (size_t i = 0; doc->getChild(i, node, &tag); ++i)
        tags.push_back(tag + ":" + cString(node->getAttribute("i")));
    EXPECT_EQ(tags, (std::vector<std::string>{"B:", "a:1", "a:2", "b:1", "b:2"}));
    EXPECT_EQ(doc->getChildCount("a"), 2u);
    EXPECT_EQ(doc->size(), 5u);

    // Beyond the last child, and on a node without children.
    node = nullptr;
    EXPECT_FALSE(doc->getChild(5, node));
    // node was set to null before these two calls and is checked after them, so a failed lookup
    // must leave the output pointer untouched.
    EXPECT_FALSE(child(*doc, "B").getChild(0, node));
    EXPECT_EQ(node, nullptr);
}

TEST(XmlText, TextPiecesInsideAnElementAreConcatenatedWithTheirWhiteSpace)
{
    auto doc = parse("<r>\n <n> 4<c/>2 \n</n>\n <m> 42\n</m></r>");
    ASSERT_TRUE(doc->isLoaded());
    // c splits the text into " 4" and "2 \n", which are joined without a separator. White space
    // from the file is kept.
    EXPECT_EQ(child(*doc, "n").getText(), L" 42 \n");
    EXPECT_EQ(doc->getText(), L"\n \n ");
    // The stored text is " 42\n". The conversion skips the blank in front and stops at the line
    // break.
    EXPECT_EQ(child(*doc, "m").toInt(), 42);
    EXPECT_EQ(child(*doc, "n").getTextA(), " 42 \n");
}

TEST(XmlText, EveryUtf16UnitBecomesOneCharacter)
{
    struct Case {
        const char* text;
        std::wstring expected;
    };
    const Case cases[] = {
        {"A", units({0x41})},
        {"\xC3\xA9", units({0xE9})},
        {"\xE4\xB8\xAD", units({0x4E2D})},
        {"\xF0\x9F\x98\x80", units({0xD83D, 0xDE00})},
        {"&#x1F600;", units({0xD83D, 0xDE00})},
        {"&lt;&amp;&quot;", L"<&\""},
    };
    for (const Case& c : cases) {
        // The same piece goes into the attribute and into the element text, so both paths through
        // the parser have to give the same units.
        auto doc = parse(std::string("<r v=\"") + c.text + "\">" + c.text + "</r>");
        ASSERT_TRUE(doc->isLoaded()) << c.text;
        EXPECT_EQ(doc->getText(), c.expected) << c.text;
        EXPECT_EQ(doc->getAttribute("v"), c.expected) << c.text;
    }
}

TEST(XmlText, ElementNamesKeepTheLowByteOfEachUnitAttributeNamesStayUtf8)
{
    auto doc = parse("<r><\xC3\xA9/><\xE4\xB8\xAD n\xC3\xA9=\"1\"/></r>");
    ASSERT_TRUE(doc->isLoaded());
    // U+00E9 keeps its low byte E9, and U+4E2D keeps 2D, which is the character '-'. The attribute
    // name below stays in UTF-8, so its accented letter is still two bytes.
    EXPECT_EQ(doc->getChildCount("\xE9"), 1u);
    ASSERT_EQ(doc->getChildCount("\x2D"), 1u);
    EXPECT_EQ(child(*doc, "\x2D").getAttribute("n\xC3\xA9"), L"1");
}

TEST(XmlText, Utf16DocumentIsReadThroughItsByteOrderMark)
{
    const std::wstring text = L"<r a=\"\u00E9\">" + units({0xD83D, 0xDE00}) + L"</r>";
    // FF FE announces UTF-16 with the low byte first, the order in which the loop writes each
    // unit. U+00E9 becomes E9 00. All units here are at most FFFF, so two bytes are enough.
    std::string bytes = "\xFF\xFE";
    for (wchar_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>((c >> 8) & 0xFF));
    }
    auto doc = parse(bytes);
    ASSERT_TRUE(doc->isLoaded()) << Engine::getLastError();
    EXPECT_EQ(doc->getAttribute("a"), L"\u00E9");
    EXPECT_EQ(doc->getText(), units({0xD83D, 0xDE00}));
}

TEST(XmlText, GetNodeConvertsTheFirstChildTextAndLeavesTheOutputAloneWithoutOne)
{
    auto doc = parse("<r><i>-7</i><i>8</i><h>0x1F</h><f>2.5</f><v>1.5,-2</v>"
                     "<c>80FF0000</c><t>2</t><z></z><s>\xC3\xA9 x</s></r>");
    ASSERT_TRUE(doc->isLoaded());

    // 5 matches none of the values in the document, so an output that was written by mistake would
    // be noticed.
    int i = 5;
    EXPECT_FALSE(doc->getNode("missing", i));
    EXPECT_EQ(i, 5);
    EXPECT_TRUE(doc->getNode("i", i));
    // There are two i elements, -7 and 8, and the first one in the document is used.
    EXPECT_EQ(i, -7);
    // A present child with an empty text converts to 0.
    EXPECT_TRUE(doc->getNode("z", i));
    EXPECT_EQ(i, 0);

    long l = 0;
    unsigned long ul = 0;
    long long ll = 0;
    float f = 0;
    double d = 0;
    bool b = false;
    Engine::cVector2 v;
    // Starts as a half-transparent grey, so a conversion that wrote nothing could not pass the
    // comparison below.
    Engine::cColor c(0.5f, 0.5f, 0.5f, 0.5f);
    EXPECT_TRUE(doc->getNode("i", l));
    EXPECT_TRUE(doc->getNode("h", ul));
    EXPECT_TRUE(doc->getNode("i", ll));
    EXPECT_TRUE(doc->getNode("f", f));
    EXPECT_TRUE(doc->getNode("f", d));
    EXPECT_TRUE(doc->getNode("t", b));
    EXPECT_TRUE(doc->getNode("v", v));
    EXPECT_TRUE(doc->getNode("c", c));
    EXPECT_EQ(l, -7);
    // The 0x prefix is understood: 0x1F is 31.
    EXPECT_EQ(ul, 31u);
    EXPECT_EQ(ll, -7);
    EXPECT_FLOAT_EQ(f, 2.5f);
    EXPECT_DOUBLE_EQ(d, 2.5);
    EXPECT_TRUE(b);
    EXPECT_FLOAT_EQ(v.x, 1.5f);
    EXPECT_FLOAT_EQ(v.y, -2.0f);
    // The colour text is plain hex without a prefix, with alpha in the first two digits.
    EXPECT_EQ(c.toARGB(), 0x80FF0000u);

    cString narrow;
    cWString wide;
    EXPECT_TRUE(doc->getNode("s", narrow));
    EXPECT_TRUE(doc->getNode("s", wide));
    // The same element gives UTF-8 to a narrow string, where the accented letter takes two bytes,
    // and a single character to a wide one.
    EXPECT_EQ(narrow, "\xC3\xA9 x");
    EXPECT_EQ(wide, L"\u00E9 x");

    // Empty texts read as zero values.
    const iXML& z = child(*doc, "z");
    EXPECT_EQ(z.toFloat(), 0.0f);
    EXPECT_EQ(z.toUInt(), 0u);
    EXPECT_FALSE(z.toBool());
    EXPECT_EQ(z.toColor().toARGB(), 0u);
    EXPECT_EQ(child(*doc, "t").toUInt(), 2u);
}

TEST(XmlText, AttributesAreKeptInNameOrder)
{
    auto doc = parse(R"(<r z="3" a="1" m="2"/>)");
    ASSERT_TRUE(doc->isLoaded());
    EXPECT_EQ(doc->getAttributeCount(), 3u);
    EXPECT_EQ(doc->getAttribute(cString("m")), L"2");
    // Compares addresses and not texts: a missing attribute yields a reference to the shared empty
    // string, which stays valid after the call.
    EXPECT_EQ(&doc->getAttribute("none"), &cWString::emptyStr());
    // The size_t cast selects access by index. A bare 0 could also be taken for a null name
    // pointer.
    EXPECT_EQ(doc->getAttribute(size_t(0))->first, "a");
    EXPECT_EQ(doc->getAttribute(size_t(2))->first, "z");
    // An index equal to the attribute count gives the end iterator, which must not be
    // dereferenced.
    EXPECT_EQ(doc->getAttribute(size_t(3)), doc->attributesEnd());
}

TEST(XmlText, ChildListsAppendToTheCallersList)
{
    auto doc = parse(R"(<r><a k="1"><a k="3"/></a><b><a k="4" j="x"/></b><a k="2" j="x"/></r>)");
    ASSERT_TRUE(doc->isLoaded());
    auto keys = [](const iXML::ChildList& list) {
        std::string out;
        for (const iXML* n : list)
            out += cString(n->getAttribute("k"));
        return out;
    };

    // The document itself has no k attribute, so its entry adds nothing to the string that keys()
    // builds.
    iXML::ChildList list{doc.get()};
    EXPECT_EQ(doc->getChildren("a", list), 2u);
    EXPECT_EQ(keys(list), "12");

    iXML::ChildList descendants;
    EXPECT_EQ(doc->getDescendants("a", descendants), 4u);
    // The node's own children first, then each child's descendants in children order.
    EXPECT_EQ(keys(descendants), "1234");

    iXML::ChildList where;
    EXPECT_EQ(doc->getChildrenWhere("a", {{"j", L"x"}}, where), 0u);
    // The a inside b carries j="x" as well, but it is a grandchild, and the search covers direct
    // children only.
    EXPECT_EQ(keys(where), "2");
}

TEST(XmlText, AttributeNamesAreOrderedByTheirBytes)
{
    // B is 0x42 and sorts before a, which is 0x61, and a comes before the longer ab. The accented
    // name begins with C3, so bytes must be compared as unsigned for it to come last. As signed
    // values it would come first.
    auto doc = parse("<r z=\"3\" a=\"1\" B=\"0\" \xC3\xA9=\"4\" ab=\"5\" m=\"2\"/>");
    ASSERT_TRUE(doc->isLoaded());
    std::string names;
    std::string values;
    for (auto it = doc->attributesBegin(); it != doc->attributesEnd(); ++it) {
        names += it->first + " ";
        values += cString(it->second);
    }
    EXPECT_EQ(names, "B a ab m z \xC3\xA9 ");
    EXPECT_EQ(values, "015234");
    EXPECT_EQ(doc->getAttribute("\xC3\xA9"), L"4");
    // The copy of the table holds the same pairs.
    const iXML::Attributes copy = doc->getAttributes();
    EXPECT_EQ(copy, (iXML::Attributes{{"B", L"0"}, {"a", L"1"}, {"ab", L"5"}, {"m", L"2"}, {"z", L"3"},
                                      {"\xC3\xA9", L"4"}}));
}

TEST(XmlText, FiltersMatchOnlyAttributesThatArePresentWithTheExactValue)
{
    auto doc = parse(R"(<r><a k="1"/><a k="2" j=""/><a k="3" j="x"/><a k="4" j="x "/></r>)");
    ASSERT_TRUE(doc->isLoaded());
    // A filter is a set of conditions that must all hold, so an empty one matches every a. An
    // empty value asks for an attribute that is present and empty: k=1 has no j and does not
    // match. "x " with its blank is not "x".
    const struct {
        iXML::Attributes filter;
        const char* keys;
    } cases[] = {
        {{}, "1234"},
        {{{"j", L""}}, "2"},
        {{{"j", L"x"}}, "3"},
        {{{"j", L"x"}, {"k", L"3"}}, "3"},
        {{{"j", L"x"}, {"k", L"4"}}, ""},
        {{{"none", L""}}, ""},
    };
    for (const auto& c : cases) {
        iXML::ChildList where;
        doc->getChildrenWhere("a", c.filter, where);
        std::string keys;
        for (const iXML* n : where)
            keys += cString(n->getAttribute("k"));
        EXPECT_EQ(keys, c.keys) << c.filter.size() << " names, first " << (c.filter.empty() ? "" : c.filter.begin()->first);
    }
}

TEST(XmlText, MalformedTextKeepsTheNodesBuiltBeforeTheError)
{
    Engine::getLastError() = "earlier";
    auto doc = parse(R"(<r><a x="1"/><c></d></r>)");
    EXPECT_FALSE(doc->isLoaded());
    // c is attached as soon as its start tag is read, so it remains in the tree although the wrong
    // closing tag ends the parse.
    EXPECT_EQ(xmlShape(*doc), "r(a{x=1} c)");
    const std::string error = Engine::getLastError();
    EXPECT_EQ(error.rfind("mismatched tag line 1 char ", 0), 0u) << error;

    // The buffer constructor does not clear an earlier error.
    Engine::getLastError() = "earlier";
    EXPECT_TRUE(parse("<r/>")->isLoaded());
    EXPECT_EQ(Engine::getLastError(), "earlier");
}

TEST(XmlText, EmptyBufferIsAnEmptyDocument)
{
    const cXML none(nullptr, 0);
    // The given length decides, not the terminating zero: with 0 the markup in the buffer is not
    // looked at.
    const cXML zero("<r/>", 0);
    for (const cXML* doc : {&none, &zero}) {
        EXPECT_TRUE(doc->isLoaded());
        EXPECT_EQ(doc->size(), 0u);
        EXPECT_EQ(doc->getTag(), "");
    }
}

TEST(XmlText, NestingDeeperThanTheLimitStopsTheParse)
{
    // The document element counts as the first level, so exactly kMaxDepth nested elements still
    // load.
    auto deepest = parse(nested(cXML::kMaxDepth));
    EXPECT_TRUE(deepest->isLoaded()) << Engine::getLastError();
    EXPECT_EQ(depthOf(*deepest), cXML::kMaxDepth);

    auto tooDeep = parse(nested(cXML::kMaxDepth + 1));
    EXPECT_FALSE(tooDeep->isLoaded());
    // The message contains the limit as a number, so this text has to change together with
    // kMaxDepth.
    EXPECT_NE(Engine::getLastError().find("nested deeper than 256"), std::string::npos)
        << Engine::getLastError();
    EXPECT_EQ(depthOf(*tooDeep), cXML::kMaxDepth);
}

TEST(XmlText, EntityBombFailsWithAnError)
{
    // l0 holds 12 characters and each of the nine further entities names the previous one ten
    // times. Fully expanded, l9 would come to 12 * 10^9 characters.
    std::string text = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY l0 \"lollollollol\">";
    for (int i = 1; i <= 9; ++i) {
        text += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k)
            text += "&l" + std::to_string(i - 1) + ";";
        text += "\">";
    }
    text += "]><r>&l9;</r>";
    auto doc = parse(text);
    EXPECT_FALSE(doc->isLoaded());
    EXPECT_NE(Engine::getLastError().find("amplification"), std::string::npos) << Engine::getLastError();
    // Stopped long before the billions of characters.
    EXPECT_LT(doc->getText().size(), size_t(64) << 20);
}

TEST(XmlText, ExternalEntitiesAndDtdsAreNeverRead)
{
    TempFolders folders;
    // The files really exist and can be read, so resolving a reference would succeed and put the
    // marker text into the document.
    const std::string secret = writeWholeFile(folders.root() + "/secret.txt", "SECRET");
    const std::string dtd = writeWholeFile(folders.root() + "/ext.dtd",
                                           "<!ATTLIST r leak CDATA \"SECRET\"><!ENTITY e \"SECRET\">");
    // Three routes to an outside file: a general entity used in the text, an external DTD, and a
    // parameter entity expanded inside the internal subset.
    const std::string texts[] = {
        "<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + secret + "\">]><r>&x;</r>",
        "<!DOCTYPE r SYSTEM \"file://" + dtd + "\"><r>&e;</r>",
        "<!DOCTYPE r [<!ENTITY % p SYSTEM \"file://" + dtd + "\"> %p;]><r/>",
    };
    for (const std::string& text : texts) {
        auto doc = parse(text);
        EXPECT_EQ(doc->getText().find(L"SECRET"), cWString::npos) << text;
        // The DTD declares a default value for the attribute leak, so reading it would give r an
        // attribute that the text does not contain. Whether the parse itself succeeds is not
        // checked.
        EXPECT_EQ(doc->getAttributeCount(), 0u) << text;
    }
}

TEST(XmlText, BufferDocumentsTreatCopyAndRemoveAsPlainAttributes)
{
    LogCapture log;
    auto doc = parse(R"(<r><a x="1"><k/></a><b copy="a" remove="1"/><a remove="1"/></r>)");
    ASSERT_TRUE(doc->isLoaded());
    // Both a elements stay separate, and b keeps copy and remove as ordinary attributes. Loading
    // the same text from a file by name would resolve them instead.
    EXPECT_EQ(xmlShape(*doc), "r(a{x=1}(k) a{remove=1} b{copy=a,remove=1})");
    EXPECT_FALSE(log.contains("Invalid copy_path")) << log.text();
}

TEST(XmlText, BufferDocumentIsAnUnnamedXmlResourceCountedLikeAnyOther)
{
    auto doc = parse("<r/>");
    EXPECT_EQ(doc->getType(), Engine::iResource::RT_XML);
    EXPECT_EQ(doc->getName(), "");
    // A new document already counts as held once, so the count goes 1, 2, 1, 0, and release()
    // returns true at the step that reaches 0.
    doc->addRef();
    EXPECT_FALSE(doc->release()) << "a second holder is left";
    EXPECT_TRUE(doc->release());
    // Reading the count here relies on release() not deleting the object. The unique_ptr does that
    // at the end of the test.
    EXPECT_EQ(doc->getUseCount(), 0);
}

TEST(XmlText, DumpWritesAttributesAndTagsButNoTexts)
{
    auto doc = parse("<r z=\"2\" a=\"\xC3\xA9\"><b/><a k=\"v\"><c/></a>text</r>");
    ASSERT_TRUE(doc->isLoaded());
    LogCapture log;
    doc->dump();
    // The totals cover the root alone: its two children and its two attributes, without c or k.
    // The root is written as root whatever its tag is, attributes and children come out sorted,
    // and the word text does not appear.
    const std::vector<std::string> expected{
        "Total tags=2  attributes=2",
        "<?xml version='1.0' encoding='utf-8'?><root",
        "a='\xC3\xA9'", "z='2'", ">",
        "<a ", "k='v'", ">", "<c ", ">", "</c>", "</a>",
        "<b ", ">", "</b>",
        "</root>", "- End of xml dump -------------",
    };
    EXPECT_EQ(log.lines(), expected);
}

// Indexed access answers the child at that place in the walk order however
// the indexes come: growing, repeated, going back, jumping ahead, past the end.
TEST(XmlText, IndexedChildrenFollowTheWalkOrderInAnyAccessOrder)
{
    const std::string text = "<r><b n=\"1\"/><a n=\"2\"/><c n=\"3\"/><b n=\"4\"/><a n=\"5\"/><d n=\"6\"/></r>";
    const Engine::cXML doc(text.data(), static_cast<int>(text.size()));
    // Iterator order serves as the reference. Here it is the a elements 2 and 5, the b elements 1
    // and 4, then 3 and 6.
    std::vector<const Engine::iXML*> walk;
    for (auto it = doc.childrenBegin(); it != doc.childrenEnd(); ++it)
        walk.push_back(it->second);
    ASSERT_EQ(walk.size(), 6u);
    // 6 is the first index past the end and 100 lies far beyond it. Each is followed by a valid
    // index, so a failed lookup must not upset the next one.
    for (const size_t index : {0u, 1u, 2u, 2u, 5u, 1u, 3u, 0u, 4u, 6u, 5u, 100u, 3u}) {
        Engine::iXML* child = nullptr;
        Engine::cString tag;
        const bool found = doc.getChild(index, child, &tag);
        EXPECT_EQ(found, index < walk.size()) << index;
        if (found) {
            EXPECT_EQ(child, walk[index]) << index;
            EXPECT_EQ(tag, walk[index]->getTag()) << index;
        }
    }
}
