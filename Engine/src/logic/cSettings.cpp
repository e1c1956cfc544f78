/*
 * Keeps settings as text in a table of sections and keys, reads that table from an XML file on
 * construction and writes it back on destruction. Typed getters and setters are thin converters
 * over two shared steps, a lookup that adds missing keys and a store that overwrites. Loading
 * salvages what it can from a damaged file and moves a damaged file in the common folder aside, so
 * that the next save does not overwrite it. Saving renders the table to UTF-16 XML and remembers
 * its last error code, so that a repeated failure is logged once.
 */
#include "cSettings.h"

#include "Conversions.h"
#include "FileHelpers.h"
#include "cXML.h"
#include "Platform.h"
#include "iFileManager.h"
#include "iXML.h"

#include <cerrno>
#include <ios>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace Engine {

namespace {

// Names are written byte by byte, one character each.
void appendBytes(cWString& out, const cString& name)
{
    // The step through unsigned char stops a byte above 127 from being sign-extended into a
    // different wide character where char is signed.
    for (const char c : name)
        out += static_cast<wchar_t>(static_cast<unsigned char>(c));
}

// Whether the name, written byte by byte, is an XML name. Only ASCII names
// are: a byte of a UTF-8 sequence written as a character of its own is none
// (or not the same name when read back), and element names of other scripts
// are cut down to one byte per character by the reader.
bool isWritableName(const cString& name)
{
    if (name.empty())
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool start = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
        const bool inner = (c >= '0' && c <= '9') || c == '-' || c == '.';
        // Digits, '-' and '.' count only after the first character: "a9" passes, while "9a" fails
        // at index 0.
        if (!(start || (i > 0 && inner)))
            return false;
    }
    return true;
}

// The lower-case, forward-slash form of a name, used for the damaged copy and in log lines:
// "Data\User.XML" becomes "data/user.xml".
cString diskName(const cString& name)
{
    cString normal(name);
    normal.toLower();
    replaceTokens(normal, '\\', '/');
    return normal;
}

} // namespace

// Works in one pass over the input, so the ampersand of a replacement is not escaped again. The
// reserved size is only a lower bound: "a&b" grows from 3 characters to 7.
cWString escapeXmlText(const cWString& text)
{
    cWString out;
    out.reserve(text.size());
    for (const wchar_t c : text) {
        switch (c) {
        case L'&': out += L"&amp;"; break;
        case L'<': out += L"&lt;"; break;
        case L'>': out += L"&gt;"; break;
        case L'"': out += L"&quot;"; break;
        case L'\'': out += L"&apos;"; break;
        default: out += c; break;
        }
    }
    return out;
}

// Reports success as true and, if error is not null, also hands out the code, which is 0 on
// success. Without a file manager nothing is written and the code is ENOENT.
bool replaceUtf16File(const cString& name, const cWString& text, int* error)
{
    iFileManager* files = iFileManager::m_this;
    const std::string bytes = encodeUtf16File(text);
    const int result = files ? files->replaceCommonFile(name, bytes.data(), bytes.size()) : ENOENT;
    if (error)
        *error = result;
    return result == 0;
}

// Rethrows the exception so that the catch clauses can sort it by type. A null pointer is answered
// before that, because rethrowing one is undefined.
cString describeException(std::exception_ptr error)
{
    try {
        if (error)
            std::rethrow_exception(error);
        return "no error";
    } catch (const char* text) {
        // Building a string from a null pointer is undefined, so a thrown null gets a text of its
        // own.
        return text ? cString(text) : cString("null text");
    } catch (const std::string& text) {   // also Engine::cString
        return text;
    } catch (const cWString& text) {
        return cString(text);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

cSettings::cSettings(const cString& fileName) : m_fileName(fileName)
{
    load();
}

// An empty reason means that no fault has been found so far, and each later stage depends on it. A
// file that does not exist is no fault: the table stays empty and nothing is logged.
void cSettings::load()
{
    iFileManager* files = iFileManager::m_this;
    if (!files || !files->exists(m_fileName))
        return;

    // The bytes are read here, not through the resource manager, so that a
    // damaged file can be told from a good one.
    cString reason;
    std::vector<char> data;
    try {
        FilePtr file(files->open(m_fileName));
        if (!file) {
            reason = "it cannot be opened";
        } else {
            const uint32_t size = file->getSize();
            // The limit is checked before the resize, so a huge file costs no allocation.
            if (size > kMaxFileSize) {
                reason = "it holds " + std::to_string(size) + " bytes";
            } else {
                data.resize(size);
                if (size && file->read(data.data(), size) != size)
                    reason = "it cannot be read whole";
            }
        }
    } catch (...) {
        reason = describeException(std::current_exception());
    }
    // An oversized or unopened file also leaves data empty, but it keeps the more exact reason
    // found above.
    if (reason.empty() && data.empty())
        reason = "it is empty";

    if (reason.empty()) {
        // Cleared first, so that any text found after parsing belongs to this document and not to
        // an earlier one.
        getLastError().clear();
        std::unique_ptr<cXML> document;
        // The first byte picks the format: '>' means binary, anything else goes to the text
        // parser. There is at least one byte here, since empty data has set a reason above.
        if (data[0] == '>')
            document = cXML::fromBinary(reinterpret_cast<const uint8_t*>(data.data()), data.size());
        else
            document = std::make_unique<cXML>(data.data(), static_cast<int>(data.size()));
        // What was read before a fault stays.
        readSections(*document, m_sections);
        if (!document->isLoaded())
            reason = getLastError().empty() ? cString("it does not parse") : getLastError();
    }
    // Runs before the early return, because a good file can hold such names as well as a damaged
    // one.
    dropUnwritableNames();
    if (reason.empty())
        return;

    // A file outside the common folder is left where it is; only the log tells of the damage.
    if (!files->isCommon(m_fileName)) {
        Platform::log("(WW) Settings: the bundle's '%s' is damaged (%s); the settings it does not hold start from "
                      "their defaults.",
                      m_fileName.c_str(), reason.c_str());
        return;
    }
    // Kept for a person to look at; the next save writes the table in memory.
    const cString aside = diskName(m_fileName) + ".damaged";
    // Written as if the move had succeeded and replaced if it throws, so the log line below tells
    // what really happened.
    cString kept = "it is kept as '" + files->getCommonPath() + aside + "'";
    try {
        files->move(files->getCommonPath() + m_fileName, aside);
    } catch (...) {
        kept = "it could not be kept aside";
    }
    Platform::log("(WW) Settings: '%s%s' is damaged (%s); %s, and the settings it does not hold start from "
                  "their defaults.",
                  files->getCommonPath().c_str(), diskName(m_fileName).c_str(), reason.c_str(), kept.c_str());
}

cSettings::~cSettings()
{
    // The failure branch of save builds strings and logs outside its own try block, so an
    // exception could still come from there and would end the program.
    try {
        save();
    } catch (...) {
        // save logs its own failures; nothing may leave a destructor.
    }
}

void cSettings::dropUnwritableNames()
{
    // The loop advances only past entries it keeps; erase already returns the next one, and a
    // second step would skip it. A dropped section takes its keys with it.
    for (auto section = m_sections.begin(); section != m_sections.end();) {
        if (!isWritableName(section->first)) {
            Platform::log("(WW) Settings: section '%.64s' is dropped, its name cannot be written back.",
                          section->first.c_str());
            section = m_sections.erase(section);
            continue;
        }
        auto& keys = section->second;
        for (auto key = keys.begin(); key != keys.end();) {
            if (isWritableName(key->first)) {
                ++key;
                continue;
            }
            Platform::log("(WW) Settings: key '%.64s' of section '%.64s' is dropped, its name cannot be written back.",
                          key->first.c_str(), section->first.c_str());
            key = keys.erase(key);
        }
        ++section;
    }
}

// Returns the stored text, or null after adding the key with empty text, which also creates a
// missing section. The added key appears in the next save if its names are writable. From then on
// it counts as found, with empty text, until a setter stores a value.
const cWString* cSettings::findOrCreate(const cString& section, const cString& key)
{
    auto& keys = m_sections[section];
    const auto found = keys.find(key);
    if (found != keys.end())
        return &found->second;
    keys.emplace(key, cWString());
    return nullptr;
}

void cSettings::store(const cString& section, const cString& key, cWString text)
{
    m_sections[section][key] = std::move(text);
}

// The result tells whether the key was in the table, not whether its text could be converted. When
// it was missing, out keeps the caller's value, which can serve as the default.
template <class T>
bool cSettings::getPropertyT(const cString& section, const cString& key, T& out)
{
    const cWString* text = findOrCreate(section, key);
    if (text)
        readScalarText(*text, out);
    return text != nullptr;
}

template <class T>
void cSettings::setPropertyT(const cString& section, const cString& key, T value)
{
    store(section, key, scalarText(value));
}

bool cSettings::getBool(const cString& section, const cString& key, bool& out)
{
    return getPropertyT(section, key, out);
}

void cSettings::setBool(const cString& section, const cString& key, bool value)
{
    setPropertyT(section, key, value);
}

bool cSettings::getInt(const cString& section, const cString& key, int& out)
{
    return getPropertyT(section, key, out);
}

void cSettings::setInt(const cString& section, const cString& key, int value)
{
    setPropertyT(section, key, value);
}

bool cSettings::getUInt(const cString& section, const cString& key, unsigned int& out)
{
    return getPropertyT(section, key, out);
}

void cSettings::setUInt(const cString& section, const cString& key, unsigned int value)
{
    setPropertyT(section, key, value);
}

// Long means 32 bits here on every platform, whatever the size of the C++ type long.
bool cSettings::getLong(const cString& section, const cString& key, int32_t& out)
{
    return getPropertyT(section, key, out);
}

void cSettings::setLong(const cString& section, const cString& key, int32_t value)
{
    setPropertyT(section, key, value);
}

bool cSettings::getULong(const cString& section, const cString& key, uint32_t& out)
{
    return getPropertyT(section, key, out);
}

void cSettings::setULong(const cString& section, const cString& key, uint32_t value)
{
    setPropertyT(section, key, value);
}

bool cSettings::getFloat(const cString& section, const cString& key, float& out)
{
    return getPropertyT(section, key, out);
}

void cSettings::setFloat(const cString& section, const cString& key, float value)
{
    setPropertyT(section, key, value);
}

// Here << runs from the text into the vector, the opposite direction to the stream in setVector3.
bool cSettings::getVector3(const cString& section, const cString& key, cVector3& out)
{
    const cWString* text = findOrCreate(section, key);
    if (text)
        out << *text;
    return text != nullptr;
}

void cSettings::setVector3(const cString& section, const cString& key, const cVector3& value)
{
    std::wostringstream out;
    // The classic locale keeps the decimal point a dot and leaves out digit grouping, whatever the
    // global locale is. The vector 1.5, 0, -2 is stored as "1.5 0 -2".
    out.imbue(std::locale::classic());
    out << value.x << L' ' << value.y << L' ' << value.z;
    store(section, key, out.str());
}

bool cSettings::getString(const cString& section, const cString& key, cString& out)
{
    const cWString* text = findOrCreate(section, key);
    // The table holds wide text, so narrow strings are converted on the way in and on the way out;
    // getWString and setWString need no conversion.
    if (text)
        out = cString(*text);
    return text != nullptr;
}

void cSettings::setString(const cString& section, const cString& key, const cString& value)
{
    store(section, key, cWString(value));
}

bool cSettings::getWString(const cString& section, const cString& key, cWString& out)
{
    const cWString* text = findOrCreate(section, key);
    if (text)
        out = *text;
    return text != nullptr;
}

void cSettings::setWString(const cString& section, const cString& key, const cWString& value)
{
    store(section, key, value);
}

bool cSettings::getColor(const cString& section, const cString& key, cColor& out)
{
    const cWString* text = findOrCreate(section, key);
    if (text)
        out << *text;
    return text != nullptr;
}

void cSettings::setColor(const cString& section, const cString& key, const cColor& value)
{
    std::wostringstream out;
    out.imbue(std::locale::classic());
    // Hex digits are not padded, so leading zeros disappear: the value 0x0000FF80 is stored as
    // "0xff80".
    out << L"0x" << std::hex << value.toARGB();
    store(section, key, out.str());
}

// Each section becomes one childless element under main, with its keys as attributes: key width
// with value 800 gives width="800". Names are checked again because getters and setters accept any
// name; load filters only those read from the file. A skipped entry stays in memory, so its
// warning returns at the next save.
cWString cSettings::buildText() const
{
    // The declared encoding has to match the bytes that replaceUtf16File makes of this text.
    cWString text = L"<?xml version=\"1.0\" encoding=\"UTF-16\"?><main>";
    for (const auto& [section, keys] : m_sections) {
        if (!isWritableName(section)) {
            Platform::log("(WW) Settings: section '%.64s' cannot be written, its name is not an XML name.",
                          section.c_str());
            continue;
        }
        text += L'<';
        appendBytes(text, section);
        text += L' ';
        for (const auto& [key, value] : keys) {
            if (!isWritableName(key)) {
                Platform::log("(WW) Settings: key '%.64s' of section '%.64s' cannot be written, its name is not an "
                              "XML name.",
                              key.c_str(), section.c_str());
                continue;
            }
            appendBytes(text, key);
            text += L"=\"";
            text += escapeXmlText(value);
            text += L"\" ";
        }
        text += L"/>";
    }
    text += L"</main>";
    return text;
}

// Logs only when the error code differs from that of the previous save. After a success, two saves
// failing with ENOENT give one line; another success resets the code, so a later ENOENT is logged
// again.
bool cSettings::save()
{
    int error = 0;
    cString reason;
    try {
        if (!replaceUtf16File(m_fileName, buildText(), &error))
            reason = errnoName(error);
    } catch (...) {
        // Exceptions carry no errno value, so they share -1, and two different ones in a row count
        // as the same failure.
        error = -1;
        reason = describeException(std::current_exception());
    }
    // The reason decides success, not the code, so errnoName has to return some text for every
    // failure.
    if (reason.empty()) {
        m_lastSaveError = 0;
        return true;
    }
    if (error != m_lastSaveError) {
        // This branch is also reached when there is no file manager, so the folder may be empty in
        // the message.
        const cString folder = iFileManager::m_this ? iFileManager::m_this->getCommonPath() : cString();
        Platform::log("(EE) Settings could not be saved to '%s%s': %s.", folder.c_str(),
                      diskName(m_fileName).c_str(), reason.c_str());
    }
    m_lastSaveError = error;
    return false;
}

} // namespace Engine
