/*
 * Loads a table of sections and keys from an XML file and answers typed lookups in it. Documents
 * come from the resource manager when there is one, and the deleter hands them back after their
 * attributes have been copied into the table. Lookups also write: a missing key is added, with the
 * text of the default for scalars and an empty text for the other types, so later calls see it as
 * present.
 */
#include "cConstants.h"

#include "Conversions.h"
#include "cXML.h"
#include "iResourceManager.h"


namespace Engine {

void sDocumentRelease::operator()(iXML* document) const
{
    // Resources are shared, so a release that returns false means the document must stay alive. A
    // document that is no iResource has a single owner and is deleted at once.
    if (auto* resource = dynamic_cast<iResource*>(document))
        if (!resource->release())
            return;
    delete document;
}

DocumentPtr loadDocument(const cString& fileName)
{
    if (iResourceManager::m_this)
        return DocumentPtr(iResourceManager::m_this->getXML(fileName));
    return DocumentPtr(new cXML(fileName));
}

void readSectionFile(const cString& fileName, cSectionTable& sections)
{
    const DocumentPtr document = loadDocument(fileName);
    if (document)
        readSections(*document, sections);
}

void readSections(const iXML& document, cSectionTable& sections)
{
    for (auto child = document.childrenBegin(); child != document.childrenEnd(); ++child) {
        // Indexing creates the section even when it has no attributes, and a repeated section name
        // merges into the first one.
        auto& section = sections[child->first];
        const iXML* element = child->second;
        for (auto attribute = element->attributesBegin(); attribute != element->attributesEnd(); ++attribute)
            section[attribute->first] = attribute->second;
    }
}

cConstants::cConstants(const cString& fileName) : m_fileName(fileName)
{
    readSectionFile(m_fileName, m_sections);
}

cConstants::~cConstants() = default;

// The first lookup of a missing key returns null and the caller's output stays untouched. A second
// one finds the empty text and returns it. The pointer stays valid while the entry exists, as map
// nodes do not move.
const cWString* cConstants::findOrCreate(const cString& section, const cString& key)
{
    auto& keys = m_sections[section];
    const auto found = keys.find(key);
    if (found != keys.end())
        return &found->second;
    keys.emplace(key, cWString());
    return nullptr;
}

template <class T>
bool cConstants::getPropertyT(const cString& section, const cString& key, T& out, T def)
{
    auto& keys = m_sections[section];
    auto found = keys.find(key);
    const bool present = found != keys.end();
    if (!present)
        found = keys.emplace(key, scalarText(def)).first;
    // Reading the stored text back makes the first call agree with later ones: a float default of
    // 0.1234567 is stored as "0.123457" and read as that. A different default in a later call has
    // no effect.
    readScalarText(found->second, out);
    return present;
}

bool cConstants::getBool(const cString& section, const cString& key, bool& out, bool def)
{
    return getPropertyT(section, key, out, def);
}

bool cConstants::getInt(const cString& section, const cString& key, int& out, int def)
{
    return getPropertyT(section, key, out, def);
}

bool cConstants::getUInt(const cString& section, const cString& key, unsigned int& out, unsigned int def)
{
    return getPropertyT(section, key, out, def);
}

bool cConstants::getLong(const cString& section, const cString& key, int32_t& out, int32_t def)
{
    return getPropertyT(section, key, out, def);
}

bool cConstants::getULong(const cString& section, const cString& key, uint32_t& out, uint32_t def)
{
    return getPropertyT(section, key, out, def);
}

bool cConstants::getFloat(const cString& section, const cString& key, float& out, float def)
{
    return getPropertyT(section, key, out, def);
}

bool cConstants::getColor(const cString& section, const cString& key, cColor& out)
{
    const cWString* text = findOrCreate(section, key);
    if (text)
        out << *text;
    return text != nullptr;
}

bool cConstants::getVector3(const cString& section, const cString& key, cVector3& out)
{
    const cWString* text = findOrCreate(section, key);
    if (text)
        out << *text;
    return text != nullptr;
}

bool cConstants::getString(const cString& section, const cString& key, cString& out)
{
    const cWString* text = findOrCreate(section, key);
    if (text)
        out = cString(*text);
    return text != nullptr;
}

bool cConstants::getWString(const cString& section, const cString& key, cWString& out)
{
    const cWString* text = findOrCreate(section, key);
    if (text)
        out = *text;
    return text != nullptr;
}

} // namespace Engine
