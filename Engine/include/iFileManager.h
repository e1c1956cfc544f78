#pragma once
// The virtual file system: lower-cased names over the zip packs of the
// bundle, the packs placed in the writable common folder and that folder's
// loose files.

#include "cSingleton.h"
#include "cString.h"
#include "iFile.h"

#include <memory>
#include <vector>

namespace Engine {

class iFileManager : public cSingleton<iFileManager> {
public:
    ~iFileManager() override = default;

    virtual const cString& getRootPath() const = 0;
    virtual const cString& getCommonPath() const = 0;
    virtual void getFileList(const cString& directory, std::vector<cString>& out, bool recursive) = 0;
    virtual iFile* openRealFile(const cString& path, bool truncate) = 0;
    // The file of that name, or null; the caller deletes it.
    virtual iFile* open(const cString& name, uint32_t& access) = 0;
    virtual iFile* create(const cString& name, bool truncate) = 0;
    virtual bool remove(const cString& name) = 0;
    virtual bool exists(const cString& name) = 0;
    virtual bool existsOnDisk(const cString& path) = 0;
    virtual bool isCommon(const cString& name) = 0;
    // A loose file of the common folder that hides a packed file of the same
    // name is passed over from now on: the name opens the packed file again.
    // False when there is no such pair.
    virtual bool usePackedFile(const cString& name)
    {
        (void)name;
        return false;
    }
    virtual void findFiles(const cString& prefix, std::vector<cString>& out, bool all) = 0;
    virtual void getFiles(const cString& directory, std::vector<cString>& out) = 0;
    virtual void move(const cString& source, const cString& destination) = 0;
    virtual void copyToCommon(const cString& source, const cString& destination) = 0;
    // Replaces the common-folder file of that name by the data, scrambled,
    // so that a crash or power loss leaves the old or the new file; 0, or the
    // errno of the failure (the old file then stays).
    virtual int replaceCommonFile(const cString& name, const void* data, size_t size) = 0;

    // Opens for reading with the default access.
    iFile* open(const cString& name)
    {
        uint32_t access = iFile::eRead;
        return open(name, access);
    }
};

using FilePtr = std::unique_ptr<iFile>;

} // namespace Engine
