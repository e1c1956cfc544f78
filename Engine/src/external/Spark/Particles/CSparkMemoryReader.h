#pragma once
// A caller's reader over bytes in memory (effect files and atlases loaded
// from a buffer): either its own copy of the bytes or a view of the caller's.
// Seeking follows fseek: before the start fails, past the end is allowed and
// reads nothing there.

#include "SparkParticles/ISparkFileIO.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace SparkParticles {

class CSparkMemoryReader : public ISparkFileIO {
public:
    // A view: the bytes must outlive the reader.
    CSparkMemoryReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    // Its own copy.
    explicit CSparkMemoryReader(std::vector<uint8_t> bytes)
        : m_bytes(std::move(bytes)), m_data(m_bytes.data()), m_size(m_bytes.size())
    {
    }

    CSparkMemoryReader(const CSparkMemoryReader&) = delete;
    CSparkMemoryReader& operator=(const CSparkMemoryReader&) = delete;

    int32_t Read(void* buffer, int32_t size) override
    {
        if (size <= 0 || m_position >= m_size)
            return 0;
        const size_t n = std::min(static_cast<size_t>(size), m_size - m_position);
        std::memcpy(buffer, m_data + m_position, n);
        m_position += n;
        return static_cast<int32_t>(n);
    }
    int32_t Write(const void*, int32_t) override { return 0; }
    int32_t Seek(int32_t offset, int32_t origin) override
    {
        const int64_t base = origin == 1 ? int64_t(m_position) : origin == 2 ? int64_t(m_size) : 0;
        const int64_t target = base + offset;
        if (target < 0)
            return -1;
        m_position = static_cast<size_t>(target);
        return 0;
    }
    int32_t Tell() override { return static_cast<int32_t>(m_position); }
    bool Open(const char*) override { return true; }
    bool IsOpen() override { return true; }

private:
    std::vector<uint8_t> m_bytes;
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
};

} // namespace SparkParticles
