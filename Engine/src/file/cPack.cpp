/*
 * Lends minizip handles on one pack file and keeps the entry positions that go with them. Each
 * acquire() first runs refresh(), which compares the file at the path with the known one and,
 * after a change, closes the idle handles, raises the generation and reads the positions again.
 * Only then is an idle handle reused or a new one opened, whose reads go through sStream.
 * release() pools or closes a handle by its generation. The pool, the positions and the generation
 * are shared without a lock, so calls on one pack must not overlap.
 */
#include "file/cPack.h"

#include "Platform.h"

#include <ioapi.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Engine {

namespace {

// Used both for the path check and for the opened descriptor, so that the two results compare
// field by field.
cPack::sIdentity identityOf(const struct stat& st)
{
    cPack::sIdentity id;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = st.st_size;
    id.modified = st.st_mtim;
    id.changed = st.st_ctim;
    return id;
}

bool sameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The zip library reads its headers a few bytes at a time. This file access
// serves them from two cached blocks of the pack (one for the directory, one
// for the entry being read) with pread, without stdio's locking and seeking.
} // namespace

struct cPack::sStream {
    static constexpr size_t kBlock = 4096;
    struct sBlock {
        uint64_t offset = 0;
        // Zero marks an empty block, which blockAt() never matches.
        size_t length = 0;
        uint32_t used = 0;
        char data[kBlock];
    };

    int fd = -1;
    // Taken at open and used only for seeks from the end; reads find the end through pread.
    uint64_t size = 0;
    uint64_t position = 0;
    // Counts block uses; the block with the lower used value is the one to replace.
    uint32_t clock = 0;
    bool error = false;
    sBlock blocks[2];

    // Returns the cached block holding offset, loading it over the less recently used one if
    // needed. Null means end of file or a failed read; only the latter sets error. Blocks start at
    // multiples of 4096, so offset 10000 loads the one at 8192.
    const sBlock* blockAt(uint64_t offset)
    {
        for (auto& block : blocks)
            if (block.length && offset >= block.offset && offset < block.offset + block.length) {
                block.used = ++clock;
                return &block;
            }
        sBlock& block = blocks[0].used <= blocks[1].used ? blocks[0] : blocks[1];
        // Emptied before the read: if pread fails, the old length must not stand beside the new
        // offset.
        block.length = 0;
        block.offset = offset - offset % kBlock;
        ssize_t n;
        do
            n = ::pread(fd, block.data, kBlock, static_cast<off_t>(block.offset));
        while (n < 0 && errno == EINTR);
        if (n <= 0) {
            error = error || n < 0;
            return nullptr;
        }
        block.length = static_cast<size_t>(n);
        block.used = ++clock;
        // The last block can be short. In a file of 5000 bytes the block at 4096 has length 904,
        // so offset 5000 gives null.
        return offset < block.offset + block.length ? &block : nullptr;
    }

    // Returns fewer bytes than asked at the end of the file or on an error. If a direct read
    // brings 8000 of 10000 bytes, the remaining 2000 come through the blocks.
    size_t read(char* out, size_t count)
    {
        size_t done = 0;
        while (done < count) {
            // Large reads (entry data) go straight into the caller's buffer.
            if (count - done >= kBlock) {
                const ssize_t n = ::pread(fd, out + done, count - done, static_cast<off_t>(position));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0) {
                    error = error || n < 0;
                    break;
                }
                done += static_cast<size_t>(n);
                position += static_cast<uint64_t>(n);
                continue;
            }
            const sBlock* block = blockAt(position);
            if (!block)
                break;
            const size_t from = static_cast<size_t>(position - block->offset);
            // A copy stops at the block's end: 10 bytes at position 4090 take 6 from the first
            // block and 4 from the next round.
            const size_t n = std::min(count - done, block->length - from);
            std::memcpy(out + done, block->data + from, n);
            done += n;
            position += n;
        }
        return done;
    }

    // Forgets the cached blocks: the next reads see the file as it is now.
    void forget()
    {
        for (auto& block : blocks)
            block.length = 0;
    }
};

namespace {

using sStream = cPack::sStream;

// What the open call reports back through the opaque pointer.
struct sOpened {
    cPack::sIdentity identity;
    sStream* stream = nullptr;
};

voidpf ZCALLBACK streamOpen(voidpf opaque, const void* filename, int mode)
{
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ || !filename)
        return nullptr;
    const int fd = ::open(static_cast<const char*>(filename), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    // A directory can be opened read-only too, so the type is checked here. Using the descriptor
    // rather than the path ties the result to this very file.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    auto* stream = new sStream;
    stream->fd = fd;
    stream->size = static_cast<uint64_t>(st.st_size);
    // The identity of the file really opened, for the caller to compare.
    auto* opened = static_cast<sOpened*>(opaque);
    opened->identity = identityOf(st);
    opened->stream = stream;
    return stream;
}

uLong ZCALLBACK streamRead(voidpf, voidpf stream, void* buffer, uLong size)
{
    return static_cast<uLong>(static_cast<sStream*>(stream)->read(static_cast<char*>(buffer), size));
}

uLong ZCALLBACK streamWrite(voidpf, voidpf, const void*, uLong)
{
    return 0;
}

ZPOS64_T ZCALLBACK streamTell(voidpf, voidpf stream)
{
    return static_cast<sStream*>(stream)->position;
}

// Moves only the stored position, since every pread gets its offset explicitly. A position past
// the end is accepted; the next read there returns 0.
long ZCALLBACK streamSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto* s = static_cast<sStream*>(stream);
    uint64_t base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        base = s->position;
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        base = s->size;
    else if (origin != ZLIB_FILEFUNC_SEEK_SET)
        return -1;
    s->position = base + offset;
    return 0;
}

// Runs inside unzClose() and frees the stream, so sHandle::stream must not be used after its zip
// is closed.
int ZCALLBACK streamClose(voidpf, voidpf stream)
{
    auto* s = static_cast<sStream*>(stream);
    const int rc = ::close(s->fd);
    delete s;
    return rc;
}

int ZCALLBACK streamError(voidpf, voidpf stream)
{
    return static_cast<sStream*>(stream)->error ? 1 : 0;
}

} // namespace

bool cPack::sIdentity::operator==(const sIdentity& other) const
{
    // A replacement file normally shows in the inode, a rewrite in place in the times. The change
    // time also catches a rewrite whose modification time was set back.
    return device == other.device && inode == other.inode && size == other.size &&
           sameTime(modified, other.modified) && sameTime(changed, other.changed);
}

// Opens nothing; the file is first checked by acquire(). Without a reader, a changed pack becomes
// unusable.
cPack::cPack(const cString& path, const sIdentity& identity, Positions positions, DirectoryReader reader)
    : m_path(path), m_identity(identity), m_positions(std::move(positions)), m_reader(std::move(reader))
{
}

cPack::~cPack()
{
    // Reaches only pooled handles. A lent one needs the pack alive until release(), which cZipFile
    // ensures with its shared pointer.
    closeIdle();
}

bool cPack::identify(const cString& path, sIdentity& identity)
{
    // Follows symbolic links, so the identity is that of the target. On false, identity is left as
    // it was.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    identity = identityOf(st);
    return true;
}

void cPack::retire()
{
    // From here on release() closes handles instead of pooling them.
    m_retired = true;
    closeIdle();
}

void cPack::closeIdle()
{
    for (auto& handle : m_idle)
        unzClose(handle.zip);
    m_idle.clear();
}

bool cPack::refresh()
{
    sIdentity now;
    if (!identify(m_path, now)) {
        // Logged at the first failed check only; m_unusable is set below and silences the
        // following ones.
        if (!m_unusable)
            Platform::log("(EE) Pack %s is gone since it was mounted; its entries can't be opened.", m_path.c_str());
        closeIdle();
        ++m_generation;
        // With the identity emptied, a file that comes back, even the same one, counts as changed
        // and has its positions read again.
        m_identity = sIdentity();
        m_positions.clear();
        m_unusable = true;
        return false;
    }
    // An unchanged pack that could not be read stays refused without another attempt until its
    // file changes.
    if (now == m_identity)
        return !m_unusable;

    // Another file since the last check: its entries sit elsewhere, and the
    // handles on the old file must not serve it.
    closeIdle();
    // Handles still lent out now carry an older generation, so release() will close them.
    ++m_generation;
    // Stored before reading: a change during the reading then shows at the next check, and an
    // unreadable file is not parsed on every acquire().
    m_identity = now;
    // A local map keeps the partial result of a failed reading out of m_positions.
    Positions positions;
    if (!m_reader || !m_reader(m_path, positions)) {
        Platform::log("(EE) Pack %s has changed since it was mounted and can't be read; its entries can't be opened.",
                      m_path.c_str());
        m_positions.clear();
        m_unusable = true;
        return false;
    }
    Platform::log("(WW) Pack %s has changed since it was mounted; its entries have been read again.", m_path.c_str());
    m_positions = std::move(positions);
    m_unusable = false;
    return true;
}

cPack::sHandle cPack::openHandle(sIdentity& identity)
{
    // The opaque pointer is used by the open call only, inside unzOpen2_64.
    sOpened opened;
    zlib_filefunc64_def functions {};
    functions.zopen64_file = streamOpen;
    functions.zread_file = streamRead;
    functions.zwrite_file = streamWrite;
    functions.ztell64_file = streamTell;
    functions.zseek64_file = streamSeek;
    functions.zclose_file = streamClose;
    functions.zerror_file = streamError;
    functions.opaque = &opened;
    sHandle handle;
    handle.zip = unzOpen2_64(m_path.c_str(), &functions);
    // After a failed open the library may already have freed the stream through streamClose, so
    // opened.stream is taken only with a valid zip.
    if (handle.zip) {
        handle.stream = opened.stream;
        identity = opened.identity;
    }
    return handle;
}

cPack::eAcquire cPack::acquire(const cString& entry, sHandle& handle, unz_file_pos& position)
{
    // A file that changes between the check and the open is checked again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!refresh())
            return eAcquire::ePackGone;
        // Looked up again in each attempt, because refresh() may have replaced the map.
        const auto found = m_positions.find(entry);
        if (found == m_positions.end())
            return eAcquire::eNoEntry;

        sHandle lent;
        // Idle handles need no identity check: release() pools only those of the current
        // generation, and refresh() empties the pool when that changes.
        if (!m_idle.empty()) {
            lent = m_idle.back();
            m_idle.pop_back();
            // Blocks cached by an earlier entry may predate a rewrite that
            // the check cannot tell (same size and times).
            lent.stream->forget();
        } else {
            sIdentity identity;
            lent = openHandle(identity);
            if (!lent.zip)
                continue;
            // The file was swapped between the check and the open, so the positions belong to
            // another file. The next attempt's refresh() reads the new ones.
            if (identity != m_identity) {
                unzClose(lent.zip);
                continue;
            }
        }
        lent.generation = m_generation;
        handle = lent;
        position = found->second;
        return eAcquire::eOk;
    }
    Platform::log("(EE) Pack %s can't be opened.", m_path.c_str());
    return eAcquire::ePackGone;
}

void cPack::release(sHandle& handle, bool damaged)
{
    // An empty handle is accepted and ignored, as after a failed acquire(). With four handles
    // idle, a fifth is closed.
    if (handle.zip) {
        if (damaged || m_retired || handle.generation != m_generation || m_idle.size() >= kPoolSize)
            unzClose(handle.zip);
        else
            m_idle.push_back(handle);
    }
    // Emptied in the caller too, so that a second release() can't close or pool the same zip
    // twice.
    handle = sHandle();
}

} // namespace Engine
