/*
 * Presents one entry of a zip pack as a readable file of inflated bytes. Both constructors end in
 * openEntry(), which goes to the recorded position and checks the name found there; the handle is
 * either lent by a cPack or owned. Data inflates forward only, so seek() reads and discards to go
 * ahead and reopens the entry to go back. close() ends the entry first, then returns or closes the
 * handle.
 */
#include "file/cZipFile.h"

#include "file/cPack.h"
#include "iXML.h"

#include <algorithm>
#include <climits>

namespace Engine {

cZipFile::cZipFile(const cString& packPath, const cString& entryName, const unz_file_pos& position,
                   zlib_filefunc64_def* functions)
{
    m_pack = functions ? unzOpen2_64(packPath.c_str(), functions) : unzOpen64(packPath.c_str());
    if (!m_pack)
        fail("Cant't open pack file '" + packPath + "'");
    openEntry(packPath, entryName, position);
}

cZipFile::cZipFile(std::shared_ptr<cPack> pack, const cString& entryName) : m_source(std::move(pack))
{
    unz_file_pos position {};
    // Unless this gives eOk, m_lease stays empty and the close() in fail() has no handle to
    // return.
    switch (m_source->acquire(entryName, m_lease, position)) {
    case cPack::eAcquire::eOk:
        m_pack = m_lease.zip;
        break;
    case cPack::eAcquire::ePackGone:
        fail("Cant't open pack file '" + m_source->getPath() + "'");
    case cPack::eAcquire::eNoEntry:
        fail("Cant't find file '" + entryName + "' in the '" + m_source->getPath() + "' pack.");
    }
    openEntry(m_source->getPath(), entryName, position);
}

void cZipFile::openEntry(const cString& packPath, const cString& entryName, const unz_file_pos& position)
{
    unz_file_pos pos = position;
    char name[256];
    unz_file_info64 info {};
    cString found;
    if (unzGoToFilePos(m_pack, &pos) == UNZ_OK &&
        unzGetCurrentFileInfo64(m_pack, &info, name, sizeof name, nullptr, 0, nullptr, 0) == UNZ_OK &&
        info.size_filename < sizeof name) {
        // size_filename is the stored length even when the name was cut to fit, so names of 256
        // bytes or more are left out and found stays empty.
        found.assign(name, info.size_filename);
        found.toLower();
    }
    // The position must still lead to this entry (a pack of the writable
    // folder may have been replaced since it was mounted).
    if (found != cString(entryName).toLower())
        fail("Cant't find file '" + entryName + "' in the '" + packPath + "' pack.");

    // The limit is checked before the entry is opened and also keeps the size within the 32 bits
    // of m_size.
    if (info.uncompressed_size > kMaxEntrySize || unzOpenCurrentFile(m_pack) != UNZ_OK)
        fail("Cant't open file '" + entryName + "' in the '" + packPath + "' pack.");
    m_entryOpen = true;
    m_size = static_cast<uint32_t>(info.uncompressed_size);
}

cZipFile::~cZipFile()
{
    close();
}

void cZipFile::fail(const cString& message)
{
    // Needed here because the destructor does not run when a constructor throws.
    close();
    getLastError() = message;
    throw message;
}

size_t cZipFile::read(void* buffer, size_t count)
{
    if (!m_entryOpen)
        return 0;
    auto* out = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < count) {
        // The library returns the count as an int, so one piece may not exceed INT_MAX.
        const unsigned piece = static_cast<unsigned>(std::min<size_t>(count - done, INT_MAX));
        const int n = unzReadCurrentFile(m_pack, out + done, piece);
        if (n < 0) {
            m_damaged = true;
            return 0;
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    m_position += done;
    return done;
}

// Inflates into a scratch buffer and drops the bytes; read() moves m_position along. Stops early
// at the end or on an error.
size_t cZipFile::skip(uint64_t count)
{
    char scratch[4096];
    uint64_t done = 0;
    while (done < count) {
        const size_t n = read(scratch, static_cast<size_t>(std::min<uint64_t>(sizeof scratch, count - done)));
        if (n == 0)
            break;
        done += n;
    }
    return static_cast<size_t>(done);
}

int64_t cZipFile::seek(int64_t offset, int origin)
{
    if (!m_entryOpen)
        return 0;
    int64_t base = 0;
    if (origin == 1)
        base = static_cast<int64_t>(m_position);
    else if (origin == 2)
        base = m_size;
    // With size 1000 and position 600, seek(-200, 2) gives 800 and skips 200 bytes; seek(100, 0)
    // reopens the entry and skips 100; seek(50, 2) is held at 1000.
    const int64_t target = std::clamp<int64_t>(base + offset, 0, m_size);

    if (static_cast<uint64_t>(target) < m_position) {
        unzCloseCurrentFile(m_pack);
        m_position = 0;
        if (unzOpenCurrentFile(m_pack) != UNZ_OK) {
            // The entry is already closed, so read() and close() must not touch it again.
            m_entryOpen = false;
            m_damaged = true;
            return 0;
        }
    }
    skip(static_cast<uint64_t>(target) - m_position);
    // The position really reached, which is short of the target if the skip ended early.
    return static_cast<int64_t>(m_position);
}

void cZipFile::close()
{
    if (m_entryOpen)
        unzCloseCurrentFile(m_pack);
    m_entryOpen = false;
    if (m_source)
        m_source->release(m_lease, m_damaged);
    else if (m_pack)
        unzClose(m_pack);
    m_pack = nullptr;
    // Comes after release(), as dropping the last reference destroys the pack. A further close()
    // then finds nothing to do.
    m_source.reset();
}

} // namespace Engine
