// Text files written through the file manager: plain bytes, and UTF-16
// little-endian with a byte order mark.

#include "iFileManager.h"
#include "iXML.h"

#include <string>

namespace Engine {

namespace {

size_t writeFile(const cString& name, const void* data, size_t size)
{
    if (!iFileManager::m_this)
        return 0;
    FilePtr file(iFileManager::m_this->create(name, true));
    if (!file)
        return 0;
    const size_t written = size > 0 ? file->write(data, size) : 0;
    file->close();
    return written;
}

void putUnit(std::string& out, uint32_t unit)
{
    out.push_back(static_cast<char>(unit & 0xFF));
    out.push_back(static_cast<char>((unit >> 8) & 0xFF));
}

} // namespace

size_t writeTextFile(const cString& name, const cString& text)
{
    return writeFile(name, text.data(), text.size());
}

std::string encodeUtf16File(const cWString& text)
{
    std::string bytes;
    bytes.reserve(2 + 2 * text.size());
    bytes.push_back('\xFF');
    bytes.push_back('\xFE');
    for (const wchar_t c : text) {
        const auto value = static_cast<uint32_t>(c);
        if (value < 0x10000) {
            // Units of a surrogate pair already in the text pass unchanged.
            putUnit(bytes, value);
        } else if (value <= 0x10FFFF) {
            putUnit(bytes, 0xD800 + ((value - 0x10000) >> 10));
            putUnit(bytes, 0xDC00 + ((value - 0x10000) & 0x3FF));
        } else {
            putUnit(bytes, 0xFFFD);  // not a character
        }
    }
    return bytes;
}

size_t writeUtf16File(const cString& name, const cWString& text)
{
    const std::string bytes = encodeUtf16File(text);
    return writeFile(name, bytes.data(), bytes.size());
}

} // namespace Engine
