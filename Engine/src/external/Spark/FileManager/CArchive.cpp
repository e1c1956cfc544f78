/*
 * Numbers, flags and strings are all built on Read and Write, which turn a short count from the
 * file into a CException, so the other methods need no error checks of their own. Numbers are put
 * together byte by byte with shifts, which gives the same file on hosts of either byte order.
 * ReadString depends on Remaining to check a length before it makes room for the characters.
 */
#include "external/Spark/FileManager/CArchive.h"

#include <cstring>

namespace Engine {

void CArchive::Read(void* buffer, int32_t n)
{
    if (n <= 0)
        return;
    int32_t done = m_File.Read(buffer, n);
    if (done != n)
        throw CException("Archive serialization error: Cannot read %d bytes, %d readed", n, done);
}

void CArchive::Write(const void* buffer, int32_t n)
{
    // WriteString relies on this: a null text becomes length 0 and arrives here as a null buffer.
    if (n <= 0)
        return;
    int32_t done = m_File.Write(buffer, n);
    if (done != n)
        throw CException("Archive serialization error: Cannot write %d bytes, %d writed", n, done);
}

uint8_t CArchive::ReadU8()
{
    uint8_t v = 0;
    Read(&v, 1);
    return v;
}

uint16_t CArchive::ReadU16()
{
    uint8_t b[2];
    Read(b, 2);
    return uint16_t(b[0] | (b[1] << 8));
}

uint32_t CArchive::ReadU32()
{
    uint8_t b[4];
    Read(b, 4);
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}

int32_t CArchive::ReadI32()
{
    return int32_t(ReadU32());
}

float CArchive::ReadF32()
{
    uint32_t bits = ReadU32();
    float v;
    // Copies the bit pattern without breaking the aliasing rules.
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

bool CArchive::ReadBool32()
{
    return ReadU32() != 0;
}

bool CArchive::ReadBool8()
{
    return ReadU8() != 0;
}

void CArchive::WriteU8(uint8_t v)
{
    Write(&v, 1);
}

void CArchive::WriteU16(uint16_t v)
{
    uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    Write(b, 2);
}

void CArchive::WriteU32(uint32_t v)
{
    uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    Write(b, 4);
}

void CArchive::WriteI32(int32_t v)
{
    WriteU32(uint32_t(v));
}

void CArchive::WriteF32(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    WriteU32(bits);
}

int32_t CArchive::Remaining()
{
    int32_t position = m_File.Tell();
    int32_t size = m_File.GetSize();
    if (position < 0 || size < 0 || size < position)
        return 0;
    return size - position;
}

void CArchive::ReadString(CStringBase& out)
{
    uint32_t length = ReadU8();
    if (length == 255) {
        length = ReadU16();
        // 0xFFFE is read as an escape too, though WriteString writes only 0xFFFF.
        if (length >= 0xFFFE)
            length = ReadU32();
    }
    if (length == 0) {
        out.Empty();
        return;
    }
    // Remaining answers 0 when the size is unknown, so a non-empty string is then refused.
    int32_t rest = Remaining();
    if (length > uint32_t(rest))
        throw CException("Archive serialization error: Cannot read %d bytes, %d readed",
                         length > 0x7FFFFFFFu ? 0x7FFFFFFF : int32_t(length), rest);
    // Filling a temporary keeps out unchanged if Read throws.
    CStringBase text;
    char* chars = text.GetBuffer(int32_t(length));
    Read(chars, int32_t(length));
    text.ReleaseBuffer(int32_t(length));
    out = std::move(text);
}

CStringBase CArchive::ReadString()
{
    CStringBase text;
    ReadString(text);
    return text;
}

void CArchive::WriteString(const char* text, int32_t length)
{
    if (!text || length < 0)
        length = 0;
    if (length <= 254) {
        WriteU8(uint8_t(length));
    } else if (length <= 0xFFFD) {
        // Length 300 (0x012C) is written as FF 2C 01.
        WriteU8(255);
        WriteU16(uint16_t(length));
    } else {
        WriteU8(255);
        WriteU16(0xFFFF);
        WriteU32(uint32_t(length));
    }
    Write(text, length);
}

} // namespace Engine
