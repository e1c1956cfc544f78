#pragma once
// A caller's byte source for effect files.

#include <cstdint>

namespace SparkParticles {

class ISparkFileIO {
public:
    // Bytes read (0 when nothing could be read).
    virtual int32_t Read(void* buffer, int32_t size) = 0;
    // Bytes written.
    virtual int32_t Write(const void* buffer, int32_t size) = 0;
    // Origin 0 start, 1 current, 2 end. 0 on success, negative on failure.
    virtual int32_t Seek(int32_t offset, int32_t origin) = 0;
    virtual int32_t Tell() = 0;
    virtual ~ISparkFileIO() = default;
    // Closes any open file and opens the path (null: just close).
    virtual bool Open(const char* path) = 0;
    virtual bool IsOpen() = 0;
};

} // namespace SparkParticles
