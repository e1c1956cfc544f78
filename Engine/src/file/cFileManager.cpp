/*
 * Resolves short names to files through two tables: m_files has the winning location of each name,
 * m_packEntries the pack entries alone, so that a removed loose file can give way to its packed
 * version. The constructor mounts the bundle's packs, settles the writable folder, lists it and
 * mounts its packs, in that order. open then turns a table entry into a cCryptFile over a real
 * file or a cZipFile over a mounted pack. Methods that change a common file do so on disk first
 * and update the tables afterwards.
 */
#include "file/cFileManager.h"

#include "FileHelpers.h"
#include "Platform.h"
#include "cXML.h"
#include "Conversions.h"
#include "file/cCryptFile.h"
#include "file/cPack.h"
#include "file/cRealFile.h"
#include "file/cZipFile.h"
#include "iResourceManager.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Engine {

const char* const cFileManager::kCommon = "#common#";

namespace {

const size_t kCopyChunk = 262144;

bool startsWith(const cString& text, const cString& prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

cString lowered(const cString& name)
{
    cString out = name;
    out.toLower();
    return out;
}

cString slashed(const cString& name)
{
    cString out = name;
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

// Lower-cased, backslashes turned into slashes.
cString normalised(const cString& name)
{
    return lowered(slashed(name));
}

// Creates every folder along the path (each prefix that ends before a "/").
void makeFolders(const cString& path)
{
    // The search starts at 1 to pass over a leading slash. For "/a/b/c.txt" it creates "/a" and
    // "/a/b", not the last part. The result of mkdir is ignored, since it also fails for a folder
    // that exists.
    for (size_t pos = path.find('/', 1); pos != cString::npos; pos = path.find('/', pos + 1)) {
        const cString folder = path.substr(0, pos);
        if (!folder.empty() && folder.back() != '/')
            ::mkdir(folder.c_str(), 0777);
    }
}

bool tooLong(const cString& path)
{
    if (path.size() + 1 < cFileManager::kPathLimit)
        return false;
    Platform::log("(EE) Path of %zu bytes exceeds the limit of %zu: %.200s...", path.size(),
                  cFileManager::kPathLimit - 1, path.c_str());
    return true;
}

// An entry name of a pack is used as a relative path: refuse anything that
// could leave the folder it is used under.
bool safeEntryName(const cString& name)
{
    if (name.empty() || name[0] == '/' || name[0] == '\\')
        return false;
    // Checks each part between separators, of either kind, and not the name as a whole: "a/../b"
    // is refused, while "a..b/c" passes because no part of it equals "..".
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == cString::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

struct sPackEntry {
    cString key;
    unz_file_pos position;
};

// Lets ZipHandle close the archive on the early returns of readPack.
struct sZipCloser {
    void operator()(void* zip) const { unzClose(zip); }
};
using ZipHandle = std::unique_ptr<void, sZipCloser>;

// The name and size of the current entry; false when they cannot be read.
bool currentEntry(unzFile zip, cString& name, unz_file_info64& info)
{
    char buffer[cFileManager::kEntryNameBuffer];
    if (unzGetCurrentFileInfo64(zip, &info, buffer, sizeof buffer, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    // size_filename is the full length stored in the pack and can exceed the buffer. The copy
    // stops at the buffer's end, and readPack refuses such a name by the same field.
    const size_t length = std::min<size_t>(info.size_filename, sizeof buffer);
    name.assign(buffer, length);
    return true;
}

// Reads the directory of one pack. A pack that cannot be read whole is
// logged and skipped: false, and nothing of it is used. reportSkip: also say
// that a damaged pack was skipped (the caller reports it otherwise).
bool readPack(const cString& path, std::vector<sPackEntry>& entries, bool reportSkip)
{
    ZipHandle zip(unzOpen64(path.c_str()));
    if (!zip) {
        Platform::log("File %s cannot be opened.", path.c_str());
        return false;
    }

    int rc = unzGoToFirstFile(zip.get());
    if (rc == UNZ_END_OF_LIST_OF_FILE)
        return true;   // an empty pack
    if (rc != UNZ_OK) {
        Platform::log("Pack finder raise error during begin of search.");
        return false;
    }

    bool first = true;
    while (true) {
        cString name;
        unz_file_info64 info {};
        if (!currentEntry(zip.get(), name, info)) {
            Platform::log(first ? "Pack finder raise error during begin of search. (File name can't be obtained.)"
                                : "Pack finder raise error during search. (File name can't be obtained.)");
            if (reportSkip)
                Platform::log("(EE) Pack %s is damaged and has been skipped.", path.c_str());
            return false;
        }
        first = false;

        const bool folder = !name.empty() && name.back() == '/';
        if (!folder) {
            // A bad entry costs only itself, while a read error drops the whole pack. An embedded
            // null is refused because it would cut the name short wherever it is used as a C
            // string.
            if (info.size_filename >= cFileManager::kEntryNameBuffer ||
                name.find('\0') != cString::npos || !safeEntryName(name)) {
                Platform::log("(WW) Pack %s: entry '%s' skipped, its name is not a safe relative name.",
                              path.c_str(), name.c_str());
            } else if (info.uncompressed_size > cZipFile::kMaxEntrySize) {
                Platform::log("(WW) Pack %s: entry '%s' skipped, it is too large (%llu bytes).", path.c_str(),
                              name.c_str(), static_cast<unsigned long long>(info.uncompressed_size));
            } else {
                sPackEntry entry {lowered(name), {}};
                if (unzGetFilePos(zip.get(), &entry.position) != UNZ_OK) {
                    Platform::log("Pack finder raise error during search.");
                    if (reportSkip)
                        Platform::log("(EE) Pack %s is damaged and has been skipped.", path.c_str());
                    return false;
                }
                entries.push_back(std::move(entry));
            }
        }

        rc = unzGoToNextFile(zip.get());
        if (rc == UNZ_END_OF_LIST_OF_FILE)
            break;
        if (rc != UNZ_OK) {
            Platform::log("Pack finder raise error during search.");
            if (reportSkip)
                Platform::log("(EE) Pack %s is damaged and has been skipped.", path.c_str());
            return false;
        }
    }

    // Released and closed by hand because the deleter of ZipHandle would lose the result of
    // unzClose. An error here counts as an unreadable pack.
    if (unzClose(zip.release()) != UNZ_OK) {
        Platform::log("Error has occurred while closing zip find.");
        return false;
    }
    return true;
}

// The positions of a pack's entries, for a pack read again after a change.
bool readPackPositions(const cString& path, cPack::Positions& positions)
{
    // Read into a local list first, so a pack that fails half-way leaves positions untouched.
    std::vector<sPackEntry> entries;
    if (!readPack(path, entries, true))
        return false;
    for (auto& entry : entries)
        positions[entry.key] = entry.position;
    return true;
}

// A temporary left by a writer that was stopped: "<name>.tmp" (the fixed
// name of temporaryNameFor) or, as mkstemp made them, "<name>.tmp-XXXXXX".
bool isStaleTemporary(const cString& name)
{
    const cString fixed = ".tmp";
    // At least one character other than a slash must stand before ".tmp", so "save.tmp" matches
    // while ".tmp" and "dir/.tmp" do not.
    if (name.size() > fixed.size() && name.compare(name.size() - fixed.size(), fixed.size(), fixed) == 0 &&
        name[name.size() - fixed.size() - 1] != '/')
        return true;
    const size_t suffix = 6;
    const cString marker = ".tmp-";
    if (name.size() <= marker.size() + suffix)
        return false;
    // For "save.dat.tmp-a1B2c3", 19 characters long, at is 19 - 6 - 5 = 8, where ".tmp-" starts;
    // the six characters after it must be letters or digits.
    const size_t at = name.size() - suffix - marker.size();
    if (name.compare(at, marker.size(), marker) != 0)
        return false;
    for (size_t i = name.size() - suffix; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

} // namespace

cFileManager::cFileManager(const cString& rootPath, const cString& packExtension, PackFilter filter)
    : m_filter(std::move(filter))
{
    // The root and documents prefixes keep their case; only names below them
    // are lower-cased.
    m_rootPath = slashed(rootPath);
    if (m_rootPath.empty() || m_rootPath.back() != '/')
        m_rootPath += '/';
    m_packExtension = lowered(packExtension);

    // Fills m_packs and m_listedPacks, which mountPacks reads, so it has to run first; it returns
    // the listed packs that are missing.
    std::vector<cString> unusable = collectBundlePacks();

    m_mounted.clear();
    std::vector<cString> failed;
    mountPacks(m_rootPath, 1, m_files, &failed);
    // Only a failed pack from the list stops the start. One found by scanning the folder has been
    // logged by readPack and is simply left out.
    for (const auto& pack : failed)
        if (m_listedPacks.count(pack))
            unusable.push_back(m_rootPath + pack);
    if (!unusable.empty()) {
        // The program's data is incomplete: stop before the writable folder is touched.
        cString names;
        for (const auto& path : unusable)
            names += (names.empty() ? "" : ", ") + path;
        throw cBundlePackError("the bundle's data pack " + names + (unusable.size() > 1 ? " are" : " is") +
                               " missing or cannot be read");
    }

    // The program's own name for its folder wins over the constants'.
    cString appDirectory = slashed(Platform::getApplicationDirectory());
    {
        cXML constants("sys/constants.xml");
        iXML* game = nullptr;
        if (constants.getChild("game", game) && game) {
            cString named;
            named << game->getAttribute("app_directory");
            named = slashed(named);
            if (named.empty())
                throw "app_directory not defined.";
            if (appDirectory.empty())
                appDirectory = named;
            else if (named != appDirectory)
                Platform::log("(WW) FileManager: sys/constants.xml names the application directory '%s'; the "
                              "writable folder stays '%s'",
                              named.c_str(), appDirectory.c_str());
        }
    }

    m_commonPath = slashed(Platform::getDocumentsPath());
    if (m_commonPath.empty() || m_commonPath.back() != '/')
        m_commonPath += '/';
    if (!appDirectory.empty())
        m_commonPath += appDirectory + "/";
    Platform::logString("CommonDir: " + m_commonPath);
    makeFolders(m_commonPath);

    // The bundle's pack names are dropped so that the second mountPacks does not look for them
    // under the common path. Their entries move to m_packEntries, leaving m_files empty for the
    // loose files.
    m_packs.clear();
    m_packEntries = std::move(m_files);
    m_files.clear();

    listCommonFolder();
    mountPacks(m_commonPath, 0, m_packEntries);

    // emplace does not replace an existing key, so a loose file keeps its place. If "a.png" is in
    // a bundle pack, in a common pack and on disk, m_files has the loose file and m_packEntries
    // the common pack's entry.
    for (const auto& item : m_packEntries)
        m_files.emplace(item.first, item.second);
}

// A cPack is shared, and a cZipFile handed out by open may still hold it after the map is cleared,
// so each pack is told to retire while the manager can still reach it.
cFileManager::~cFileManager()
{
    for (auto& pack : m_mounted)
        pack.second->retire();
    m_mounted.clear();
    m_files.clear();
    m_packEntries.clear();
    m_packs.clear();
}

// Takes the pack names from the list or, when that gives none, from a scan of the bundle folder.
// Packs found by the scan stay out of m_listedPacks, so a damaged one is skipped and does not stop
// the start.
std::vector<cString> cFileManager::collectBundlePacks()
{
    std::vector<cString> packs;
    std::vector<cString> missing;
    readDatapackList(packs, missing);
    for (const auto& path : packs)
        m_listedPacks.insert(relativeToRoot(path));

    if (packs.empty()) {
        // No list: every file of the bundle folder with the pack extension.
        const cString bundle = Platform::getResourcePath();
        DIR* dir = ::opendir(bundle.c_str());
        if (!dir) {
            Platform::log("(EE) Can't get main bundle");
        } else {
            while (const dirent* entry = ::readdir(dir)) {
                const cString path = bundle + "/" + entry->d_name;
                struct stat st {};
                if (getFileExtension(entry->d_name) != m_packExtension || ::stat(path.c_str(), &st) != 0 ||
                    !S_ISREG(st.st_mode) || tooLong(path))
                    continue;
                packs.push_back(path);
            }
            ::closedir(dir);
            std::sort(packs.begin(), packs.end());
            for (const auto& path : packs)
                Platform::log("Datapack '%s' has been added", relativeToRoot(path).c_str());
        }
    }

    for (const auto& path : packs)
        m_packs.insert(relativeToRoot(path));
    return missing;
}

// Enters the files of each pack the filter lets through in table, with the flag that open later
// uses to choose the base folder. A later pack overwrites the entries of an earlier one, so a name
// in two packs belongs to the one that sorts last.
void cFileManager::mountPacks(const cString& base, int flag, FileTable& table, std::vector<cString>* failed)
{
    for (const auto& pack : m_packs) {
        if (m_filter && !m_filter(pack))
            continue;
        // Taken before reading: a change during the read shows at the first open.
        cPack::sIdentity identity;
        cPack::identify(base + pack, identity);
        std::vector<sPackEntry> entries;
        // A listed bundle pack that fails stops the start instead of being skipped.
        const bool listed = flag == 1 && m_listedPacks.count(pack) != 0;
        if (!readPack(base + pack, entries, !listed)) {
            if (failed)
                failed->push_back(pack);
            continue;
        }
        cPack::Positions positions;
        for (auto& entry : entries) {
            table[entry.key] = sFileInfo {pack, flag, cString()};
            positions[entry.key] = entry.position;
        }
        // Keyed by base plus name, the same string open builds from the flag and the location.
        // readPackPositions goes along so that the pack can be read again after a change.
        m_mounted[base + pack] = std::make_shared<cPack>(base + pack, identity, std::move(positions), readPackPositions);
    }
}

// Sorts the common folder's files, subfolders included, into packs for the next mountPacks call
// and loose files for m_files. A stale temporary stays out of the table even if it cannot be
// deleted.
void cFileManager::listCommonFolder()
{
    std::vector<cString> paths;
    getFileList(m_commonPath, paths, true);
    for (const auto& path : paths) {
        if (!startsWith(path, m_commonPath))
            continue;
        const cString name = path.substr(m_commonPath.size());
        if (isStaleTemporary(name)) {
            if (::unlink(path.c_str()) == 0)
                Platform::log("(II) Removed the stale temporary file '%s'.", path.c_str());
            continue;
        }
        // A loose file is keyed by its lower-cased name, but path keeps the spelling on disk,
        // which open and remove need where the file system tells case apart.
        if (getFileExtension(name) == m_packExtension)
            m_packs.insert(name);
        else
            m_files[lowered(name)] = sFileInfo {kCommon, 0, name};
    }
}

cString cFileManager::relativeToRoot(const cString& path) const
{
    return startsWith(path, m_rootPath) ? cString(path.substr(m_rootPath.size())) : path;
}

cString cFileManager::relativeToCommon(const cString& path) const
{
    return startsWith(path, m_commonPath) ? cString(path.substr(m_commonPath.size())) : path;
}

// The names of each folder are sorted, since readdir promises no order. The folder is closed
// before the recursion, so a deep tree does not pile up open handles.
void cFileManager::getFileList(const cString& directory, std::vector<cString>& out, bool recursive)
{
    if (tooLong(directory))
        return;
    cString folder = directory;
    if (!folder.empty() && folder.back() == '/')
        folder.pop_back();

    DIR* dir = ::opendir(folder.empty() ? "/" : folder.c_str());
    if (!dir)
        return;
    std::vector<cString> names;
    while (const dirent* entry = ::readdir(dir)) {
        const cString name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());

    for (const auto& name : names) {
        const cString path = folder + "/" + name;
        if (tooLong(path))
            continue;
        // lstat does not follow links: a symbolic link is neither listed nor entered, which keeps
        // the recursion out of loops.
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0)
            continue;
        if (S_ISREG(st.st_mode))
            out.push_back(path);
        else if (S_ISDIR(st.st_mode) && recursive)
            getFileList(path, out, true);
    }
}

// Gives direct access to a file-system path, with no cCryptFile around the file and no entry in
// the table. The parent folders are created even when the file is only to be opened.
iFile* cFileManager::openRealFile(const cString& path, bool truncate)
{
    // Lower-case the part below the common folder only; the folder's own
    // path keeps its case.
    const cString full = slashed(path);
    const cString target =
        startsWith(full, m_commonPath) ? cString(m_commonPath + lowered(full.substr(m_commonPath.size()))) : full;
    makeFolders(target);
    return new cRealFile(target, iFile::eRead | iFile::eWrite, truncate ? iFile::eCreateAlways : iFile::eOpenExisting);
}

// An unknown name gives a log line and nullptr, while a name whose pack is not mounted throws, so
// callers have to expect both.
iFile* cFileManager::open(const cString& name, uint32_t& access)
{
    const cString key = lowered(name);
    const auto it = m_files.find(key);
    if (it == m_files.end()) {
        Platform::log("File '%s' not found.", key.c_str());
        return nullptr;
    }
    const sFileInfo& info = it->second;
    if (info.location == kCommon) {
        auto file = std::make_unique<cRealFile>(m_commonPath + info.path, access, iFile::eOpenExisting);
        return new cCryptFile(std::move(file));
    }
    const cString pack = (info.flag ? m_rootPath : m_commonPath) + info.location;
    const auto mounted = m_mounted.find(pack);
    if (mounted == m_mounted.end()) {
        getLastError() = "Cant't open pack file '" + pack + "'";
        throw getLastError();
    }
    return new cZipFile(mounted->second, key);
}

// The name is normalised, so the file on disk and its table key match. The entry is made only
// after the file has been opened, so an open that throws leaves the table as it was.
iFile* cFileManager::create(const cString& name, bool truncate)
{
    const cString key = normalised(name);
    const cString path = m_commonPath + key;
    makeFolders(path);
    auto file = std::make_unique<cRealFile>(path, iFile::eRead | iFile::eWrite,
                                            truncate ? iFile::eCreateAlways : iFile::eOpenExisting);
    m_files[key] = sFileInfo {kCommon, 0, key};
    return new cCryptFile(std::move(file));
}

// Deletes only below the common folder. A listed loose file is deleted under its spelling on disk;
// another name is tried in lower case, so one that exists only in a pack fails at unlink and
// returns false.
bool cFileManager::remove(const cString& name)
{
    const cString key = lowered(name);
    const auto it = m_files.find(key);
    const bool common = it != m_files.end() && it->second.location == kCommon;
    const cString path = m_commonPath + (common ? it->second.path : key);
    beforeFileChange("remove", path);
    if (::unlink(path.c_str()) != 0)
        return false;
    if (common)
        dropCommonEntry(key);
    return true;
}

// Touches the tables only, not the disk. Does nothing for a name that is unknown or already
// resolves to a pack, so callers need not check first.
void cFileManager::dropCommonEntry(const cString& key)
{
    const auto it = m_files.find(key);
    if (it == m_files.end() || it->second.location != kCommon)
        return;
    // The packed version of the name is found again, if there is one.
    const auto packed = m_packEntries.find(key);
    if (packed != m_packEntries.end())
        it->second = packed->second;
    else
        m_files.erase(it);
}

bool cFileManager::exists(const cString& name)
{
    return m_files.count(lowered(name)) != 0;
}

// Takes the path as given, without the table. It tries to open the file, so one that may not be
// read counts as missing.
bool cFileManager::existsOnDisk(const cString& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool cFileManager::isCommon(const cString& name)
{
    const auto it = m_files.find(name);
    return it != m_files.end() && it->second.location == kCommon;
}

// Switches a name from its loose file back to its pack entry; false when either of the two is
// lacking. The loose file stays on disk, so the next start lists it again.
bool cFileManager::usePackedFile(const cString& name)
{
    const cString key = lowered(name);
    if (!isCommon(key) || m_packEntries.count(key) == 0)
        return false;
    dropCommonEntry(key);
    if (iResourceManager::m_this)
        iResourceManager::m_this->forget(key);
    return true;
}

// The table is ordered, so names with the prefix lie next to each other and the loop ends at the
// first that differs: "gfx/" yields "gfx/a.png" and "gfx/b.png" and stops at "gui/c.png". Without
// all, only the exact name is returned.
void cFileManager::findFiles(const cString& prefix, std::vector<cString>& out, bool all)
{
    const cString key = lowered(prefix);
    for (auto it = m_files.lower_bound(key); it != m_files.end() && startsWith(it->first, key); ++it)
        if (all || it->first == key)
            out.push_back(it->first);
}

// Reads the disk, not the table, and leaves out packs and subfolders. Names come back without the
// folder prefix: "saves/" gives "slot1", but "saves" without its slash gives "/slot1".
void cFileManager::getFiles(const cString& directory, std::vector<cString>& out)
{
    const cString folder = m_commonPath + directory;
    std::vector<cString> paths;
    getFileList(folder, paths, false);
    for (const auto& path : paths) {
        if (!startsWith(path, folder))
            continue;
        const cString name = path.substr(folder.size());
        if (getFileExtension(name) != m_packExtension)
            out.push_back(name);
    }
}

// The content is carried over as it is: a plain file stays plain, and open can still read it
// because cCryptFile passes unmarked files through.
void cFileManager::move(const cString& source, const cString& destination)
{
    const cString key = normalised(relativeToCommon(destination));
    const cString target = m_commonPath + key;
    const auto failure = [&]() {
        return std::string("File \"" + source + "\" can't be moved into \"" + destination + "\".\n" +
                           Platform::getSystemErrorCaption());
    };
    if (tooLong(target))
        throw failure();
    makeFolders(target);

    // rename replaces an existing destination in one step; the content is
    // flushed first and the folder after, so a power loss keeps one whole file.
    syncFile(source);
    beforeFileChange("rename", target);
    if (::rename(source.c_str(), target.c_str()) == 0) {
        syncParentFolder(target);
        // A loose file of the common folder that was moved away is gone from the table too.
        if (startsWith(source, m_commonPath)) {
            const cString sourceKey = lowered(relativeToCommon(source));
            if (sourceKey != key)
                dropCommonEntry(sourceKey);
        }
    } else {
        // Another file system: copy beside the destination, then rename into place.
        cRealFile in(source, iFile::eRead, iFile::eOpenExisting);
        const uint32_t size = in.getSize();
        const cString temp = temporaryNameFor(target);
        bool ok = true;
        {
            std::unique_ptr<cRealFile> created;
            try {
                created = std::make_unique<cRealFile>(temp, iFile::eWrite, iFile::eCreateAlways);
            } catch (...) {
                throw failure();
            }
            cRealFile& out = *created;
            std::vector<char> buffer(kCopyChunk);
            uint64_t copied = 0;
            while (ok) {
                const size_t n = in.read(buffer.data(), buffer.size());
                if (n == 0)
                    break;
                ok = out.write(buffer.data(), n) == n;
                copied += n;
            }
            // A read of 0 bytes can mean the end or an error, so the count is checked against the
            // size taken before the copy. A source that grew meanwhile is accepted.
            ok = ok && copied >= size;
        }
        ok = ok && syncFile(temp) == 0;
        if (ok)
            beforeFileChange("rename", target);
        if (!ok || ::rename(temp.c_str(), target.c_str()) != 0) {
            ::unlink(temp.c_str());
            throw failure();
        }
        syncParentFolder(target);
    }

    m_files[key] = sFileInfo {kCommon, 0, key};
    if (iResourceManager::m_this)
        iResourceManager::m_this->forget(key);
}

// A source that is not in the table or a path that is too long ends the call quietly. A failed
// write is logged, not thrown, and the caller gets no result to test.
void cFileManager::copyToCommon(const cString& source, const cString& destination)
{
    if (!exists(source))
        return;
    std::unique_ptr<iFile> in(open(source));
    if (!in)
        return;

    const cString key = normalised(destination);
    const cString target = m_commonPath + key;
    if (tooLong(temporaryNameFor(target)))
        return;
    makeFolders(target);
    // One fixed temporary per destination: a copy killed half-way leaves at
    // most this one file, and the next copy truncates it.
    const cString temp = temporaryNameFor(target);

    // The copy replaces the destination only when the whole source was read
    // and written; a short read leaves the destination as it was.
    const uint32_t size = in->getSize();
    bool ok = true;
    int error = 0;
    try {
        // Read access is needed too: cCryptFile::write calls isEncrypted, which reads the marker
        // back. Without it, chunks after the first would be taken for data of a plain file and
        // written unscrambled.
        cCryptFile out(std::make_unique<cRealFile>(temp, iFile::eRead | iFile::eWrite, iFile::eCreateAlways));
        std::vector<char> buffer(kCopyChunk);
        uint64_t copied = 0;
        while (ok) {
            const size_t n = in->read(buffer.data(), buffer.size());
            if (n == 0)
                break;
            // Cleared so that a short write that sets no errno leaves error at 0 and is logged as
            // an incomplete copy, not under some older error.
            errno = 0;
            ok = out.write(buffer.data(), n) == n;   // only the bytes that were read
            if (!ok)
                error = errno;
            copied += n;
        }
        ok = ok && copied == size;
    } catch (const std::string&) {
        // The open failed; its errno is still the last one set.
        error = errno;
        ok = false;
    }
    in.reset();

    // The flush comes before the rename, so that after a power loss the destination does not name
    // data that was still unwritten.
    if (ok)
        error = syncFile(temp);
    if (ok && !error) {
        beforeFileChange("rename", target);
        if (::rename(temp.c_str(), target.c_str()) != 0)
            error = errno;
    }
    if (!ok || error) {
        ::unlink(temp.c_str());
        Platform::log("(EE) File '%s' can't be written: %s.", target.c_str(),
                      error ? errnoName(error).c_str() : "the copy is incomplete");
        return;
    }
    syncParentFolder(target);
    dropCommonEntry(lowered(relativeToCommon(temp)));
    m_files[key] = sFileInfo {kCommon, 0, key};
}

int cFileManager::replaceCommonFile(const cString& name, const void* data, size_t size)
{
    const cString key = normalised(relativeToCommon(name));
    const cString target = m_commonPath + key;
    if (tooLong(temporaryNameFor(target)))
        return ENAMETOOLONG;
    makeFolders(target);
    // Gives the bytes that writing through cCryptFile would give, marker included; with size 0 the
    // string is empty and so is the file.
    const std::string stored = cCryptFile::scrambled(data, size);
    bool replaced = false;
    const int error = writeFileAtomically(target, stored.data(), stored.size(), 0600, &replaced);
    // replaced is tested apart from error: once the new file is in place the table has to say so,
    // even if an error is returned as well.
    if (replaced) {
        m_files[key] = sFileInfo {kCommon, 0, key};
        // A temporary of this name listed at start-up is gone now.
        dropCommonEntry(lowered(temporaryNameFor(key)));
        if (iResourceManager::m_this)
            iResourceManager::m_this->forget(key);
    }
    return error;
}

} // namespace Engine
