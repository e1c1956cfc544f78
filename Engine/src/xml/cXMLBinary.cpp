// The binary form: ">" then, per node, little-endian 32-bit counts and
// lengths: attributes (name bytes, UTF-16 value), children (tag bytes, node),
// and the node's UTF-16 text. Every count and length is checked against the
// bytes that remain; a violation stops the read and keeps what was read.

#include "cXML.h"

namespace Engine {

namespace {

// The smallest encodings: an attribute holds two lengths, a child a tag
// length and an empty node (three counts).
constexpr size_t kMinAttributeBytes = 8;
constexpr size_t kMinChildBytes = 16;

} // namespace

// A forward-only cursor over the caller's buffer, which must outlive the reader. Each read method
// returns false once fail has stored a message, and callers pass that false straight up, so the
// first message is the one reported.
class cXMLBinaryReader {
public:
    cXMLBinaryReader(const uint8_t* data, size_t size) : m_pos(data), m_begin(data), m_end(data + size) {}

    bool read(cXML& document)
    {
        // Testing for the end first keeps an empty buffer from being dereferenced.
        if (m_pos == m_end || *m_pos != '>')
            return fail("binary XML does not start with '>'");
        ++m_pos;
        // The root is level 1. Bytes behind the root node are left unread.
        return readNode(document, 1);
    }

    const cString& error() const { return m_error; }

private:
    size_t remaining() const { return static_cast<size_t>(m_end - m_pos); }

    // The offset is where the cursor stands: before a number that is cut short, but behind a
    // length or count that was read and then refused.
    bool fail(const cString& message)
    {
        m_error = message + " at offset " + cString(static_cast<long>(m_pos - m_begin));
        return false;
    }

    bool readU32(uint32_t& value, const char* what)
    {
        if (remaining() < 4)
            return fail(cString("binary XML: ") + what + " runs past the end of the data");
        // Each byte is widened before its shift, so a top byte of 0x80 or more does not overflow a
        // signed int. Bytes 01 02 00 00 give 513.
        value = static_cast<uint32_t>(m_pos[0]) | (static_cast<uint32_t>(m_pos[1]) << 8) |
                (static_cast<uint32_t>(m_pos[2]) << 16) | (static_cast<uint32_t>(m_pos[3]) << 24);
        m_pos += 4;
        return true;
    }

    bool readBytes(cString& out, const char* what)
    {
        uint32_t length = 0;
        if (!readU32(length, what))
            return false;
        if (length > remaining())
            return fail(cString("binary XML: ") + what + " of " + cString(static_cast<long>(length)) +
                        " bytes runs past the end of the data");
        out.assign(reinterpret_cast<const char*>(m_pos), length);
        m_pos += length;
        return true;
    }

    bool readUnits(cWString& out, const char* what)
    {
        uint32_t length = 0;
        if (!readU32(length, what))
            return false;
        if (length > cXML::kMaxBinaryUnits)
            return fail(cString("binary XML: ") + what + " of " + cString(static_cast<long>(length)) +
                        " units is longer than " + cString(static_cast<long>(cXML::kMaxBinaryUnits)));
        // Halving what remains cannot overflow, as doubling the length could. With 5 bytes left, 2
        // units pass and 3 fail.
        if (length > remaining() / 2)
            return fail(cString("binary XML: ") + what + " of " + cString(static_cast<long>(length)) +
                        " units runs past the end of the data");
        out.resize(length);
        // Units are copied one to one, so a surrogate pair stays two elements even where wchar_t
        // is wider than 16 bits.
        for (uint32_t i = 0; i < length; ++i)
            out[i] = static_cast<wchar_t>(m_pos[2 * i] | (m_pos[2 * i + 1] << 8));
        m_pos += 2 * static_cast<size_t>(length);
        return true;
    }

    // Bounds a count before any loop runs on it: with 40 bytes left and a minimum of 16, a child
    // count of 3 is refused. A count that passes may still fail later, as real entries can be
    // longer than the minimum.
    bool readCount(uint32_t& count, size_t minBytes, const char* what)
    {
        if (!readU32(count, what))
            return false;
        if (count > remaining() / minBytes)
            return fail(cString("binary XML: ") + what + " " + cString(static_cast<long>(count)) +
                        " runs past the end of the data");
        return true;
    }

    bool readNode(cXML& node, size_t depth)
    {
        uint32_t attributes = 0;
        if (!readCount(attributes, kMinAttributeBytes, "attribute count"))
            return false;
        for (uint32_t i = 0; i < attributes; ++i) {
            if (!readBytes(m_name, "attribute name") || !readUnits(m_units, "attribute value"))
                return false;
            // The first value of a name wins.
            node.addAttribute(m_name, m_units.data(), m_units.size());
        }

        uint32_t children = 0;
        if (!readCount(children, kMinChildBytes, "child count"))
            return false;
        // A node at the depth limit may exist but have no children, which also bounds the
        // recursion.
        if (children > 0 && depth >= cXML::kMaxDepth)
            return fail("binary XML: elements nested deeper than " +
                        cString(static_cast<long>(cXML::kMaxDepth)));
        for (uint32_t i = 0; i < children; ++i) {
            if (!readBytes(m_tag, "tag"))
                return false;
            // The tag goes to addNewChild before the recursion, which overwrites m_tag and the
            // other shared buffers. Nothing read into them may be relied on after this call.
            if (!readNode(*node.addNewChild(m_tag), depth + 1))
                return false;
        }

        if (!readUnits(m_units, "text"))
            return false;
        // Text follows the children in the data, so a failure inside a child leaves its ancestors
        // without their text.
        node.setText(m_units.data(), m_units.size());
        return true;
    }

    const uint8_t* m_pos;
    const uint8_t* m_begin;
    const uint8_t* m_end;
    cString m_error;
    // Reused from node to node.
    cString m_name;
    cString m_tag;
    cWString m_units;
};

bool cXML::readBinary(const uint8_t* data, size_t size)
{
    cXMLBinaryReader reader(data, size);
    if (reader.read(*this))
        return true;
    // The last-error text is written on failure alone; success leaves the earlier text in place.
    getLastError() = reader.error();
    return false;
}

} // namespace Engine
