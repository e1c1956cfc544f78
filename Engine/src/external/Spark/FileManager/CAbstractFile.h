#pragma once
// Stream-like files of the particle kit: the abstract file, a C stream, a
// window onto another file and a memory file. Sizes and positions are 32-bit.

#include <cstdint>
#include <cstdio>

namespace Engine {

class CAbstractFile {
public:
    enum { SeekBegin = 0, SeekCurrent = 1, SeekEnd = 2 };

    virtual ~CAbstractFile() = default;
    // Bytes read (0..n).
    virtual int32_t Read(void* buffer, int32_t n) = 0;
    // Bytes written (0..n).
    virtual int32_t Write(const void* buffer, int32_t n) = 0;
    virtual int32_t Seek(int32_t offset, int32_t origin) = 0;
    virtual int32_t Tell() = 0;
    // Remembers the position, seeks to the end, takes Tell and seeks back.
    virtual int32_t GetSize();
    virtual int32_t Skip(int32_t n) { return Seek(n, SeekCurrent); }
};

// An open C stream; it is not closed by this object.
class CStdioFile : public CAbstractFile {
public:
    explicit CStdioFile(FILE* stream) : m_pStream(stream) {}

    int32_t Read(void* buffer, int32_t n) override;
    int32_t Write(const void* buffer, int32_t n) override;
    // 0 on success, -1 on failure (fseek).
    int32_t Seek(int32_t offset, int32_t origin) override;
    int32_t Tell() override;

    FILE* GetStream() const { return m_pStream; }

private:
    FILE* m_pStream;
};

// A window of `size` bytes at `offset` of another file (not owned).
// Positions reported are relative to the window's start.
class CInFile : public CAbstractFile {
public:
    // size -1: up to the end of the base. Throws CException
    // "CInFile : Requested size is invalid (%d < %d)" (available, size).
    CInFile(CAbstractFile* base, int32_t offset, int32_t size = -1);

    int32_t Read(void* buffer, int32_t n) override;
    int32_t Write(const void* buffer, int32_t n) override;
    // The new position in the window, clamped into it; -1 when the base refuses.
    int32_t Seek(int32_t offset, int32_t origin) override;
    int32_t Tell() override;
    int32_t GetSize() override { return m_nSize; }

    int32_t GetStart() const { return m_nStart; }

private:
    CAbstractFile* m_pBase;
    int32_t m_nStart;
    int32_t m_nSize;
    int32_t m_nPosition; // absolute, in the base
};

// A file in memory. Built over caller memory it owns nothing and never
// writes into that memory: the first write copies the bytes into memory of
// its own. Owned memory is freed with the file.
class CMemoryFile : public CAbstractFile {
public:
    CMemoryFile() = default;
    CMemoryFile(const void* data, int32_t size);
    ~CMemoryFile() override;
    CMemoryFile(const CMemoryFile&) = delete;
    CMemoryFile& operator=(const CMemoryFile&) = delete;

    int32_t Read(void* buffer, int32_t n) override;
    // Grows the capacity to 128 bytes, then by doubling, until the write fits;
    // 0 when it cannot grow.
    int32_t Write(const void* buffer, int32_t n) override;
    // The new position (never below 0).
    int32_t Seek(int32_t offset, int32_t origin) override;
    int32_t Tell() override { return m_nPosition; }
    int32_t GetSize() override { return m_nSize; }

    const uint8_t* GetData() const { return m_pData; }
    int32_t GetCapacity() const { return m_nCapacity; }
    bool OwnsData() const { return m_bOwner; }

private:
    bool Reserve(int64_t needed);

    int32_t m_nSize = 0;
    int32_t m_nCapacity = 0;
    int32_t m_nPosition = 0;
    uint8_t* m_pData = nullptr;
    bool m_bOwner = true;
};

} // namespace Engine
