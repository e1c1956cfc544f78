#pragma once
// An entry of a zip pack, opened for reading through a handle on the pack:
// one lent by the mounted pack's pool, or one of its own.

#include "cString.h"
#include "file/cPack.h"
#include "iFile.h"

#include <unzip.h>

#include <memory>

namespace Engine {

class cZipFile : public iFile {
public:
    // The largest entry a pack may hold; larger entries are refused.
    static constexpr uint32_t kMaxEntrySize = 256u * 1024u * 1024u;

    // Opens the pack, goes to the entry by its recorded position and opens it.
    // Each failure stores its message as the engine's last-error text and
    // throws it as an Engine::cString. functions: the zip library's file
    // access, or null for the standard one.
    cZipFile(const cString& packPath, const cString& entryName, const unz_file_pos& position,
             zlib_filefunc64_def* functions = nullptr);
    // Opens the entry (lower-cased name) of a mounted pack through a handle
    // from its pool; the handle goes back when the entry is closed. Fails as
    // above.
    cZipFile(std::shared_ptr<cPack> pack, const cString& entryName);
    ~cZipFile() override;

    cZipFile(const cZipFile&) = delete;
    cZipFile& operator=(const cZipFile&) = delete;

    uint32_t getSize() override { return m_size; }
    // Moves within the inflated data; going back opens the entry again.
    int64_t seek(int64_t offset, int origin) override;
    // Inflates up to count bytes; an error reads as 0 bytes.
    size_t read(void* buffer, size_t count) override;
    size_t write(const void*, size_t) override { return 0; }
    void close() override;
    bool isEncrypted() override { return false; }

private:
    [[noreturn]] void fail(const cString& message);
    void openEntry(const cString& packPath, const cString& entryName, const unz_file_pos& position);
    size_t skip(uint64_t count);

    unzFile m_pack = nullptr;
    // The mounted pack that lent m_pack, and the loan.
    std::shared_ptr<cPack> m_source;
    cPack::sHandle m_lease;
    // A read failed: the handle is not lent again.
    bool m_damaged = false;
    bool m_entryOpen = false;
    uint32_t m_size = 0;
    uint64_t m_position = 0;
};

} // namespace Engine
