/*
 * Wraps one engine file as the particle kit's byte stream. Open() replaces the current file
 * through the global file manager, and Read(), Write() and Seek() keep m_position in step so that
 * Tell() need not ask the file. Exceptions from opening, seeking and closing become return values.
 */
#include "cSparkFile.h"

#include "Platform.h"
#include "cString.h"
#include "iFileManager.h"

#include <algorithm>
#include <climits>

cSparkFile::cSparkFile(const char* path)
{
    if (path)
        Open(path);
}

cSparkFile::~cSparkFile()
{
    // Open(nullptr) swallows an exception from close(), which must not leave a destructor.
    Open(nullptr);
}

int32_t cSparkFile::Read(void* buffer, int32_t size)
{
    if (!m_file || !buffer || size <= 0)
        return 0;
    const size_t done = m_file->read(buffer, static_cast<size_t>(size));
    // The count is capped at the requested size, so it fits in int32_t; the position stops at
    // INT32_MAX instead of overflowing.
    const int32_t count = static_cast<int32_t>(std::min<size_t>(done, static_cast<size_t>(size)));
    m_position = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(m_position) + count, INT32_MAX));
    return count;
}

int32_t cSparkFile::Write(const void* buffer, int32_t size)
{
    if (!m_file || !buffer || size <= 0)
        return 0;
    const size_t done = m_file->write(buffer, static_cast<size_t>(size));
    const int32_t count = static_cast<int32_t>(std::min<size_t>(done, static_cast<size_t>(size)));
    m_position = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(m_position) + count, INT32_MAX));
    return count;
}

int32_t cSparkFile::Seek(int32_t offset, int32_t origin)
{
    if (!m_file)
        return -1;
    if (origin != 1 && origin != 2)
        origin = 0;
    int64_t position = -1;
    try {
        position = m_file->seek(offset, origin);
    } catch (...) {
        position = -1;
    }
    // A failed seek leaves m_position as it was.
    if (position < 0)
        return -1;
    m_position = static_cast<int32_t>(std::min<int64_t>(position, INT32_MAX));
    return 0;
}

bool cSparkFile::Open(const char* path)
{
    // The old file is closed first, so it is gone even when the new path cannot be opened.
    if (m_file) {
        try {
            m_file->close();
        } catch (...) {
        }
        m_file.reset();
    }
    m_position = 0;
    if (!path)
        return false;
    Engine::iFileManager* files = Engine::iFileManager::m_this;
    if (!files) {
        Platform::log("(EE) cSparkFile: no file manager to open '%s'", path);
        return false;
    }
    // The file layer raises its errors (a file listed but unreadable, a bad pack entry).
    try {
        m_file.reset(files->open(Engine::cString(path)));
    } catch (...) {
        m_file.reset();
        Platform::log("(EE) cSparkFile: '%s' cannot be opened", path);
    }
    return m_file != nullptr;
}
