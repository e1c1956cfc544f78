/*
 * Wraps another iFile and XORs the payload with the repeating key on its way through, leaving
 * files without the marker as they are. read and write first ask isEncrypted, then take the inner
 * file's position and turn it into a payload offset for scramble, so the inner file holds the only
 * position there is. scrambled builds the same bytes in memory. Once close has released the inner
 * file, the other calls do nothing and return zero or false.
 */
#include "file/cCryptFile.h"

#include <algorithm>
#include <cstring>

namespace Engine {

namespace {

const size_t kMarkerSize = sizeof cCryptFile::kMarker;
const size_t kChunk = 4096;

// The payload offset of an inner position.
uint64_t payloadOffset(int64_t position)
{
    return position >= 5 ? static_cast<uint64_t>(position) - kMarkerSize : 0;
}

// XOR is its own inverse, so the same call scrambles and unscrambles. offset picks the key byte:
// at offset 6 the first byte uses kKey[2], as 6 % 4 is 2.
void scramble(uint8_t* bytes, size_t count, uint64_t offset)
{
    for (size_t k = 0; k < count; ++k)
        bytes[k] ^= cCryptFile::kKey[(offset + k) % sizeof cCryptFile::kKey];
}

} // namespace

std::string cCryptFile::scrambled(const void* data, size_t size)
{
    if (size == 0)
        return std::string();
    std::string out(reinterpret_cast<const char*>(kMarker), kMarkerSize);
    out.append(static_cast<const char*>(data), size);
    scramble(reinterpret_cast<uint8_t*>(&out[kMarkerSize]), size, 0);
    return out;
}

cCryptFile::cCryptFile(std::unique_ptr<iFile> inner) : m_inner(std::move(inner)) {}

cCryptFile::~cCryptFile()
{
    close();
}

// Reads the head through the inner file and then puts the position back, so read and write can ask
// in the middle of a transfer. A file shorter than the marker counts as plain.
bool cCryptFile::isEncrypted()
{
    if (!m_inner)
        return false;
    const int64_t position = m_inner->seek(0, 1);
    m_inner->seek(0, 0);
    uint8_t head[kMarkerSize] = {};
    const size_t n = m_inner->read(head, sizeof head);
    m_inner->seek(position, 0);
    return n == sizeof head && std::memcmp(head, kMarker, sizeof head) == 0;
}

uint32_t cCryptFile::getSize()
{
    if (!m_inner)
        return 0;
    const uint32_t size = m_inner->getSize();
    return isEncrypted() ? size - static_cast<uint32_t>(kMarkerSize) : size;
}

int64_t cCryptFile::seek(int64_t offset, int origin)
{
    return m_inner ? m_inner->seek(offset, origin) : 0;
}

size_t cCryptFile::read(void* buffer, size_t count)
{
    if (!m_inner || count == 0)
        return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    const bool marked = isEncrypted();

    uint64_t offset = 0;
    if (marked) {
        // At position 0 the marker is skipped and the payload starts at offset 0; further on,
        // position 10 gives offset 6.
        const int64_t position = m_inner->seek(0, 1);
        if (position == 0)
            m_inner->seek(static_cast<int64_t>(kMarkerSize), 0);
        else
            offset = payloadOffset(position);
    }

    // The inner file retries "try again" and "interrupted" itself; a short
    // read means end of file or an error.
    size_t done = 0;
    while (done < count) {
        const size_t n = m_inner->read(out + done, count - done);
        if (n == 0)
            break;
        done += n;
    }
    if (marked)
        scramble(out, done, offset);
    return done;
}

size_t cCryptFile::write(const void* data, size_t count)
{
    if (!m_inner || count == 0)
        return 0;   // nothing to write: an empty file stays empty and plain
    const auto* in = static_cast<const uint8_t*>(data);
    if (!isEncrypted() && m_inner->getSize() != 0)
        return m_inner->write(data, count);   // a plain file with data stays plain

    uint64_t offset = 0;
    const int64_t position = m_inner->seek(0, 1);
    if (position == 0) {
        if (m_inner->write(kMarker, kMarkerSize) != kMarkerSize)
            return 0;
    } else {
        offset = payloadOffset(position);
    }

    uint8_t buffer[kChunk];
    size_t done = 0;
    while (done < count) {
        const size_t n = std::min(kChunk, count - done);
        // Scrambled in a copy, as the caller's data is const; adding done keeps the key in step
        // from chunk to chunk.
        std::memcpy(buffer, in + done, n);
        scramble(buffer, n, offset + done);
        const size_t written = m_inner->write(buffer, n);
        done += written;
        if (written != n)
            break;
    }
    return done;
}

void cCryptFile::close()
{
    if (!m_inner)
        return;
    m_inner->close();
    m_inner.reset();
}

} // namespace Engine
