#pragma once
// A file of the file system, opened through one descriptor.

#include "cString.h"
#include "iFile.h"

namespace Engine {

class cRealFile : public iFile {
public:
    // access: iFile::eRead and/or iFile::eWrite; disposition iFile::eCreateAlways
    // creates or truncates the file (permissions 0600), any other value opens an
    // existing one. Throws std::string "Can't open file \"<path>\"." on failure.
    cRealFile(const cString& path, uint32_t access, int disposition);
    ~cRealFile() override;

    cRealFile(const cRealFile&) = delete;
    cRealFile& operator=(const cRealFile&) = delete;

    uint32_t getSize() override;
    int64_t seek(int64_t offset, int origin) override;
    size_t read(void* buffer, size_t count) override;
    size_t write(const void* data, size_t count) override;
    void close() override;
    bool isEncrypted() override { return false; }

    bool isOpen() const { return m_fd >= 0; }

private:
    int m_fd = -1;
    cString m_path;
};

} // namespace Engine
