#pragma once
// Writes data in the binary XML form: ">" then, per node, little-endian
// 32-bit counts and lengths, name bytes and UTF-16 units.

#include "iXML.h"

#include <cstdint>
#include <string>

class BinaryXml {
public:
    BinaryXml& mark()
    {
        m_data.push_back('>');
        return *this;
    }
    BinaryXml& u32(uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            m_data.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
        return *this;
    }
    BinaryXml& raw(const std::string& bytes)
    {
        m_data += bytes;
        return *this;
    }
    // Length, then the bytes.
    BinaryXml& bytes(const std::string& text)
    {
        u32(static_cast<uint32_t>(text.size()));
        m_data += text;
        return *this;
    }
    // Length, then each character's low 16 bits.
    BinaryXml& units(const std::wstring& text)
    {
        u32(static_cast<uint32_t>(text.size()));
        for (const wchar_t c : text) {
            m_data.push_back(static_cast<char>(static_cast<uint32_t>(c) & 0xFF));
            m_data.push_back(static_cast<char>((static_cast<uint32_t>(c) >> 8) & 0xFF));
        }
        return *this;
    }
    // A node's attributes, children (depth first) and text.
    BinaryXml& node(const Engine::iXML& xml)
    {
        u32(static_cast<uint32_t>(xml.getAttributeCount()));
        for (auto it = xml.attributesBegin(); it != xml.attributesEnd(); ++it)
            bytes(it->first).units(it->second);
        u32(static_cast<uint32_t>(xml.getChildCount()));
        for (auto it = xml.childrenBegin(); it != xml.childrenEnd(); ++it)
            bytes(it->first).node(*it->second);
        return units(xml.getText());
    }

    const std::string& data() const { return m_data; }
    const uint8_t* bytesPtr() const { return reinterpret_cast<const uint8_t*>(m_data.data()); }
    size_t size() const { return m_data.size(); }

private:
    std::string m_data;
};

// The whole document in binary form.
inline std::string toBinaryXml(const Engine::iXML& document)
{
    return BinaryXml().mark().node(document).data();
}
