#pragma once
// The virtual file system: every short relative name maps to one location,
// an entry of a pack of the bundle, an entry of a pack of the writable
// common folder, or a loose file of that folder (in that rising order of
// precedence). Loose files are handed out scrambled (cCryptFile).

#include "iFileManager.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>

namespace Engine {

class cPack;

class cFileManager : public iFileManager {
public:
    // Receives a pack name; true mounts the pack.
    using PackFilter = std::function<bool(const cString& packName)>;

    struct sFileInfo {
        // The pack file name of a pack entry, or kCommon for a loose file.
        cString location;
        // 1: the location lies under the root path (packs of the bundle);
        // 0: under the common path.
        int flag = 0;
        // A loose file's name relative to the common folder as it is on disk.
        cString path;
    };
    using FileTable = std::map<cString, sFileInfo>;

    // Thrown by the constructor when a pack that the bundle's list names is
    // missing or cannot be read: the run cannot start. Thrown before anything
    // is created in the documents folder; what() names the pack files.
    class cBundlePackError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    static const char* const kCommon;   // "#common#"
    // Paths handed to the file system stay below this many bytes.
    static constexpr size_t kPathLimit = 1024;
    // Longest entry name a pack may hold, terminator included.
    static constexpr size_t kEntryNameBuffer = 256;

    // rootPath: prefix of the bundle's pack names (empty means "/");
    // packExtension: "pack" or "pack_hd". Mounts the packs and lists the
    // common folder: the documents folder and Platform::getApplicationDirectory,
    // or when that is empty the application directory of "sys/constants.xml".
    // Throws cBundlePackError when a listed bundle pack cannot be mounted, and
    // "app_directory not defined." when the constants' "game" element has an
    // empty application directory.
    cFileManager(const cString& rootPath, const cString& packExtension, PackFilter filter = PackFilter());
    ~cFileManager() override;

    const cString& getRootPath() const override { return m_rootPath; }
    const cString& getCommonPath() const override { return m_commonPath; }
    void getFileList(const cString& directory, std::vector<cString>& out, bool recursive) override;
    iFile* openRealFile(const cString& path, bool truncate) override;
    iFile* open(const cString& name, uint32_t& access) override;
    iFile* create(const cString& name, bool truncate) override;
    bool remove(const cString& name) override;
    bool exists(const cString& name) override;
    bool existsOnDisk(const cString& path) override;
    bool isCommon(const cString& name) override;
    bool usePackedFile(const cString& name) override;
    void findFiles(const cString& prefix, std::vector<cString>& out, bool all) override;
    void getFiles(const cString& directory, std::vector<cString>& out) override;
    // source: a file-system path; destination: a name in the common folder
    // (a full path under the common folder is taken relative to it). The
    // destination is replaced by a rename; across file systems the source is
    // copied to a temporary file beside the destination and renamed into place.
    void move(const cString& source, const cString& destination) override;
    // Copies the content (unscrambled) into a new scrambled common-folder file,
    // written under the destination's fixed temporary name ("<name>.tmp"),
    // flushed to the disk and renamed into place.
    void copyToCommon(const cString& source, const cString& destination) override;
    int replaceCommonFile(const cString& name, const void* data, size_t size) override;

    using iFileManager::open;

    const FileTable& getFileTable() const { return m_files; }
    const FileTable& getPackEntryTable() const { return m_packEntries; }

private:
    // The bundle's packs into the pack set; answers the listed ones it lacks.
    std::vector<cString> collectBundlePacks();
    // failed: when given, receives the packs that could not be read (they are
    // skipped either way).
    void mountPacks(const cString& base, int flag, FileTable& table, std::vector<cString>* failed = nullptr);
    // Enters the common folder's files in the table; temporaries that older
    // versions left with random names ("<name>.tmp-XXXXXX") are removed.
    void listCommonFolder();
    cString relativeToRoot(const cString& path) const;
    cString relativeToCommon(const cString& path) const;
    // Forgets a loose common-folder file of the table; its pack entry comes back.
    void dropCommonEntry(const cString& key);

    cString m_rootPath;
    cString m_commonPath;
    FileTable m_files;
    FileTable m_packEntries;
    std::set<cString> m_packs;
    std::set<cString> m_listedPacks;   // the bundle packs named by its list
    cString m_packExtension;
    // Every mounted pack by its full path: its entry positions and handles.
    std::map<cString, std::shared_ptr<cPack>> m_mounted;
    PackFilter m_filter;
};

} // namespace Engine
