#include "resource/cAnimation.h"

#include "iResourceManager.h"
#include "resource/cMeshReader.h"

namespace Engine {

namespace {

// Key count, track value and closing signature.
constexpr size_t kTrackFrame = 12;
// A matrix of 16 floats and the key value.
constexpr size_t kKeySize = 68;

} // namespace

cAnimation::cAnimation(const cString& name) : cResource(name)
{
    const std::vector<uint8_t> bytes = cMeshReader::readFile(name);
    read(bytes.data(), bytes.size());
}

cAnimation::cAnimation(const cString& name, const uint8_t* data, size_t size) : cResource(name)
{
    read(data, size);
}

void cAnimation::read(const uint8_t* data, size_t size)
{
    cMeshReader reader(data, size);
    reader.expectLeadingSignature();
    const uint32_t trackCount = reader.readU32();
    m_headerValue = reader.readFloat();
    // Every track takes at least its frame, so a count the file cannot hold
    // is refused before anything is allocated.
    reader.needBlocks(trackCount, kTrackFrame);
    m_tracks.resize(trackCount);
    m_matrices.resize(trackCount);
    m_flags.assign(trackCount, false);
    for (sTrack& track : m_tracks) {
        reader.need(8);
        const uint32_t keyCount = reader.readU32();
        track.value = reader.readI32();
        reader.needBlocks(keyCount, kKeySize);
        for (uint32_t k = 0; k < keyCount; ++k) {
            sKey key;
            reader.readBytes(key.matrix.m, sizeof key.matrix.m);
            key.value = reader.readU32();
            track.keys.push_back(key);
        }
        reader.expectSignature();
    }
}

void cAnimation::registerWithResourceManager()
{
    if (iResourceManager::m_this)
        iResourceManager::m_this->registerCreator<iResourceManager::CK_ANIMATION>(
            [](const cString& name) { return new cAnimation(name); });
}

} // namespace Engine
