#pragma once
// The scrambled file container: a file that starts with "SECF" holds its
// payload XOR-ed with a fixed 4-byte key; any other file passes through
// unchanged. Writing into an empty file marks and scrambles it.
// Positions are those of the inner file (marker included); getSize counts
// the payload only.

#include "iFile.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Engine {

class cCryptFile : public iFile {
public:
    static constexpr uint8_t kMarker[4] = {'S', 'E', 'C', 'F'};
    // The container is obfuscation, not protection: the key is a constant of
    // the program, the same for every file, and anyone can undo it.
    static constexpr uint8_t kKey[4] = {0x5B, 0xC4, 0x2E, 0x97};

    // The bytes a new, empty file holds after one write of the data: the
    // marker and the scrambled data; nothing for no data.
    static std::string scrambled(const void* data, size_t size);

    // Takes ownership of the inner file.
    explicit cCryptFile(std::unique_ptr<iFile> inner);
    ~cCryptFile() override;

    cCryptFile(const cCryptFile&) = delete;
    cCryptFile& operator=(const cCryptFile&) = delete;

    uint32_t getSize() override;
    int64_t seek(int64_t offset, int origin) override;
    size_t read(void* buffer, size_t count) override;
    size_t write(const void* data, size_t count) override;
    void close() override;
    // True when the inner file begins with the marker.
    bool isEncrypted() override;

private:
    std::unique_ptr<iFile> m_inner;
};

} // namespace Engine
