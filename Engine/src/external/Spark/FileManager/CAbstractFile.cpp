/*
 * Gives stdio streams, windows onto another file and memory blocks one interface with 32-bit
 * positions. CInFile maps its window onto a base file and shares that file's position, so after
 * other use of the base the window needs a Seek first. CMemoryFile starts as a view of the
 * caller's memory and changes to its own growing copy at the first write. Reads and writes answer
 * the number of bytes moved, 0 on failure.
 */
#include "external/Spark/FileManager/CAbstractFile.h"

#include "external/Spark/Base/CException.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace Engine {

int32_t CAbstractFile::GetSize()
{
    // Measures by seeking to the end, then restores the old position for the caller.
    int32_t position = Tell();
    Seek(0, SeekEnd);
    int32_t size = Tell();
    Seek(position, SeekBegin);
    return size;
}

// --- CStdioFile ---

int32_t CStdioFile::Read(void* buffer, int32_t n)
{
    if (!m_pStream || !buffer || n <= 0)
        return 0;
    return int32_t(std::fread(buffer, 1, size_t(n), m_pStream));
}

int32_t CStdioFile::Write(const void* buffer, int32_t n)
{
    if (!m_pStream || !buffer || n <= 0)
        return 0;
    return int32_t(std::fwrite(buffer, 1, size_t(n), m_pStream));
}

int32_t CStdioFile::Seek(int32_t offset, int32_t origin)
{
    if (!m_pStream)
        return -1;
    int whence = origin == SeekCurrent ? SEEK_CUR : origin == SeekEnd ? SEEK_END : SEEK_SET;
    // Success is 0 here, while CInFile and CMemoryFile answer the new position; callers can
    // compare only the sign.
    return std::fseek(m_pStream, offset, whence) == 0 ? 0 : -1;
}

int32_t CStdioFile::Tell()
{
    if (!m_pStream)
        return -1;
    long position = std::ftell(m_pStream);
    if (position < 0 || position > std::numeric_limits<int32_t>::max())
        return -1;
    return int32_t(position);
}

// --- CInFile ---

CInFile::CInFile(CAbstractFile* base, int32_t offset, int32_t size)
    : m_pBase(base), m_nStart(offset), m_nSize(0), m_nPosition(offset)
{
    int32_t baseSize = base ? base->GetSize() : -1;
    int64_t available = int64_t(baseSize) - offset;
    // A window must lie inside the base: a negative offset or an offset
    // beyond the end is refused whatever the requested size.
    if (!base || baseSize < 0 || offset < 0 || available < 0 || (size >= 0 && available < size))
        throw CException("CInFile : Requested size is invalid (%d < %d)", int32_t(available), size);
    // A negative size means everything from offset to the end: a base of 100 bytes and offset 40
    // give 60. m_nStart and m_nPosition are positions in the base, not in the window.
    m_nSize = size >= 0 ? size : int32_t(available);
    m_pBase->Seek(m_nStart, SeekBegin);
}

int32_t CInFile::Read(void* buffer, int32_t n)
{
    // With start 40, size 20 and position 55, a request for 10 bytes is cut to 5. No seek precedes
    // the read, so the base must still stand at m_nPosition.
    int32_t rest = m_nStart + m_nSize - m_nPosition;
    n = std::min(n, rest);
    if (n <= 0)
        return 0;
    int32_t done = m_pBase->Read(buffer, n);
    if (done > 0)
        m_nPosition += done;
    return std::max(done, 0);
}

int32_t CInFile::Write(const void* buffer, int32_t n)
{
    // The window never grows: a write stops at its end, as a read does.
    int32_t rest = m_nStart + m_nSize - m_nPosition;
    n = std::min(n, rest);
    if (n <= 0)
        return 0;
    int32_t done = m_pBase->Write(buffer, n);
    if (done > 0)
        m_nPosition += done;
    return std::max(done, 0);
}

int32_t CInFile::Seek(int32_t offset, int32_t origin)
{
    int64_t target = m_nPosition;
    switch (origin) {
    case SeekBegin: target = int64_t(m_nStart) + offset; break;
    case SeekCurrent: target = int64_t(m_nPosition) + offset; break;
    case SeekEnd: target = int64_t(m_nStart) + m_nSize; break;
    default: break;
    }
    // Clamped to the window: start 40, size 20 and SeekBegin with 30 aim at 70, land on 60 and
    // answer 20.
    target = std::clamp<int64_t>(target, m_nStart, int64_t(m_nStart) + m_nSize);
    m_nPosition = int32_t(target);
    if (m_pBase->Seek(m_nPosition, SeekBegin) < 0)
        return -1;
    return m_nPosition - m_nStart;
}

int32_t CInFile::Tell()
{
    int32_t position = m_pBase->Tell();
    return position < 0 ? -1 : position - m_nStart;
}

// --- CMemoryFile ---

CMemoryFile::CMemoryFile(const void* data, int32_t size)
    : m_nSize(data && size > 0 ? size : 0),
      m_nCapacity(m_nSize),
      m_pData(static_cast<uint8_t*>(const_cast<void*>(data))),
      m_bOwner(false)
{
}

CMemoryFile::~CMemoryFile()
{
    // Only memory obtained by Reserve is freed; the caller's block stays the caller's.
    if (m_bOwner)
        std::free(m_pData);
}

int32_t CMemoryFile::Read(void* buffer, int32_t n)
{
    int32_t rest = m_nSize - m_nPosition;
    n = std::min(n, rest);
    if (!buffer || n <= 0)
        return 0;
    std::memcpy(buffer, m_pData + m_nPosition, size_t(n));
    m_nPosition += n;
    return n;
}

bool CMemoryFile::Reserve(int64_t needed)
{
    if (needed > std::numeric_limits<int32_t>::max())
        return false;
    int64_t capacity = m_nCapacity;
    if (capacity < needed) {
        // Capacity starts at 128 or more and doubles: 300 needed from 0 gives 512. Doubling in 64
        // bits avoids overflow before the cut to the 32-bit limit.
        if (capacity < 128)
            capacity = 128;
        while (capacity < needed)
            capacity *= 2;
        capacity = std::min<int64_t>(capacity, std::numeric_limits<int32_t>::max());
    }
    if (m_bOwner) {
        if (capacity == m_nCapacity)
            return true;
        // If this fails, the old block remains valid and m_pData still points to it.
        void* grown = std::realloc(m_pData, size_t(capacity));
        if (!grown)
            return false;
        m_pData = static_cast<uint8_t*>(grown);
    } else {
        // Caller memory is never written: copy it into memory of our own.
        uint8_t* own = static_cast<uint8_t*>(std::malloc(size_t(capacity)));
        if (!own)
            return false;
        if (m_nSize > 0)
            std::memcpy(own, m_pData, size_t(m_nSize));
        m_pData = own;
        m_bOwner = true;
    }
    m_nCapacity = int32_t(capacity);
    return true;
}

int32_t CMemoryFile::Write(const void* buffer, int32_t n)
{
    if (!buffer || n <= 0)
        return 0;
    int64_t end = int64_t(m_nPosition) + n;
    // Comes before any change, so a failed write leaves size and position alone. With size 10,
    // position 15 and 4 bytes, bytes 10 to 14 are then zeroed and the size becomes 19.
    if (!Reserve(end))
        return 0;
    // A write past the end leaves no uninitialised gap.
    if (m_nPosition > m_nSize)
        std::memset(m_pData + m_nSize, 0, size_t(m_nPosition - m_nSize));
    std::memcpy(m_pData + m_nPosition, buffer, size_t(n));
    m_nPosition = int32_t(end);
    if (m_nPosition > m_nSize)
        m_nSize = m_nPosition;
    return n;
}

int32_t CMemoryFile::Seek(int32_t offset, int32_t origin)
{
    int64_t target = m_nPosition;
    switch (origin) {
    case SeekBegin: target = offset; break;
    case SeekCurrent: target = int64_t(m_nPosition) + offset; break;
    case SeekEnd: target = m_nSize; break;
    default: break;
    }
    // Positions past the end are allowed; Read then answers 0 and Write fills the gap.
    m_nPosition = int32_t(std::clamp<int64_t>(target, 0, std::numeric_limits<int32_t>::max()));
    return m_nPosition;
}

} // namespace Engine
