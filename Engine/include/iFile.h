#pragma once
// An open file of the virtual file system: a file-system file, a pack entry,
// a scrambled container or a memory file. Deleting it closes it.

#include <cstddef>
#include <cstdint>

namespace Engine {

class iFile {
public:
    // Access bits and dispositions of the file layer.
    enum : uint32_t { eRead = 0x80000000u, eWrite = 0x40000000u };
    enum : int { eCreateAlways = 2, eOpenExisting = 3 };

    virtual ~iFile() = default;

    virtual uint32_t getSize() = 0;
    // origin: 0 from the start, 1 from the current position, 2 from the end.
    virtual int64_t seek(int64_t offset, int origin) = 0;
    virtual size_t read(void* buffer, size_t count) = 0;
    virtual size_t write(const void* data, size_t count) = 0;
    virtual void close() = 0;
    virtual bool isEncrypted() = 0;
};

} // namespace Engine
