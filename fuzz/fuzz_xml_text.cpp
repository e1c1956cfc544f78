// Arbitrary bytes as an XML text buffer (server answers arrive this way);
// every document read is written in the binary form and must read back the
// same. The bytes are also loaded as a file of the writable folder, where
// copy references and merging apply.

#include "cXML.h"

#include "FuzzFolders.h"
#include "Platform.h"
#include "file/cFileManager.h"

#include "../tests/Engine/xml/BinaryXml.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

bool sameTree(const Engine::iXML& a, const Engine::iXML& b)
{
    if (a.getText() != b.getText() || a.getAttributes() != b.getAttributes() ||
        a.getChildCount() != b.getChildCount())
        return false;
    auto ia = a.childrenBegin();
    auto ib = b.childrenBegin();
    for (; ia != a.childrenEnd(); ++ia, ++ib)
        if (ia->first != ib->first || !sameTree(*ia->second, *ib->second))
            return false;
    return true;
}

// Whether every text and value fits the binary form.
bool fitsBinary(const Engine::iXML& node)
{
    if (node.getText().size() > Engine::cXML::kMaxBinaryUnits)
        return false;
    for (auto it = node.attributesBegin(); it != node.attributesEnd(); ++it)
        if (it->second.size() > Engine::cXML::kMaxBinaryUnits)
            return false;
    for (auto it = node.childrenBegin(); it != node.childrenEnd(); ++it)
        if (!fitsBinary(*it->second))
            return false;
    return true;
}

void readEverything(const Engine::iXML& node)
{
    int i = 0;
    node.getNode("a", i);
    Engine::cColor colour;
    node.getNode("c", colour);
    (void)node.toVector2();
    (void)node.toULong();
    (void)node.getAttribute("id");
    Engine::iXML::ChildList all;
    node.getChildrenWhere("a", {{"id", L"1"}}, all);
    for (auto it = node.childrenBegin(); it != node.childrenEnd(); ++it)
        readEverything(*it->second);
}

// A file manager over a temporary bundle and writable folder holding
// "input.xml" (rewritten for every input) and "other.xml" (a fixed document
// that copy references may name).
class FileFixture {
public:
    FileFixture() : m_root(fuzz::makeTempFolders("fuzz-xml"))
    {
        write("input.xml", "");
        write("other.xml", "<o a=\"1\"><list><e k=\"v\"><i/><i/></e><e/></list><x/></o>");
        m_files = std::make_unique<Engine::cFileManager>(m_root + "/bundle", "pack");
    }
    void write(const std::string& name, const std::string& bytes) const
    {
        fuzz::writeFile(m_root + "/documents/" + name, bytes);
    }

private:
    std::string m_root;
    std::unique_ptr<Engine::cFileManager> m_files;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > INT_MAX)
        return 0;
    const Engine::cXML doc(reinterpret_cast<const char*>(data), static_cast<int>(size));
    readEverything(doc);

    const std::string binary = toBinaryXml(doc);
    const auto back = Engine::cXML::fromBinary(reinterpret_cast<const uint8_t*>(binary.data()), binary.size());
    if (fitsBinary(doc) && (!back->isLoaded() || !sameTree(doc, *back)))
        std::abort();

    // Only text goes through the file: a leading ">" selects the binary form.
    if (size > 0 && data[0] != '>') {
        static FileFixture files;
        files.write("input.xml", std::string(reinterpret_cast<const char*>(data), size));
        const Engine::cXML loaded("input.xml");
        readEverything(loaded);
    }
    return 0;
}
