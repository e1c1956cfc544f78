#pragma once
// The particle kit's top object: the device, the atlas loader and the one
// quad batch every emitter draws into.

#include "SparkParticles/ISparkParticleLibrary.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Engine {
class CAbstractFile;
}

namespace SparkParticles {

class CSparkFile;

class CSparkParticleLibrary : public ISparkParticleLibrary {
public:
    static constexpr int32_t kCapacity = 2048;
    static constexpr uint32_t kVertexSizeWithoutW = 24;
    static constexpr uint32_t kVertexSizeWithW = 28;
    static constexpr uint32_t kFormatWithoutW = 0x10009;
    static constexpr uint32_t kFormatWithW = 0x1000D;

    explicit CSparkParticleLibrary(uint32_t flags);
    ~CSparkParticleLibrary() override;
    CSparkParticleLibrary(const CSparkParticleLibrary&) = delete;
    CSparkParticleLibrary& operator=(const CSparkParticleLibrary&) = delete;

    ISparkFile* LoadSparkFile(const char* path) override;
    ISparkFile* LoadSparkFile(ISparkFileIO* reader) override;
    void Init(SparkGraphics::IDevice* device, ISparkBitmapsFileLoader* loader) override;
    void Done() override;
    int32_t GetMaxParticles() override { return m_nCapacity; }

    SparkGraphics::IDevice* GetDevice() const { return m_pDevice; }
    ISparkBitmapsFileLoader* GetBitmapsFileLoader() const { return m_pBitmapsFileLoader; }
    uint32_t GetFlags() const { return m_nFlags; }
    bool HasFlag(uint32_t flag) const { return (m_nFlags & flag) != 0; }
    // 24 or 28 bytes, from the flags.
    uint32_t GetVertexSize() const;

    // A device bitmap of an image file: decoded by the kit into pixels (which
    // must outlive the bitmap), or handed over undecoded with flag 1. Answers
    // the device's code (negative: failed, no bitmap); throws
    // SparkGraphics::CSparkGraphicsException "Unable to load bitmap" when the
    // kit cannot decode the image.
    int32_t CreateBitmap(const uint8_t* bytes, uint32_t size, std::unique_ptr<SparkGraphics::CBitmap>& bitmap,
                         std::vector<uint8_t>& pixels);

    // Drawing and batching
    int32_t Flush() override;
    SparkGraphics::IVertexBuffer2* m_pVertexBuffer = nullptr;
    std::unique_ptr<uint8_t[]> m_pBatchMemory;  // vertex size x 4 x capacity bytes
    int32_t m_nCapacity = kCapacity;            // particles per batch
    int32_t m_nBatchedVertices = 0;             // written and not yet drawn
    SparkGraphics::ITexture* m_pBatchTexture = nullptr;
    bool m_bBatchTextureSet = false;            // SetTexture issued since the last Flush
    uint8_t m_CachedAdditive = 0xFF;            // 0xFF: not set yet
    uint8_t m_CachedAlphaSource = 0xFF;
    // End of drawing and batching

private:
    // Reads a whole file; the name is for messages.
    std::unique_ptr<CSparkFile> ReadFile(Engine::CAbstractFile& source, const char* name);

    SparkGraphics::IDevice* m_pDevice = nullptr;
    ISparkBitmapsFileLoader* m_pBitmapsFileLoader = nullptr;
    uint32_t m_nFlags;
};

} // namespace SparkParticles
