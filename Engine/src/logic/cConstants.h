#pragma once
// The constants service: the sections of "sys/constants.xml", read once.

#include "iConstants.h"

#include <locale>
#include <map>
#include <memory>
#include <sstream>

namespace Engine {

class iXML;

// Gives a document back to its holder: the last use deletes it.
struct sDocumentRelease {
    void operator()(iXML* document) const;
};
using DocumentPtr = std::unique_ptr<iXML, sDocumentRelease>;

// The document of that file from the resource manager (read directly when
// there is none); null when the file does not exist.
DocumentPtr loadDocument(const cString& fileName);

// Section name -> key name -> value text; names compare byte by byte.
using cSectionTable = std::map<cString, std::map<cString, cWString>>;

// Adds the sections of an XML file to the table: every child of the root is
// a section, its attributes are the keys (a later value of a key replaces an
// earlier one); deeper elements are not read. The document comes from the
// resource manager and is deleted afterwards. A missing or broken file adds
// what was read, possibly nothing.
void readSectionFile(const cString& fileName, cSectionTable& sections);
// The same for a document already read.
void readSections(const iXML& document, cSectionTable& sections);

// Scalar value texts: standard wide streams in the C locale. Reading an empty
// text leaves the output unchanged; a text that is not a number reads as 0.
template <class T>
void readScalarText(const cWString& text, T& out)
{
    std::wistringstream in(text);
    in.imbue(std::locale::classic());
    in >> out;
}

// Bools as 1 or 0, floats with six significant digits.
template <class T>
cWString scalarText(T value)
{
    std::wostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

class cConstants : public iConstants {
public:
    explicit cConstants(const cString& fileName);
    ~cConstants() override;

    bool getBool(const cString& section, const cString& key, bool& out, bool def) override;
    bool getInt(const cString& section, const cString& key, int& out, int def) override;
    bool getUInt(const cString& section, const cString& key, unsigned int& out, unsigned int def) override;
    bool getLong(const cString& section, const cString& key, int32_t& out, int32_t def) override;
    bool getULong(const cString& section, const cString& key, uint32_t& out, uint32_t def) override;
    bool getFloat(const cString& section, const cString& key, float& out, float def) override;

    bool getColor(const cString& section, const cString& key, cColor& out) override;
    bool getVector3(const cString& section, const cString& key, cVector3& out) override;
    bool getString(const cString& section, const cString& key, cString& out) override;
    bool getWString(const cString& section, const cString& key, cWString& out) override;

    // Lookup with a default: a missing key is stored with the default's text;
    // the output is always read from the stored text.
    template <class T>
    bool getPropertyT(const cString& section, const cString& key, T& out, T def);

    const cString& getFileName() const { return m_fileName; }

private:
    // The stored text of the key, or null after creating it with an empty text.
    const cWString* findOrCreate(const cString& section, const cString& key);

    cSectionTable m_sections;
    cString m_fileName;
};

} // namespace Engine
