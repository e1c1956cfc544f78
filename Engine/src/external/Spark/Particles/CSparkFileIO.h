#pragma once
// Adapters between the kit's file classes and the readers it is handed:
// a caller's ISparkFileIO as a kit file, and a memory file holding one image
// as the file of the kit's image reader.

#include "CBitmapIO.h"
#include "SparkParticles/ISparkFileIO.h"
#include "external/Spark/FileManager/CAbstractFile.h"

#include <cstdint>

namespace SparkParticles {

class CSparkFileIO : public Engine::CAbstractFile {
public:
    explicit CSparkFileIO(ISparkFileIO* reader) : m_pReader(reader) {}

    int32_t Read(void* buffer, int32_t n) override;
    int32_t Write(const void* buffer, int32_t n) override;
    int32_t Seek(int32_t offset, int32_t origin) override;
    int32_t Tell() override;
    // Seeks to the end for the position and back to where it was.
    int32_t GetSize() override;
    int32_t Skip(int32_t n) override { return Seek(n, SeekCurrent); }

private:
    ISparkFileIO* m_pReader;
};

class CBitmapFile : public CBitmapIO::CFile {
public:
    explicit CBitmapFile(Engine::CAbstractFile& file) : m_File(file) {}

    int32_t Read(void* buffer, int32_t n) override { return m_File.Read(buffer, n); }
    int32_t Write(const void*, int32_t) override { return 0; }
    int32_t Seek(int32_t offset, int32_t origin) override { return m_File.Seek(offset, origin); }
    int32_t GetSize() override { return m_File.GetSize(); }
    int32_t Tell() override { return m_File.Tell(); }

private:
    Engine::CAbstractFile& m_File;
};

} // namespace SparkParticles
