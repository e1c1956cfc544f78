#pragma once
// A file in memory for the fuzz targets: reads the bytes it holds and
// appends what is written, so a block read from the input can be written
// and read again.

#include "iFile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

class cBytes : public Engine::iFile {
public:
    uint32_t getSize() override { return static_cast<uint32_t>(bytes.size()); }
    int64_t seek(int64_t offset, int origin) override
    {
        at = static_cast<size_t>(std::max<int64_t>(0, origin == 1 ? static_cast<int64_t>(at) + offset : offset));
        return static_cast<int64_t>(at);
    }
    size_t read(void* buffer, size_t count) override
    {
        const size_t n = std::min(count, bytes.size() - std::min(at, bytes.size()));
        if (n)
            std::memcpy(buffer, bytes.data() + at, n);
        at += n;
        return n;
    }
    size_t write(const void* data, size_t count) override
    {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + count);
        return count;
    }
    void close() override {}
    bool isEncrypted() override { return false; }

    std::vector<uint8_t> bytes;
    size_t at = 0;
};
