// The binary XML form: the layout, and data that runs past its end or past
// the reader's limits.

#include "cXML.h"

#include "BinaryXml.h"
#include "XmlShape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

using Engine::cXML;

namespace {

// Feeds binary documents to the reader and checks the tree that results. The data comes either
// from a parsed text document or from counts, names and units written by hand, which allows
// lengths that do not match what follows. Trees are mostly compared as shape strings, with r
// supplied as the root's name because the binary form has none. Failures are judged by the loaded
// flag, the shared last-error text and the part of the tree that was kept.
std::unique_ptr<cXML> readBinary(const std::string& data)
{
    return cXML::fromBinary(reinterpret_cast<const uint8_t*>(data.data()), data.size());
}

// n nested children with the tag "e", innermost empty.
BinaryXml& nestedNode(BinaryXml& out, size_t n)
{
    // A node's counts go out before its child and its text after it, so the recursion sits between
    // the two. With n = 0 this is 12 zero bytes; with n = 1 it is 29 bytes: 8 for the counts, 5
    // for the name, 12 for the child and 4 for the text length.
    out.u32(0).u32(n > 0 ? 1 : 0);
    if (n > 0)
        nestedNode(out.bytes("e"), n - 1);
    return out.units(L"");
}

size_t depthOf(const Engine::iXML& node)
{
    // A node without children counts as 1, so the tree from nestedNode with n has depth n + 1.
    size_t depth = 1;
    for (auto it = node.childrenBegin(); it != node.childrenEnd(); ++it)
        depth = std::max(depth, 1 + depthOf(*it->second));
    return depth;
}

} // namespace

TEST(XmlBinary, ReadsWhatTheTextFormHolds)
{
    const std::string text =
        "<r b=\"2\" a=\"\xC3\xA9\"><x k=\"v\"><y/>inner</x><x/><w>\xF0\x9F\x98\x80</w>outer</r>";
    const cXML source(text.data(), static_cast<int>(text.size()));
    ASSERT_TRUE(source.isLoaded());

    auto doc = readBinary(toBinaryXml(source));
    ASSERT_TRUE(doc->isLoaded()) << Engine::getLastError();
    EXPECT_EQ(xmlShape(*doc, "r"), xmlShape(source));
    EXPECT_EQ(doc->getTag(), "");
    EXPECT_EQ(doc->getText(), L"outer");
    Engine::iXML* node = nullptr;
    ASSERT_TRUE(doc->getChild("x", node));
    // Two children are called x; getChild gives the first, the one with text.
    EXPECT_EQ(node->getText(), L"inner");
    ASSERT_TRUE(doc->getChild("w", node));
    EXPECT_EQ(node->getText(), (std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}));
}

TEST(XmlBinary, FirstValueOfARepeatedAttributeWins)
{
    BinaryXml data;
    // The count of 3 includes the repeated k, whose name and value must still be consumed although
    // they are dropped, or the child count after them would be read from the wrong place.
    data.mark().u32(3).bytes("k").units(L"first").bytes("a").units(L"").bytes("k").units(L"second");
    data.u32(0).units(L"");
    auto doc = readBinary(data.data());
    ASSERT_TRUE(doc->isLoaded()) << Engine::getLastError();
    // The shape lists a before k although k was written first.
    EXPECT_EQ(xmlShape(*doc, "r"), "r{a=,k=first}");
}

TEST(XmlBinary, LongestValueAndDeepestNestingAreAccepted)
{
    // Exactly at the limit of 65536 units; the bad-data test uses one more.
    const std::wstring longest(cXML::kMaxBinaryUnits, L'x');
    BinaryXml data;
    data.mark().u32(1).bytes("v").units(longest).u32(0).units(longest);
    auto doc = readBinary(data.data());
    ASSERT_TRUE(doc->isLoaded()) << Engine::getLastError();
    EXPECT_EQ(doc->getAttribute("v").size(), cXML::kMaxBinaryUnits);
    EXPECT_EQ(doc->getText().size(), cXML::kMaxBinaryUnits);

    BinaryXml deep;
    // One less than the limit, because the root is a level too: 255 nested children make 256
    // levels.
    nestedNode(deep.mark(), cXML::kMaxDepth - 1);
    auto deepest = readBinary(deep.data());
    ASSERT_TRUE(deepest->isLoaded()) << Engine::getLastError();
    EXPECT_EQ(depthOf(*deepest), cXML::kMaxDepth);
}

// Every violation stops the read, sets the last-error text and keeps what was read.
TEST(XmlBinary, BadDataStopsTheReadAndKeepsWhatWasRead)
{
    // The error need only occur somewhere in the message. A null kept means the tree is too deep
    // to spell out, and its depth is checked instead.
    struct Case {
        const char* name;
        std::function<void(BinaryXml&)> build;
        const char* error;
        const char* kept;
    };
    const std::wstring tooLong(cXML::kMaxBinaryUnits + 1, L'x');
    // Lengths here are chosen against the bytes that really follow. The value of 4 units needs 8
    // bytes but finds 6, so k is dropped while a, already complete, stays. The text of 3 units
    // needs 6 bytes and finds 4, passed with an explicit size because they contain zeros.
    const Case cases[] = {
        {"no mark", [](BinaryXml& b) { b.u32(0).u32(0).u32(0); }, "does not start with '>'", "r"},
        {"nothing after the mark", [](BinaryXml& b) { b.mark(); }, "attribute count runs past the end", "r"},
        {"cut inside a count", [](BinaryXml& b) { b.mark().u32(1).bytes("k").units(L"v").u32(0).raw("\x01\x00"); },
         "text runs past the end", "r{k=v}"},
        {"attribute count past the end", [](BinaryXml& b) { b.mark().u32(0x40000000); },
         "attribute count 1073741824 runs past the end", "r"},
        {"name past the end", [](BinaryXml& b) { b.mark().u32(1).u32(1000).u32(0); },
         "attribute name of 1000 bytes runs past the end", "r"},
        {"value past the end",
         [](BinaryXml& b) { b.mark().u32(2).bytes("a").units(L"1").bytes("k").u32(4).units(L"v"); },
         "attribute value of 4 units runs past the end", "r{a=1}"},
        {"value too long", [&](BinaryXml& b) { b.mark().u32(1).bytes("k").units(tooLong).u32(0).u32(0); },
         "attribute value of 65537 units is longer than 65536", "r"},
        {"child count past the end", [](BinaryXml& b) { b.mark().u32(0).u32(0xFFFFFFFF).u32(0); },
         "child count 4294967295 runs past the end", "r"},
        {"child cut short",
         [](BinaryXml& b) {
             // The data ends where the text length of d should be, and d still appears in the kept
             // tree beside c.
             b.mark().u32(0).u32(2).bytes("c").u32(0).u32(0).units(L"t").bytes("d").u32(0).u32(0);
         },
         "text runs past the end", "r(c d)"},
        {"text too long", [&](BinaryXml& b) { b.mark().u32(0).u32(0).units(tooLong); },
         "text of 65537 units is longer than 65536", "r"},
        {"text past the end", [](BinaryXml& b) { b.mark().u32(0).u32(0).u32(3).raw(std::string("a\0b\0", 4)); },
         "text of 3 units runs past the end", "r"},
        {"nested too deep", [](BinaryXml& b) { nestedNode(b.mark(), cXML::kMaxDepth); },
         "nested deeper than 256", nullptr},
    };
    for (const Case& c : cases) {
        BinaryXml data;
        c.build(data);
        // The error text is shared between reads, so a message left by an earlier case could
        // otherwise satisfy this one.
        Engine::getLastError().clear();
        auto doc = readBinary(data.data());
        EXPECT_FALSE(doc->isLoaded()) << c.name;
        EXPECT_NE(Engine::getLastError().find(c.error), std::string::npos)
            << c.name << ": " << Engine::getLastError();
        // The deepest case describes 257 levels; the reader stops at the last, leaving a tree of
        // 256.
        if (c.kept)
            EXPECT_EQ(xmlShape(*doc, "r"), c.kept) << c.name;
        else
            EXPECT_EQ(depthOf(*doc), cXML::kMaxDepth) << c.name;
    }
}
