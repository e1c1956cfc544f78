// XML documents loaded by name through the file manager: open failures,
// the binary or text choice, copy references with merging, and the writers.

#include "cXML.h"

#include "file/cFileManager.h"
#include "iResourceManager.h"
#include "support/LogCapture.h"
#include "support/TempFolders.h"
#include "BinaryXml.h"
#include "XmlShape.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <map>
#include <memory>
#include <string>

using Engine::cString;
using Engine::cWString;
using Engine::cXML;
using Engine::iXML;

namespace {

// Registers documents by lower-cased name, as the resource manager does.
class DocumentRegistry : public Engine::iResourceManager {
public:
    ~DocumentRegistry() override
    {
        // The map is moved into a local before anything is deleted. If deleting a document leads
        // to a forget() call, that call searches the emptied member and cannot invalidate the
        // iterator of the loop below.
        auto documents = std::move(m_documents);
        // A moved-from map is valid but its content is unspecified, so it is cleared explicitly
        // before the deletes start.
        m_documents.clear();
        for (auto& entry : documents)
            delete entry.second;
    }
    // The map is keyed by name, so finding an entry by its pointer takes a linear search. The
    // entry is dropped without deleting the document, and a resource that is not registered
    // changes nothing.
    void forget(Engine::iResource* resource) override
    {
        for (auto it = m_documents.begin(); it != m_documents.end(); ++it)
            if (it->second == resource) {
                // Erasing invalidates the iterator, so the loop has to end right here and not
                // advance.
                m_documents.erase(it);
                return;
            }
    }
    void forget(const cString& name) override { m_documents.erase(name); }
    // Returns a document the registry keeps owning, or null when no such file exists. The
    // lower-cased key makes UNITS.XML and units.xml share one document. A document whose parse
    // failed is kept and returned like a good one.
    iXML* getXML(const cString& name) override
    {
        ++requests;
        cString key = name;
        key.toLower();
        const auto it = m_documents.find(key);
        if (it != m_documents.end())
            return it->second;
        // Nothing is stored for a missing file, so a later request for the same name asks the file
        // manager again.
        if (!Engine::iFileManager::m_this->exists(key))
            return nullptr;
        auto* document = new cXML(key);
        // The entry is made after the constructor has returned. A request for the same name that
        // arrives while the document is still loading does not find it here.
        m_documents[key] = document;
        return document;
    }
    // Counts calls, cached and failed ones included, not the documents created.
    int requests = 0;

private:
    std::map<cString, cXML*> m_documents;
};

class XmlFile : public ::testing::Test {
protected:
    // Loose files of the writable folder; written before the file manager lists it.
    void put(const std::string& name, const std::string& content)
    {
        writeWholeFile(m_folders.documents() + "/" + name, content);
    }
    // Comes after the put() calls of a test. Until then m_files is null, which the writer test
    // uses to check the case without a file manager.
    void mount() { m_files = std::make_unique<Engine::cFileManager>(m_folders.bundle(), "pack"); }

    // Declared before m_files so that it is destroyed after it: the file manager goes while its
    // folders still exist.
    TempFolders m_folders;
    std::unique_ptr<Engine::cFileManager> m_files;
};

// A missing tag is a non-fatal failure, after which an empty document stands in. The caller's next
// assertion then fails in the ordinary way instead of going through a null pointer.
const iXML& child(const iXML& node, const char* tag)
{
    iXML* out = nullptr;
    EXPECT_TRUE(node.getChild(tag, out)) << "no child " << tag;
    static cXML empty;
    return out ? *out : empty;
}

} // namespace

TEST_F(XmlFile, FileThatCannotBeOpenedSetsTheLastErrorAndIsNotLoaded)
{
    mount();
    LogCapture log;
    // Seeding a stale message shows that the constructor replaces the text and does not merely
    // leave or extend what was there.
    Engine::getLastError() = "earlier";
    const cXML doc("nothere.xml");
    EXPECT_FALSE(doc.isLoaded());
    EXPECT_EQ(doc.size(), 0u);
    EXPECT_EQ(Engine::getLastError(), "Cannot open file. Filename: nothere.xml");
    EXPECT_TRUE(log.contains("Cannot open file. Filename: nothere.xml")) << log.text();
    EXPECT_TRUE(log.contains("File 'nothere.xml' not found.")) << log.text();
}

TEST_F(XmlFile, EmptyFileIsAnEmptyDocumentWithoutError)
{
    put("empty.xml", "");
    mount();
    // The stale text has to be gone afterwards: loading by file name clears the last error even
    // when there is nothing to parse. The buffer constructor leaves it alone.
    Engine::getLastError() = "earlier";
    const cXML doc("empty.xml");
    EXPECT_TRUE(doc.isLoaded());
    EXPECT_EQ(doc.size(), 0u);
    EXPECT_EQ(Engine::getLastError(), "");
}

TEST_F(XmlFile, FirstByteChoosesBinaryOrText)
{
    // 17 is the exact length of the text: 9 for the opening r with its attribute, 4 for c and 4
    // for the closing tag.
    const cXML source("<r k=\"v\"><c/></r>", 17);
    ASSERT_TRUE(source.isLoaded());
    struct Case {
        const char* name;
        std::string content;
        bool loaded;
        const char* shape;
    };
    // The second argument of xmlShape supplies the name printed for the root. The document that
    // fails to load therefore still prints as a bare r, which shows that it has neither attributes
    // nor children.
    const Case cases[] = {
        {"binary.xml", toBinaryXml(source), true, "r{k=v}(c)"},
        {"looks_like_text.xml", "><r k=\"v\"/>", false, "r"},
        {"blank_first.xml", " <r k=\"v\"><c/></r>", true, "r{k=v}(c)"},
        {"bom_first.xml", "\xEF\xBB\xBF<r k=\"v\"><c/></r>", true, "r{k=v}(c)"},
    };
    // The table is walked twice because all files have to exist before mount() lists the folder.
    for (const Case& c : cases)
        put(c.name, c.content);
    mount();
    for (const Case& c : cases) {
        LogCapture log;
        const cXML doc(c.name);
        EXPECT_EQ(doc.isLoaded(), c.loaded) << c.name << ": " << Engine::getLastError();
        EXPECT_EQ(xmlShape(doc, "r"), c.shape) << c.name;
        EXPECT_EQ(log.contains("(EE) XML error: "), !c.loaded) << log.text();
    }
}

TEST_F(XmlFile, ParseErrorIsLoggedWithTheFileNameAndKeepsTheNodesRead)
{
    // The closing tag of r is missing, so the parser reaches the end of the file with r open. By
    // then r and a are already in the tree, and they stay there.
    put("bad.xml", "<r><a/>");
    mount();
    LogCapture log;
    const cXML doc("bad.xml");
    EXPECT_FALSE(doc.isLoaded());
    EXPECT_EQ(xmlShape(doc), "r(a)");
    EXPECT_TRUE(log.contains("(EE) XML error: " + Engine::getLastError() + ", filename: bad.xml."))
        << log.text();
    // A result of 0 from rfind with start position 0 means "begins with". The character number
    // that follows is deliberately left open.
    EXPECT_EQ(Engine::getLastError().rfind("no element found line 1 char ", 0), 0u) << Engine::getLastError();
}

TEST_F(XmlFile, DocumentIsAnXmlResourceNamedByItsPath)
{
    put("sys/units.xml", "<units/>");
    mount();
    // The file on disk is lower case. The lookup ignores case, while getName() gives back the
    // spelling passed in.
    cXML doc("Sys/Units.XML");
    EXPECT_TRUE(doc.isLoaded());
    EXPECT_EQ(doc.getName(), "Sys/Units.XML");
    EXPECT_EQ(doc.getType(), Engine::iResource::RT_XML);
    // The document lives on the stack, so release() may only report that no holder is left and
    // must not delete it. The tag is read afterwards to confirm that.
    EXPECT_TRUE(doc.release());
    EXPECT_EQ(doc.getTag(), "units");
}

TEST_F(XmlFile, CopiedElementTakesTheSourceContentThenItsOwn)
{
    put("units.xml", R"(<units>
  <list>
    <tank speed="1" armor="5">tank text<gun dmg="3"/><gun dmg="4"><barrel/></gun><track/></tank>
  </list>
  <mine copy="list/tank" speed="9"><gun dmg="7"/><track remove="1"/><track w="2"/><new/></mine>
  <copy_root copy="list" remove="1"/>
</units>)");
    mount();
    LogCapture log;
    const cXML doc("units.xml");
    ASSERT_TRUE(doc.isLoaded()) << Engine::getLastError();
    const iXML& mine = child(doc, "mine");
    // speed=9 replaces the copied 1, and armor=5 comes from the source. The first own gun merges
    // into the first copied gun, turning dmg 3 into 7, while the second keeps its barrel. The
    // copied track is removed before the one with w=2 is added.
    EXPECT_EQ(xmlShape(mine, "mine"), "mine{armor=5,speed=9}(gun{dmg=7} gun{dmg=4}(barrel) new track{w=2})");
    // A copy brings attributes and children but not the text of the source element.
    EXPECT_EQ(mine.getText().find(L"tank"), cWString::npos);
    // "remove" on an element without a merged parent is dropped, as "copy" is.
    EXPECT_EQ(xmlShape(child(doc, "copy_root"), "c"), "c(tank{armor=5,speed=1}(gun{dmg=3} gun{dmg=4}(barrel) track))");
    EXPECT_FALSE(log.contains("Invalid copy_path")) << log.text();
}

TEST_F(XmlFile, MergedChildrenMatchByPositionInARunOfTheSameTag)
{
    // In m both own a elements land on the source a with i=1, so x is first 1 and then 2. If the
    // position were counted on across b, x=2 would end up on the a with i=2.
    put("runs.xml", R"(<r>
  <src><a i="1"><deep d="1"/></a><a i="2"/><b i="1"/></src>
  <m copy="src"><a x="1"><deep k="v"/></a><b x="1"/><a x="2"/></m>
  <n copy="src"><a remove="1"/><a x="3"/><a x="4"/></n>
</r>)");
    mount();
    const cXML doc("runs.xml");
    ASSERT_TRUE(doc.isLoaded()) << Engine::getLastError();
    // After b the second a is again the first of its run.
    EXPECT_EQ(xmlShape(child(doc, "m"), "m"), "m(a{i=1,x=2}(deep{d=1,k=v}) a{i=2} b{i=1,x=1})");
    // Removal drops every a; the rest of the run is added anew.
    EXPECT_EQ(xmlShape(child(doc, "n"), "n"), "n(a{x=3} a{x=4} b{i=1})");
}

TEST_F(XmlFile, MissingCopyPathIsLoggedOncePerComponent)
{
    // Both slash kinds separate components, and in a raw string the backslash needs no escape. The
    // path splits into nope, deeper and x.
    put("missing.xml", R"(<r><e copy="nope/deeper\x" own="1"><c/></e></r>)");
    mount();
    LogCapture log;
    const cXML doc("missing.xml");
    EXPECT_TRUE(doc.isLoaded());
    EXPECT_EQ(xmlShape(doc), "r(e{own=1}(c))");
    // The walk does not stop at the first component that is not found, so one bad path of three
    // parts gives three messages. The element still loads with its own content.
    EXPECT_EQ(log.count("Invalid copy_path: "), 3) << log.text();
    for (const char* component : {"nope", "deeper", "x"})
        EXPECT_TRUE(log.contains(std::string("Invalid copy_path: ") + component)) << log.text();
}

TEST_F(XmlFile, CopyOfTheElementItselfOrAnAncestorIsRefused)
{
    // Copying an element into itself or into its own descendant would make the tree contain
    // itself. Each case expects one warning, the copy attribute gone and the element's own
    // attributes and children kept.
    const std::pair<const char*, const char*> cases[] = {
        {R"(<r><a copy="a" k="1"/></r>)", "r(a{k=1})"},
        {R"(<r><a k="1"><b copy="a"/></a></r>)", "r(a{k=1}(b))"},
        {R"(<r k="1"><a><b copy="" j="2"/></a></r>)", "r{k=1}(a(b{j=2}))"},
        {R"(<r copy="" k="1"/>)", "r{k=1}"},
    };
    // The files are named by position, so both loops must run over the table in the same order for
    // self0.xml to belong to the first case.
    int index = 0;
    for (const auto& c : cases)
        put("self" + std::to_string(index++) + ".xml", c.first);
    mount();
    index = 0;
    for (const auto& c : cases) {
        LogCapture log;
        const cXML doc("self" + std::to_string(index++) + ".xml");
        EXPECT_TRUE(doc.isLoaded()) << c.first;
        EXPECT_EQ(xmlShape(doc), c.second) << c.first;
        EXPECT_EQ(log.count("Invalid copy_path: "), 1) << c.first << "\n" << log.text();
    }
}

TEST_F(XmlFile, LoadingAndDeletingDocumentsLeavesNoHeapBlockBehind)
{
    // Every way a string longer than its in-place buffer gets into a node:
    // long tags, names and values, copies, merges, removals.
    const std::string lt = "a_tag_longer_than_any_in_place_string";
    const std::string ln = "a_name_longer_than_any_in_place_string";
    put("strings.xml", "<r><holder><" + lt + "/></holder><src " + ln + "=\"1\" v=\"a long value\"><" + lt +
                           " k=\"x\"/><b/></src>"
                           "<y copy=\"holder\"/><z copy=\"src\" v=\"another long value\"><" + lt +
                           " k=\"a longer merged value\"/><b remove=\"1\"/><b w=\"wide \xC3\xA9\xC3\xA9\"/></z></r>");
    mount();
    // uordblks is glibc's count of allocated heap bytes, read through the variant with size_t
    // fields.
    const auto inUse = [] { return mallinfo2().uordblks; };
    // The ASSERT macros return from the enclosing function and need it to return void. A failure
    // in here leaves this lambda and not the test. The round trip through the binary form puts the
    // nodes built by that reader under the same check.
    const auto loadAndDelete = [] {
        auto doc = std::make_unique<cXML>("strings.xml");
        ASSERT_TRUE(doc->isLoaded()) << Engine::getLastError();
        const std::string binary = toBinaryXml(*doc);
        auto back = cXML::fromBinary(reinterpret_cast<const uint8_t*>(binary.data()), binary.size());
        ASSERT_TRUE(back->isLoaded());
    };
    // One unmeasured round lets allocations that happen once and stay, such as function-local
    // statics, take place before the baseline is read.
    loadAndDelete();
    const size_t before = inUse();
    for (int i = 0; i < 50; ++i)
        loadAndDelete();
    // The slack of 1024 bytes covers incidental growth. Spread over 50 rounds, a leak of 21 bytes
    // per round already adds up to 1050 and fails.
    EXPECT_LT(inUse(), before + 1024) << "heap bytes in use grew from " << before;

    // Checks that the long strings really reached the nodes, since a load that dropped them would
    // pass the heap check for the wrong reason.
    auto doc = std::make_unique<cXML>("strings.xml");
    EXPECT_EQ(xmlShape(child(*doc, "y"), "y"), "y(" + lt + ")");
    EXPECT_EQ(xmlShape(child(*doc, "z"), "z"),
              "z{" + ln + "=1,v=another long value}(" + lt + "{k=a longer merged value} b{w=wide \xC3\xA9\xC3\xA9})");
}

TEST_F(XmlFile, CopyThatWouldNestTooDeepIsRefused)
{
    // The source chain has 200 levels; a copy into an element at depth d
    // reaches d + 199.
    auto document = [](size_t targetDepth) {
        std::string text = "<r>";
        for (int i = 0; i < 200; ++i)
            text += "<d>";
        for (int i = 0; i < 200; ++i)
            text += "</d>";
        // r is depth 1 and z sits one below the last e, so targetDepth - 2 wrappers are needed.
        // For a depth of 4 this writes two e elements: r, e, e, z.
        for (size_t i = 2; i < targetDepth; ++i)
            text += "<e>";
        text += "<z copy=\"d\"/>";
        for (size_t i = 2; i < targetDepth; ++i)
            text += "</e>";
        return text + "</r>";
    };
    // z at kMaxDepth - 199 makes the deepest copied node land exactly on kMaxDepth. One level
    // further down it would be kMaxDepth + 1, so the two files straddle the limit.
    put("fits.xml", document(cXML::kMaxDepth - 199));
    put("too_deep.xml", document(cXML::kMaxDepth - 198));
    mount();

    LogCapture log;
    const cXML fits("fits.xml");
    EXPECT_FALSE(log.contains("Invalid copy_path")) << log.text();
    const cXML tooDeep("too_deep.xml");
    EXPECT_TRUE(log.contains("Invalid copy_path: d")) << log.text();

    // Follows the chain of e elements to its end and returns the z found there, or null unless
    // there is exactly one. The null result lets the test stop at the assertions below before it
    // dereferences anything.
    auto innermost = [](const iXML& doc) {
        const iXML* node = &doc;
        iXML* next = nullptr;
        while (node->getChild("e", next))
            node = next;
        return node->getChildCount("z") == 1 ? &child(*node, "z") : nullptr;
    };
    ASSERT_NE(innermost(fits), nullptr);
    ASSERT_NE(innermost(tooDeep), nullptr);
    EXPECT_EQ(innermost(fits)->getChildCount("d"), 1u);
    // A refused copy is dropped as a whole: z stays empty and is not filled down to the permitted
    // depth.
    EXPECT_EQ(innermost(tooDeep)->getChildCount(), 0u);
}

TEST_F(XmlFile, CopiesThatMultiplyTheDocumentAreCapped)
{
    // Every level holds two copies of the level before: 2^20 nodes uncapped.
    std::string text = "<r><l0><n/><n/></l0>";
    // Both a elements of a level name the level written just before it, so l3 refers to l2 twice
    // and each level doubles the content of the last.
    for (int i = 1; i <= 20; ++i)
        text += "<l" + std::to_string(i) + "><a copy=\"l" + std::to_string(i - 1) + "\"/><a copy=\"l" +
                std::to_string(i - 1) + "\"/></l" + std::to_string(i) + ">";
    put("doubling.xml", text + "</r>");
    mount();
    LogCapture log;
    const cXML doc("doubling.xml");
    EXPECT_TRUE(doc.isLoaded());
    EXPECT_TRUE(log.contains("Invalid copy_path: l")) << log.text();
    // The bound of 524288 nodes only proves that a cap took effect. The test does not fix where
    // the cap lies, and a refused copy leaves the document loaded.
    EXPECT_LT(xmlNodeCount(doc), size_t(1) << 19);
}

// Cross-file references, through a resource manager or loaded directly.
class XmlCrossFile : public XmlFile, public ::testing::WithParamInterface<bool> {
protected:
    // With the parameter false no registry is created and references load their documents
    // directly. The registry comes after mount() because its getXML() asks the file manager
    // whether a file exists.
    void mountWithRegistry()
    {
        mount();
        if (GetParam())
            m_registry = std::make_unique<DocumentRegistry>();
    }
    // Deletes the registered documents while the file manager of the base fixture is still alive.
    // A test that has already reset the registry loses nothing here, as resetting a null pointer
    // does nothing.
    void TearDown() override { m_registry.reset(); }

    std::unique_ptr<DocumentRegistry> m_registry;
};

TEST_P(XmlCrossFile, ReferenceNamesADocumentAndAPathInIt)
{
    put("units.xml", R"(<units v="1"><list><tank speed="1" armor="5">text<gun/></tank></list></units>)");
    // The part before the bar is the file and the part after it the path. b reaches the same tank
    // as a through another case and a backslash, c takes the whole root with v=1, and d names a
    // file that does not exist.
    put("level.xml", R"(<level>
  <a copy="units.xml|list/tank" speed="9"/>
  <b copy="UNITS.XML|list\tank"><gun k="1"/></b>
  <c copy="units.xml|"/>
  <d copy="none.xml|list" own="1"/>
</level>)");
    mountWithRegistry();
    LogCapture log;
    Engine::getLastError() = "earlier";
    const cXML doc("level.xml");
    ASSERT_TRUE(doc.isLoaded()) << Engine::getLastError();
    EXPECT_EQ(Engine::getLastError(), "");
    EXPECT_EQ(xmlShape(doc, "level"),
              "level(a{armor=5,speed=9}(gun) b{armor=5,speed=1}(gun{k=1}) "
              "c{v=1}(list(tank{armor=5,speed=1}(gun))) d{own=1})");
    EXPECT_EQ(child(doc, "a").getText(), L"");
    EXPECT_EQ(log.count("Invalid copy_path: "), 1) << log.text();
    // A missing document is reported once with the complete reference, unlike a missing path,
    // which is reported by component.
    EXPECT_TRUE(log.contains("Invalid copy_path: none.xml|list")) << log.text();
    if (m_registry) {
        // One request per reference: units.xml is asked for three times and none.xml once. Reusing
        // the loaded document is left to the registry.
        EXPECT_EQ(m_registry->requests, 4);
    }
}

TEST_P(XmlCrossFile, ReferenceIntoADocumentStillBeingBuiltIsRefused)
{
    // Loading x pulls in b.xml, whose y refers back to a.xml while that is unfinished. y keeps
    // just w=1, and x receives it. self names its own file in another case and is refused too,
    // although z stands before it.
    put("a.xml", R"(<a><x copy="b.xml|y"/><z v="1"/><self copy="A.xml|z" s="1"/></a>)");
    put("b.xml", R"(<b><y copy="a.xml|z" w="1"/></b>)");
    mountWithRegistry();
    LogCapture log;
    const cXML doc("a.xml");
    ASSERT_TRUE(doc.isLoaded()) << Engine::getLastError();
    EXPECT_EQ(xmlShape(doc), "a(self{s=1} x{w=1} z{v=1})");
    EXPECT_TRUE(log.contains("Invalid copy_path: a.xml|z")) << log.text();
    EXPECT_TRUE(log.contains("Invalid copy_path: A.xml|z")) << log.text();
    EXPECT_EQ(log.count("Invalid copy_path: "), 2) << log.text();
}

TEST_P(XmlCrossFile, FailedReferencedLoadDoesNotLeaveItsErrorBehind)
{
    put("broken.xml", "<b><y/>");
    put("main.xml", R"(<m><x copy="broken.xml|y" k="1"/></m>)");
    mountWithRegistry();
    LogCapture log;
    const cXML doc("main.xml");
    EXPECT_TRUE(doc.isLoaded());
    // The failed parse of broken.xml is seen in the log alone. The last error describes the
    // document that was asked for, and main.xml did load.
    EXPECT_EQ(Engine::getLastError(), "");
    EXPECT_EQ(xmlShape(doc), "m(x{k=1})");
    EXPECT_TRUE(log.contains("filename: broken.xml")) << log.text();
}

TEST_P(XmlCrossFile, CopiesOutliveTheirSourceAndTakeOwnValuesOfAnyLength)
{
    // Short and long values, narrow and wide, replaced by longer and shorter ones.
    const std::string e5 = "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9";
    const std::string zh6 = "\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD";
    put("source.xml", "<s><item a=\"1\" b=\"a long value from the source file\" c=\"" + e5 + "\">"
                      "<part p=\"first part of the source\"/><part p=\"2\"/><gone g=\"removed later\"/>"
                      "<a_tag_longer_than_any_in_place_string/></item>"
                      "<holder><a_tag_longer_than_any_in_place_string/></holder></s>");
    put("target.xml", "<t><x copy=\"source.xml|item\" a=\"now a much longer value than before\" b=\"s\">"
                      "<part p=\"" + zh6 + "\"/><gone remove=\"1\"/><gone g=\"added back\"/>"
                      "<extra e=\"added after the copy\"/></x><y copy=\"source.xml|holder\"/></t>");
    mountWithRegistry();
    auto doc = std::make_unique<cXML>("target.xml");
    ASSERT_TRUE(doc->isLoaded()) << Engine::getLastError();
    // Without a registry the source document is gone once the load ends;
    // with one, it goes now.
    m_registry.reset();
    // Read after the source is gone, so a node still pointing into the source document would show
    // up here.
    const iXML& x = child(*doc, "x");
    // a grows from one character to a long value, b shrinks to one, and c keeps the copied text.
    // The copied gone is removed and a new one added, so its old value must not reappear.
    EXPECT_EQ(xmlShape(x, "x"), "x{a=now a much longer value than before,b=s,c=" + e5 +
                                    "}(a_tag_longer_than_any_in_place_string extra{e=added after the copy} "
                                    "gone{g=added back} part{p=" + zh6 + "} part{p=2})");
    EXPECT_EQ(xmlShape(child(*doc, "y"), "y"), "y(a_tag_longer_than_any_in_place_string)");
    EXPECT_EQ(x.getAttribute("c"), L"\u00E9\u00E9\u00E9\u00E9\u00E9");
}

// The generator gives the two runs readable names in place of 0 and 1.
INSTANTIATE_TEST_SUITE_P(, XmlCrossFile, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "ThroughResourceManager" : "Direct"; });

TEST_F(XmlFile, WritersCreateFilesThroughTheFileManager)
{
    EXPECT_EQ(Engine::writeTextFile("out/none.txt", "x"), 0u);  // no file manager yet
    mount();

    const cString text = "h\xC3\xA9llo";
    EXPECT_EQ(Engine::writeTextFile("out/Notes.txt", text), text.size());
    // Written as Notes.txt and opened as notes.txt: names are matched without regard to case.
    Engine::FilePtr file(m_files->open("out/notes.txt"));
    ASSERT_TRUE(file);
    std::string back(file->getSize(), '\0');
    EXPECT_EQ(file->read(back.data(), back.size()), text.size());
    EXPECT_EQ(back, text);
    file.reset();

    // Above U+FFFF: a surrogate pair; a pair already in the text passes unchanged.
    cWString wide = L"a";
    wide.push_back(static_cast<wchar_t>(0x1F600));
    wide.push_back(static_cast<wchar_t>(0xD83D));
    wide.push_back(static_cast<wchar_t>(0xDE00));
    // Two bytes for the byte order mark, two for a and four for each of the two surrogate pairs
    // make 12.
    EXPECT_EQ(Engine::writeUtf16File("out/wide.txt", wide), 12u);
    file.reset(m_files->open("out/wide.txt"));
    ASSERT_TRUE(file);
    back.assign(file->getSize(), '\0');
    file->read(back.data(), back.size());
    // 0x1F600 becomes the units D83D and DE00, stored low byte first as 3D D8 00 DE. The literal
    // is split so that the a is not read as part of the hex escape before it, and the explicit
    // length keeps the zero bytes.
    EXPECT_EQ(back, std::string("\xFF\xFE" "a\0" "\x3D\xD8\x00\xDE" "\x3D\xD8\x00\xDE", 12));
}

TEST_F(XmlFile, Utf16FileWrittenByTheEngineLoadsBack)
{
    // Mounting comes first here because the writer needs a file manager. Unlike files from put(),
    // one written through it can be opened afterwards.
    mount();
    cWString text = L"<r a=\"\u00E9\">";
    text.push_back(static_cast<wchar_t>(0x1F600));
    text += L"</r>";
    ASSERT_GT(Engine::writeUtf16File("sys/wide.xml", text), 0u);
    const cXML doc("sys/wide.xml");
    ASSERT_TRUE(doc.isLoaded()) << Engine::getLastError();
    EXPECT_EQ(doc.getAttribute("a"), L"\u00E9");
    // The single character written comes back as two: the loader stores UTF-16 units even where
    // wchar_t could hold the whole code point.
    EXPECT_EQ(doc.getText(), (std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}));
}
