/*
 * Turns a name into a path, opens it and hands the stream to the CFile, which closes it from then
 * on.
 */
#include "external/Spark/FileManager/CFileManager.h"

#include "external/Spark/FileManager/CFile.h"

#include <cstdio>
#include <sys/stat.h>

namespace Engine {

bool CFileManager::OpenFile(CFile* file, const char* name)
{
    if (!m_bEnabled || !file || !name)
        return false;
    int32_t length = CStringFunctions::Length(name);
    if (length == 0 || length > MaxNameLength)
        return false;
    CStringBase path(name);
    char* chars = path.GetBuffer(length);
    for (int32_t i = 0; i < length; ++i)
        if (chars[i] == '\\')
            chars[i] = '/';
    path.ReleaseBuffer(length);
    // The base directory goes in after the replacement, so its own backslashes stay as they are.
    if (!m_BaseDirectory.IsEmpty())
        path = m_BaseDirectory + "/" + path;
    FILE* stream = std::fopen(path.c_str(), "rb");
    if (!stream)
        return false;
    // Only regular files: a directory opens as a stream but cannot be read.
    struct stat info;
    if (fstat(fileno(stream), &info) != 0 || !S_ISREG(info.st_mode)) {
        std::fclose(stream);
        return false;
    }
    file->SetFile(stream);
    // If SetFile could not window the stream it has closed it already, so nothing is closed here.
    return file->IsOpen();
}

} // namespace Engine
