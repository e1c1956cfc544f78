/*
 * Loads a whole file into memory through the file manager.
 */
#include "resource/cMeshReader.h"

#include "iFileManager.h"

#include <memory>

namespace Engine {

std::vector<uint8_t> cMeshReader::readFile(const cString& name)
{
    std::vector<uint8_t> bytes;
    if (!iFileManager::m_this)
        return bytes;
    const FilePtr file(iFileManager::m_this->open(name));
    if (!file)
        return bytes;
    bytes.resize(file->getSize());
    size_t got = 0;
    // One read may deliver less than asked for, so it repeats; if the data ends early, the vector
    // is trimmed to what arrived.
    while (got < bytes.size()) {
        const size_t n = file->read(bytes.data() + got, bytes.size() - got);
        if (n == 0)
            break;
        got += n;
    }
    bytes.resize(got);
    file->close();
    return bytes;
}

} // namespace Engine
