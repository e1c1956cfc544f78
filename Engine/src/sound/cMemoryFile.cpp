/*
 * Copies a file into memory once and serves seeks and reads from that copy. The position stays
 * within 0..m_size, which is why the subtractions in read and getRemaining cannot wrap.
 */
#include "sound/cMemoryFile.h"

#include "iFileManager.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace Engine {

namespace {

uint32_t sizeOf(const std::vector<uint8_t>& bytes)
{
    // Capped at the largest 32-bit value, so a bigger vector does not wrap to a small size.
    return static_cast<uint32_t>(std::min<size_t>(bytes.size(), std::numeric_limits<uint32_t>::max()));
}

} // namespace

cMemoryFile::cMemoryFile(const cString& name)
{
    iFileManager* files = iFileManager::m_this;
    if (!files || name.empty())
        return;
    FilePtr file;
    try {
        file.reset(files->open(name));
    } catch (...) {
        return;   // a file the layer cannot open reads as empty
    }
    if (!file)
        return;
    const uint32_t size = file->getSize();
    m_bytes.resize(size);
    size_t total = 0;
    while (total < size) {
        const size_t got = file->read(m_bytes.data() + total, size - total);
        if (got == 0)
            break;
        total += got;
    }
    // A short read keeps only the bytes that arrived; m_size is set after this cut and stays 0 on
    // the early returns.
    m_bytes.resize(total);
    file->close();
    m_size = sizeOf(m_bytes);
}

// The size comes from m_bytes, which is declared and so initialised before m_size; the parameter
// has been moved from by then.
cMemoryFile::cMemoryFile(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)), m_size(sizeOf(m_bytes)) {}

cMemoryFile::cMemoryFile(const void* data, size_t size)
    : m_bytes(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size), m_size(sizeOf(m_bytes))
{
}

int64_t cMemoryFile::seek(int64_t offset, int origin)
{
    int64_t target = 0;
    switch (origin) {
    case 0: target = offset; break;
    case 1: target = static_cast<int64_t>(m_position) + offset; break;
    case 2: target = static_cast<int64_t>(m_size) - offset; break;
    default: return 0;
    }
    if (target < 0) {
        m_position = 0;
        return -1;
    }
    // With 100 bytes and position 90, a step of 20 stops at 100 and answers -1.
    if (target > static_cast<int64_t>(m_size)) {
        m_position = m_size;
        return -1;
    }
    m_position = static_cast<uint32_t>(target);
    return 0;
}

size_t cMemoryFile::read(void* buffer, size_t count)
{
    const size_t n = std::min<size_t>(count, m_size - m_position);
    if (n > 0) {
        std::memcpy(buffer, m_bytes.data() + m_position, n);
        m_position += static_cast<uint32_t>(n);
    }
    return n;
}

size_t cMemoryFile::write(const void* data, size_t count)
{
    (void)data;
    (void)count;
    return 0;
}

} // namespace Engine
