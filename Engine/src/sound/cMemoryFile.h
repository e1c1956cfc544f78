#pragma once
// A whole file held in memory, read like any other file. Writing does nothing.

#include "cString.h"
#include "iFile.h"

#include <cstdint>
#include <vector>

namespace Engine {

class cMemoryFile : public iFile {
public:
    // Reads the file of that name through the file manager; a file that
    // cannot be opened gives an empty memory file.
    explicit cMemoryFile(const cString& name);
    explicit cMemoryFile(std::vector<uint8_t> bytes);
    cMemoryFile(const void* data, size_t size);

    uint32_t getSize() override { return m_size; }
    // origin 0: from the start, 1: from the position, 2: that many bytes
    // before the end; any other origin leaves the position. The result is
    // limited to 0..size; the answer is -1 when it had to be, else 0.
    int64_t seek(int64_t offset, int origin) override;
    size_t read(void* buffer, size_t count) override;
    size_t write(const void* data, size_t count) override;
    void close() override {}
    bool isEncrypted() override { return false; }

    uint32_t getPosition() const { return m_position; }
    uint32_t getRemaining() const { return m_size - m_position; }

private:
    std::vector<uint8_t> m_bytes;
    uint32_t m_position = 0;
    uint32_t m_size = 0;
};

} // namespace Engine
