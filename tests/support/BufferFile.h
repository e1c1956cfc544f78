#pragma once
// A file in memory that tests write into and read back: writes append,
// seek takes origin 1 as relative and any other as absolute (never before
// the start), reads stop at the end.

#include "iFile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

class BufferFile : public Engine::iFile {
public:
    uint32_t getSize() override { return static_cast<uint32_t>(bytes.size()); }
    int64_t seek(int64_t offset, int origin) override
    {
        const int64_t to = origin == 1 ? static_cast<int64_t>(at) + offset : offset;
        at = static_cast<size_t>(std::max<int64_t>(0, to));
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

    template <typename T>
    void put(const T& value)
    {
        write(&value, sizeof value);
    }

    std::vector<uint8_t> bytes;
    size_t at = 0;
};
