// The memory of XML documents: the arena, tables that leave a document,
// values and texts of every length, and documents that reuse the memory of
// documents deleted before them.

#include "cXML.h"
#include "cXMLArena.h"

#include "BinaryXml.h"
#include "XmlShape.h"

#include <gtest/gtest.h>

#include <cstring>
#include <malloc.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using Engine::cString;
using Engine::cWString;
using Engine::cXML;
using Engine::cXMLArena;
using Engine::iXML;

namespace {

// Parses generated documents and checks what is read from them against the strings they were built
// from, often a second time after a round trip through the binary form. The text is passed with
// its length, and each document owns the nodes and values handed out by reference or pointer.
// Tests therefore either keep the document alive while they look, or copy tables out first and
// then delete it. The arena is also exercised directly, without a document.
std::unique_ptr<cXML> parse(const std::string& text)
{
    return std::make_unique<cXML>(text.data(), static_cast<int>(text.size()));
}

// Gives null when no child has the tag, so callers assert on the result before using it.
const iXML* childOf(const iXML& node, const char* tag)
{
    iXML* out = nullptr;
    return node.getChild(tag, out) ? out : nullptr;
}

// Converts through cString to build XML source from wide values. Surrogate pairs do not go through
// here; their test case supplies its own UTF-8 text.
std::string utf8(const cWString& text)
{
    return cString(text);
}

} // namespace

TEST(XmlArena, AllocationsAreAlignedAndNeverOverlap)
{
    cXMLArena arena;
    // Remembers what was written where, so that each allocation can be checked again after later
    // ones.
    struct Piece {
        unsigned char* data;
        size_t size;
        unsigned char fill;
    };
    std::vector<Piece> pieces;
    // Small pieces of every alignment, and pieces larger than a block (which
    // get a block of their own) between them.
    const size_t sizes[] = {1, 3, 8, 24, 100, 700, 5000, 70000, 300000, 17};
    // Ten sizes against five alignments means a size keeps the same alignment in every round: 24
    // and 300000 bytes are asked for at 8, 100 and 17 at 16.
    const size_t alignments[] = {1, 2, 4, 8, 16};
    for (int round = 0; round < 300; ++round) {
        const size_t size = sizes[round % 10];
        const size_t alignment = alignments[round % 5];
        auto* data = static_cast<unsigned char*>(arena.allocate(size, alignment));
        ASSERT_EQ(reinterpret_cast<uintptr_t>(data) % alignment, 0u) << size << " at " << alignment;
        // The fill is the round modulo 256, so pieces fewer than 256 rounds apart carry different
        // bytes and an overlap between them shows.
        const auto fill = static_cast<unsigned char>(round);
        std::memset(data, fill, size);
        pieces.push_back({data, size, fill});
    }
    // Checked only after the last allocation, because a later piece could overwrite an earlier
    // one.
    for (const Piece& piece : pieces)
        for (size_t i = 0; i < piece.size; ++i)
            ASSERT_EQ(piece.data[i], piece.fill) << "piece of " << piece.size << " bytes overwritten";
    // Every tenth round asks for 300000 bytes, so 300 rounds make 30 such pieces, and the arena
    // must hold at least those 9000000 bytes.
    EXPECT_GE(arena.capacity(), size_t(30) * 300000);
}

TEST(XmlArena, TablesCopiedOutOfADocumentOutliveIt)
{
    const std::wstring longValue = L"a value much longer than any short-string buffer \u00E9\u4E2D";
    auto doc = parse("<r name=\"" + utf8(longValue) + "\" k=\"1\"><c/><c/></r>");
    ASSERT_TRUE(doc->isLoaded());
    iXML::Attributes attributes = doc->getAttributes();
    // The entries point at nodes of the document, so after the reset below only the keys may be
    // used; count does just that.
    const iXML::Children children(doc->childrenBegin(), doc->childrenEnd());
    // The copies belong to the heap, not to the document's arena.
    EXPECT_EQ(children.get_allocator().arena(), nullptr);
    doc.reset();

    ASSERT_EQ(attributes.size(), 2u);
    EXPECT_EQ(attributes.at("name"), longValue);
    // Inserting makes the copied table allocate again, which would reach into a destroyed arena if
    // the copy had kept the document's allocator.
    attributes["added"] = L"grows after the document went";
    EXPECT_EQ(attributes.size(), 3u);
    EXPECT_EQ(children.count("c"), 2u);

    // A filter made by a reader is an ordinary heap table.
    auto other = parse("<r><a j=\"" + utf8(longValue) + "\"/><a j=\"x\"/></r>");
    iXML::ChildList found;
    other->getChildrenWhere("a", {{"j", longValue}}, found);
    // Both children have the attribute j, but only the first holds the long value.
    EXPECT_EQ(found.size(), 1u);
}

TEST(XmlArena, ValuesAndTextsOfEveryLengthReadBackWhole)
{
    struct Case {
        const char* name;
        std::wstring value;
        // The UTF-8 form where it is not the plain encoding of each unit.
        const char* text = nullptr;
    };
    // In the surrogates case one four-byte UTF-8 character is expected as two units: U+1F600 less
    // 0x10000 is 0xF600, whose upper ten bits 0x3D give D83D and lower ten bits 0x200 give DE00.
    const Case cases[] = {
        {"empty", L""},
        {"short", L"ab"},
        {"three", L"abc"},
        {"four", L"abcd"},
        {"wide short", L"\u00E9\u4E2D"},
        {"wide long", L"\u00E9\u4E2D\u00E9\u4E2D\u00E9\u4E2D\u00E9\u4E2D\u00E9\u4E2D\u00E9\u4E2D\u00E9\u4E2D\u00E9"},
        {"surrogates", std::wstring{wchar_t(0xD83D), wchar_t(0xDE00), wchar_t(0xD83D), wchar_t(0xDE00), L'x'},
         "\xF0\x9F\x98\x80\xF0\x9F\x98\x80x"},
        {"block sized", std::wstring(5000, L'\u4E2D')},
        {"beyond any block", std::wstring(300000, L'z')},
    };
    for (const Case& c : cases) {
        const std::string value = c.text ? c.text : utf8(c.value);
        // The same value is placed as an attribute, as the whole text of an element and as text
        // after a child, so one case covers all three ways of storing it.
        auto doc = parse("<r v=\"" + value + "\"><a>" + value + "</a><a>x<b/>" + value + "</a></r>");
        ASSERT_TRUE(doc->isLoaded()) << c.name;
        EXPECT_EQ(doc->getAttribute("v"), c.value) << c.name;
        iXML::ChildList list;
        ASSERT_EQ(doc->getChildren("a", list), 2u) << c.name;
        EXPECT_EQ(list[0]->getText(), c.value) << c.name;
        // Text, a child, and more text: the pieces are joined.
        EXPECT_EQ(list[1]->getText(), L"x" + c.value) << c.name;
        cWString wide;
        // Of the two children called a, the first answers; the second would bring the extra x.
        EXPECT_TRUE(doc->getNode("a", wide));
        EXPECT_EQ(wide, c.value) << c.name;

        // The binary reader refuses longer strings, so the 300000-unit case is checked in text
        // form only.
        if (c.value.size() > cXML::kMaxBinaryUnits)
            continue;
        const std::string binary = toBinaryXml(*doc);
        auto back = cXML::fromBinary(reinterpret_cast<const uint8_t*>(binary.data()), binary.size());
        ASSERT_TRUE(back->isLoaded()) << c.name << ": " << Engine::getLastError();
        EXPECT_EQ(back->getAttribute("v"), c.value) << c.name;
        // The binary form stores the tags of children but none for the root, so the name r is
        // given to both shapes to make them comparable.
        EXPECT_EQ(xmlShape(*back, "r"), xmlShape(*doc, "r")) << c.name;
    }
}

TEST(XmlArena, BinaryTextWithAZeroUnitKeepsItsLength)
{
    // Built from a list of characters, since a string made from a plain literal would end at the
    // zero.
    const std::wstring text{L'a', L'\0', L'b'};
    // In order: the root has no attributes and one child; the child t has no attributes, no
    // children and a text of three units; the root's own empty text comes last.
    const std::string data = BinaryXml().mark().u32(0).u32(1).bytes("t").u32(0).u32(0).units(text).units(L"").data();
    auto doc = cXML::fromBinary(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    ASSERT_TRUE(doc->isLoaded()) << Engine::getLastError();
    const iXML* t = childOf(*doc, "t");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getText(), text);
    cWString wide;
    EXPECT_TRUE(doc->getNode("t", wide));
    EXPECT_EQ(wide, text);
    // The UTF-8 form leaves the zero character out.
    cString narrow;
    EXPECT_TRUE(doc->getNode("t", narrow));
    EXPECT_EQ(narrow, "ab");
}

TEST(XmlArena, DocumentsLoadedAfterOthersWereDeletedHoldOnlyTheirOwnContent)
{
    // The id is repeated in every value and text, so content left over from another document would
    // be noticed: 2999-1-padding is not 2999-2-padding.
    auto document = [](int id) {
        std::string text = "<r id=\"" + std::to_string(id) + "\">";
        for (int i = 0; i < 3000; ++i)
            text += "<e i=\"" + std::to_string(i) + "-" + std::to_string(id) + "-padding\">text " +
                    std::to_string(id) + "</e>";
        return text + "</r>";
    };
    auto kept = parse(document(0));
    const iXML* first = childOf(*kept, "e");
    ASSERT_NE(first, nullptr);
    for (int id = 1; id <= 4; ++id) {
        // Deleted at the end of each pass, which frees its memory for the next document while kept
        // stays alive throughout.
        auto doc = parse(document(id));
        ASSERT_TRUE(doc->isLoaded());
        iXML::ChildList list;
        ASSERT_EQ(doc->getChildren("e", list), 3000u);
        EXPECT_EQ(list[2999]->getAttribute("i"), cWString("2999-" + std::to_string(id) + "-padding"));
        EXPECT_EQ(list[7]->getText(), cWString("text " + std::to_string(id)));
    }
    // A node held from the first document is untouched by the others.
    EXPECT_EQ(first->getAttribute("i"), L"0-0-padding");
    EXPECT_EQ(first->getText(), L"text 0");
    EXPECT_EQ(kept->getAttribute("id"), L"0");
}

TEST(XmlArena, LongTagsAndAttributeNamesReadBackInBothForms)
{
    const std::string tag = "an_element_tag_longer_than_sixteen_bytes";
    const std::string name = "an_attribute_name_longer_than_sixteen_bytes";
    auto doc = parse("<r><" + tag + " " + name + "=\"v\" k=\"1\"><" + tag + "/></" + tag + "></r>");
    ASSERT_TRUE(doc->isLoaded());
    const std::string binary = toBinaryXml(*doc);
    auto back = cXML::fromBinary(reinterpret_cast<const uint8_t*>(binary.data()), binary.size());
    for (const iXML* document : {static_cast<const iXML*>(doc.get()), static_cast<const iXML*>(back.get())}) {
        const iXML* outer = childOf(*document, tag.c_str());
        ASSERT_NE(outer, nullptr);
        EXPECT_EQ(outer->getTag(), tag);
        EXPECT_EQ(outer->getAttribute(name), L"v");
        // The inner element has the same long tag as the outer one, so a count of 1 also shows
        // that the outer element does not count itself.
        EXPECT_EQ(outer->getChildCount(tag), 1u);
    }
}

TEST(XmlArena, ValuesStayTheSameStringForTheDocumentsLife)
{
    const std::wstring longValue = L"\u00E9t\u00E9 and a value well past any short-string buffer \u4E2D";
    std::string text = "<r b=\"" + utf8(longValue) + "\" a=\"x\" c=\"\u4E2D\">";
    for (int i = 0; i < 2000; ++i)
        text += "<e v=\"value number " + std::to_string(i) + "\"/>";
    text += "</r>";
    auto doc = parse(text);
    ASSERT_TRUE(doc->isLoaded());
    const std::string binary = toBinaryXml(*doc);
    auto back = cXML::fromBinary(reinterpret_cast<const uint8_t*>(binary.data()), binary.size());
    ASSERT_TRUE(back->isLoaded()) << Engine::getLastError();

    for (const iXML* document : {static_cast<const iXML*>(doc.get()), static_cast<const iXML*>(back.get())}) {
        // Held as a reference, because the checks below compare addresses and not just contents.
        const cWString& held = document->getAttribute("b");
        EXPECT_EQ(held, longValue);
        // Every way to the value reaches the same string.
        EXPECT_EQ(&document->getAttribute(cString("b")), &held);
        // Attributes are ordered by name, not as written: the source has b, a, c, yet index 0 is a
        // and index 1 is b.
        EXPECT_EQ(&document->getAttribute(size_t(1))->second, &held);
        EXPECT_EQ(&(*document->attributesBegin()).second, &document->getAttribute("a"));
        EXPECT_EQ(document->getAttribute("c"), L"\u4E2D");

        // Many more values read afterwards leave the first one where it was.
        iXML::ChildList list;
        ASSERT_EQ(document->getChildren("e", list), 2000u);
        for (size_t i = 0; i < list.size(); ++i)
            ASSERT_EQ(list[i]->getAttribute("v"), cWString("value number " + std::to_string(i)));
        EXPECT_EQ(&document->getAttribute("b"), &held);
        EXPECT_EQ(held, longValue);
    }
}

TEST(XmlArena, ShortValuesReadWithoutHeapBlocks)
{
    std::string text = "<r>";
    for (int i = 0; i < 3000; ++i)
        text += "<e a=\"" + std::to_string(i % 1000) + "\" b=\"\xC3\xA9\xE4\xB8\xAD\" c=\"\"/>";
    text += "</r>";
    auto doc = parse(text);
    ASSERT_TRUE(doc->isLoaded());
    iXML::ChildList list;
    ASSERT_EQ(doc->getChildren("e", list), 3000u);

    // Taken after the document and the list are built, so their own memory is not counted as
    // growth.
    const size_t before = mallinfo2().uordblks;
    for (size_t i = 0; i < list.size(); ++i) {
        // The expected strings are temporaries that are gone before the next check, so they add
        // nothing to the final figure.
        ASSERT_EQ(list[i]->getAttribute("a"), cWString(std::to_string(i % 1000)));
        ASSERT_EQ(list[i]->getAttribute("b"), L"\u00E9\u4E2D");
        ASSERT_EQ(list[i]->getAttribute("c"), L"");
    }
    // The loop reads 9000 values; keeping even one heap byte for each would far exceed the 1024
    // bytes of tolerance.
    EXPECT_LT(mallinfo2().uordblks, before + 1024) << "heap bytes in use grew from " << before;
}
