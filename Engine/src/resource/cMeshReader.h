#pragma once
// A cursor over the bytes of a mesh or animation file. Both kinds share the
// signature and the two load errors: the C strings "Invalid resource format"
// (a wrong signature) and "Unexpected end of source" (a block that runs past
// the end). Every read checks the remaining size first.

#include "cString.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Engine {

class cMeshReader {
public:
    // The little-endian 32-bit value of the four-character constant 'kroa'.
    static constexpr uint32_t kSignature = 0x6B726F61u;

    static constexpr const char* kInvalidFormat = "Invalid resource format";
    static constexpr const char* kUnexpectedEnd = "Unexpected end of source";

    // The whole file of that name through the file manager; empty when it
    // cannot be opened (or no file manager exists).
    static std::vector<uint8_t> readFile(const cString& name);

    cMeshReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    size_t remaining() const { return m_size - m_position; }
    size_t position() const { return m_position; }

    // Throws kUnexpectedEnd unless count bytes are left.
    void need(size_t count) const
    {
        if (count > remaining())
            throw kUnexpectedEnd;
    }
    // Throws kUnexpectedEnd unless count blocks of blockSize bytes are left
    // (no overflow for any count).
    void needBlocks(uint64_t count, size_t blockSize) const
    {
        if (blockSize != 0 && count > remaining() / blockSize)
            throw kUnexpectedEnd;
    }

    uint32_t readU32()
    {
        uint32_t value = 0;
        readBytes(&value, sizeof value);
        return value;
    }
    int32_t readI32() { return static_cast<int32_t>(readU32()); }
    float readFloat()
    {
        float value = 0;
        readBytes(&value, sizeof value);
        return value;
    }
    void readBytes(void* out, size_t count)
    {
        need(count);
        if (count)
            std::memcpy(out, m_data + m_position, count);
        m_position += count;
    }

    // The signature inside the file: kUnexpectedEnd when it is cut off,
    // kInvalidFormat when it differs.
    void expectSignature()
    {
        if (readU32() != kSignature)
            throw kInvalidFormat;
    }
    // The signature at the start: a file too short to hold it is of no known
    // format (a file that could not be opened reads as zero bytes).
    void expectLeadingSignature()
    {
        if (remaining() < 4)
            throw kInvalidFormat;
        expectSignature();
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
};

} // namespace Engine
