#pragma once
// The particle kit's byte source over the engine's file manager.

#include "SparkParticles/ISparkFileIO.h"
#include "iFile.h"

#include <cstdint>
#include <memory>

class cSparkFile : public SparkParticles::ISparkFileIO {
public:
    // Opens the path at once (null: no file).
    explicit cSparkFile(const char* path = nullptr);
    ~cSparkFile() override;
    cSparkFile(const cSparkFile&) = delete;
    cSparkFile& operator=(const cSparkFile&) = delete;

    // Bytes read (0 without a file); the position advances by them.
    int32_t Read(void* buffer, int32_t size) override;
    int32_t Write(const void* buffer, int32_t size) override;
    // Origin 0 start, 1 current, 2 end (others count as start). -1 without
    // a file or when the file cannot seek; otherwise 0.
    int32_t Seek(int32_t offset, int32_t origin) override;
    int32_t Tell() override { return m_position; }
    // Closes any open file; a non-null path is opened for reading through
    // the file manager. Answers whether a file is open.
    bool Open(const char* path) override;
    bool IsOpen() override { return m_file != nullptr; }

private:
    std::unique_ptr<Engine::iFile> m_file;
    int32_t m_position = 0;
};
