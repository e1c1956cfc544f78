#pragma once
// One mounted pack: the positions of its entries and a small pool of opened
// handles on it, so that opening an entry neither reopens nor searches the
// pack. Every open first compares the file with the one that was mounted; a
// pack replaced since then has its entry positions read again, a pack that is
// gone fails cleanly.

#include "cString.h"

#include <unzip.h>

#include <ctime>
#include <functional>
#include <map>
#include <vector>

#include <sys/types.h>

namespace Engine {

class cPack {
public:
    // Idle handles kept for later entries. Entries open at the same time
    // beyond this get a handle of their own, closed with the entry.
    static constexpr size_t kPoolSize = 4;

    // What tells one file at a path from another put there later.
    struct sIdentity {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified {};
        timespec changed {};
        bool operator==(const sIdentity& other) const;
        bool operator!=(const sIdentity& other) const { return !(*this == other); }
    };

    using Positions = std::map<cString, unz_file_pos>;
    // Reads the entry positions of the pack at a path; false when it can't.
    using DirectoryReader = std::function<bool(const cString& path, Positions& positions)>;

    enum class eAcquire { eOk, ePackGone, eNoEntry };

    // The pack file under a handle (defined with the file access).
    struct sStream;
    // A handle lent out, with the generation of the pack it was lent at.
    struct sHandle {
        unzFile zip = nullptr;
        sStream* stream = nullptr;
        uint32_t generation = 0;
    };

    // identity: the file the positions were read from (taken before reading).
    cPack(const cString& path, const sIdentity& identity, Positions positions, DirectoryReader reader);
    ~cPack();

    cPack(const cPack&) = delete;
    cPack& operator=(const cPack&) = delete;

    // The file at path now; false when there is none.
    static bool identify(const cString& path, sIdentity& identity);

    const cString& getPath() const { return m_path; }

    // A handle on the pack and the position of the entry (lower-cased name).
    // eOk hands out the handle, to be given back with release().
    eAcquire acquire(const cString& entry, sHandle& handle, unz_file_pos& position);
    // Takes a handle back (no entry open on it) and empties it. A handle of
    // an earlier generation of the pack, a damaged one or one beyond the pool
    // is closed.
    void release(sHandle& handle, bool damaged);

    // Closes the idle handles and every handle given back from now on (the
    // file manager is going; entries still open keep theirs until closed).
    void retire();

private:
    // Brings the state up to the file at the path; false when it is gone or unreadable.
    bool refresh();
    void closeIdle();
    // A new handle; identity: the file it really opened.
    sHandle openHandle(sIdentity& identity);

    cString m_path;
    sIdentity m_identity;
    Positions m_positions;
    DirectoryReader m_reader;
    std::vector<sHandle> m_idle;
    uint32_t m_generation = 0;
    // The pack could not be found or read at its last check.
    bool m_unusable = false;
    bool m_retired = false;
};

} // namespace Engine
