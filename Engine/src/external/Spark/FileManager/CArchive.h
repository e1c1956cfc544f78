#pragma once
// Archive reading and writing over a kit file: exact byte counts,
// little-endian numbers and the length-prefixed string. Every failure
// throws CException.
//
// String prefix: one byte 0..254 is the length; 255 is followed by a 16-bit
// length, and a 16-bit value of 0xFFFE or more by a 32-bit length. The
// characters follow without a terminator.

#include "external/Spark/Base/CException.h"
#include "external/Spark/FileManager/CAbstractFile.h"
#include "external/Spark/StringClass/CStringBase.h"

#include <cstdint>

namespace Engine {

class CArchive {
public:
    explicit CArchive(CAbstractFile& file) : m_File(file) {}

    CAbstractFile& GetFile() { return m_File; }

    // Exactly n bytes, or "Archive serialization error: Cannot read %d bytes,
    // %d readed".
    void Read(void* buffer, int32_t n);
    // Exactly n bytes, or "Archive serialization error: Cannot write %d
    // bytes, %d writed".
    void Write(const void* buffer, int32_t n);

    uint8_t ReadU8();
    uint16_t ReadU16();
    uint32_t ReadU32();
    int32_t ReadI32();
    float ReadF32();
    // A 32-bit flag: non-zero is true.
    bool ReadBool32();
    // A byte flag: non-zero is true.
    bool ReadBool8();

    void WriteU8(uint8_t v);
    void WriteU16(uint16_t v);
    void WriteU32(uint32_t v);
    void WriteI32(int32_t v);
    void WriteF32(float v);

    // A string longer than the bytes left in the file is refused with the
    // read error before anything is allocated.
    void ReadString(CStringBase& out);
    CStringBase ReadString();
    void WriteString(const char* text, int32_t length);
    void WriteString(const CStringBase& text) { WriteString(text.c_str(), text.GetLength()); }

    // Bytes between the position and the end of the file (0 when unknown).
    int32_t Remaining();

private:
    CAbstractFile& m_File;
};

} // namespace Engine
