#pragma once
// A shared cache of particle atlases, by the hash of their file name, with
// a reference count per atlas.

#include "SparkBitmapsFile.h"

#include "SparkParticles/ISparkBitmapsFile.h"

#include <cstdint>
#include <map>
#include <memory>

class SparkBitmapsFileLoader : public SparkParticles::ISparkBitmapsFileLoader {
public:
    explicit SparkBitmapsFileLoader(SparkParticles::SparkGraphics::IDevice* device) : m_device(device) {}
    // Atlases still loaded (references never given back) go with the loader.
    ~SparkBitmapsFileLoader() override;
    SparkBitmapsFileLoader(const SparkBitmapsFileLoader&) = delete;
    SparkBitmapsFileLoader& operator=(const SparkBitmapsFileLoader&) = delete;

    // A counted reference to the atlas file of that name, read through the
    // file manager on first use; null (logged) when it cannot be opened or read.
    SparkParticles::ISparkBitmapsFile* Load(const char* atlasName, const char* imageName) override;
    // Gives back one reference; the last one deletes the atlas. An atlas
    // this loader does not hold is left alone.
    void Release(SparkParticles::ISparkBitmapsFile* atlas) override;

    size_t getLoadedCount() const { return m_atlases.size(); }

private:
    SparkParticles::SparkGraphics::IDevice* m_device = nullptr;
    std::map<uint32_t, std::unique_ptr<SparkBitmapsFile>> m_atlases;
};
