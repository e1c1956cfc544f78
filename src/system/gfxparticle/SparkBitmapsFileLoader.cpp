/*
 * Hands out shared atlases from a map keyed by name hash. Load() counts a reference on a held
 * atlas or reads the file and stores the result; Release() uncounts and erases at zero, so each
 * successful Load() needs one Release().
 */
#include "SparkBitmapsFileLoader.h"

#include "cSparkFile.h"

#include "Platform.h"

SparkBitmapsFileLoader::~SparkBitmapsFileLoader() = default;

SparkParticles::ISparkBitmapsFile* SparkBitmapsFileLoader::Load(const char* atlasName, const char*)
{
    if (!atlasName || !*atlasName)
        return nullptr;
    const uint32_t hash = SparkBitmapsFile::hashName(atlasName);
    const auto found = m_atlases.find(hash);
    if (found != m_atlases.end()) {
        found->second->addRef();
        return found->second.get();
    }

    cSparkFile file(atlasName);
    if (!file.IsOpen()) {
        Platform::log("(EE) Particle atlas '%s' cannot be opened", atlasName);
        return nullptr;
    }
    auto atlas = std::make_unique<SparkBitmapsFile>(atlasName, m_device, 0);
    // A failed atlas is not stored, so the next Load() of that name tries the file again.
    if (!atlas->read(file))
        return nullptr;
    file.Open(nullptr);
    atlas->addRef();
    // The raw pointer is taken before the move below empties atlas.
    SparkBitmapsFile* result = atlas.get();
    m_atlases.emplace(hash, std::move(atlas));
    return result;
}

void SparkBitmapsFileLoader::Release(SparkParticles::ISparkBitmapsFile* atlas)
{
    if (!atlas)
        return;
    // The name is read from the atlas itself, so the pointer must still refer to a live object.
    const auto found = m_atlases.find(SparkBitmapsFile::hashName(atlas->GetName()));
    if (found == m_atlases.end() || found->second.get() != atlas) {
        Platform::log("(WW) Particle atlas '%s' released but not held", atlas->GetName());
        return;
    }
    if (found->second->release() <= 0)
        m_atlases.erase(found);
}
