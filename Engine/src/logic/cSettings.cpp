#include "cSettings.h"

#include "Conversions.h"
#include "Platform.h"
#include "iFileManager.h"
#include "iXML.h"

#include <ios>
#include <memory>
#include <sstream>
#include <string>

namespace Engine {

namespace {

// Names are written byte by byte, one character each.
void appendBytes(cWString& out, const cString& name)
{
    for (const char c : name)
        out += static_cast<wchar_t>(static_cast<unsigned char>(c));
}

cString diskName(const cString& name)
{
    cString normal(name);
    normal.toLower();
    replaceTokens(normal, '\\', '/');
    return normal;
}

} // namespace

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

bool replaceUtf16File(const cString& name, const cWString& text)
{
    iFileManager* files = iFileManager::m_this;
    if (!files)
        return false;
    const cString temporary = name + ".tmp";
    const size_t written = writeUtf16File(temporary, text);

    // The byte order mark and at least one unit per character, and the file
    // reads back with that size.
    bool complete = written >= 2 + 2 * text.size();
    if (complete) {
        FilePtr check(files->open(temporary));
        complete = check && check->getSize() == written;
    }
    if (!complete) {
        files->remove(temporary);
        return false;
    }

    cString path = files->getCommonPath();
    if (!path.empty() && path.back() != '/')
        path += '/';
    files->move(path + diskName(temporary), name);
    return true;
}

cString describeException(std::exception_ptr error)
{
    try {
        if (error)
            std::rethrow_exception(error);
        return "no error";
    } catch (const char* text) {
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
    readSectionFile(m_fileName, m_sections);
}

cSettings::~cSettings()
{
    try {
        save();
    } catch (...) {
        // save logs its own failures; nothing may leave a destructor.
    }
}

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
    out.imbue(std::locale::classic());
    out << value.x << L' ' << value.y << L' ' << value.z;
    store(section, key, out.str());
}

bool cSettings::getString(const cString& section, const cString& key, cString& out)
{
    const cWString* text = findOrCreate(section, key);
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
    out << L"0x" << std::hex << value.toARGB();
    store(section, key, out.str());
}

cWString cSettings::buildText() const
{
    cWString text = L"<?xml version=\"1.0\" encoding=\"UTF-16\"?><main>";
    for (const auto& [section, keys] : m_sections) {
        text += L'<';
        appendBytes(text, section);
        text += L' ';
        for (const auto& [key, value] : keys) {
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

void cSettings::save()
{
    try {
        if (!replaceUtf16File(m_fileName, buildText()))
            Platform::log("(EE) Settings could not be written to '%s'.", m_fileName.c_str());
    } catch (...) {
        Platform::log("(EE) Settings could not be saved to '%s': %s", m_fileName.c_str(),
                      describeException(std::current_exception()).c_str());
    }
}

} // namespace Engine
