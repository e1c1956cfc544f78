#pragma once
// A named file of the file system, read through a window over its C stream.
// Writing is not supported (Write answers 0).

#include "external/Spark/FileManager/CAbstractFile.h"
#include "external/Spark/StringClass/CStringBase.h"

#include <cstdio>
#include <memory>

namespace Engine {

class CFile : public CAbstractFile {
public:
    CFile() = default;
    ~CFile() override { Close(); }
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // Opens the name through the file manager; false (and a log line) when
    // it cannot be opened.
    bool Open(const char* name);
    // Takes an open C stream (closed by Close) and windows all of it.
    void SetFile(FILE* stream);
    void Close();
    bool IsOpen() const { return m_pInFile != nullptr; }
    const CStringBase& GetName() const { return m_Name; }

    // Reading a file that is not open reads nothing (and logs a soft assert).
    int32_t Read(void* buffer, int32_t n) override;
    int32_t Write(const void* buffer, int32_t n) override;
    int32_t Seek(int32_t offset, int32_t origin) override;
    int32_t Tell() override;
    int32_t GetSize() override;

private:
    CStringBase m_Name;
    FILE* m_pStream = nullptr;
    std::unique_ptr<CStdioFile> m_pStdioFile;
    std::unique_ptr<CInFile> m_pInFile;
};

} // namespace Engine
