/*
 * Loads the frames particles are drawn with, turns them into textures and picks the frame for a
 * particle's age. Read fills a shape either with embedded images or with blank frames counted from
 * a bitmap atlas. CreateTextures must come after it, and for atlas frames it also brings in size
 * and texture coordinates. A frame owns a texture made from its embedded image, while an atlas
 * texture is only borrowed; m_bAtlasTexture records which, and DestroyTexture depends on it.
 */
#include "CSparkParticleShape.h"

#include "CSparkFile.h"
#include "CSparkParticleLibrary.h"
#include "EngineAssert.h"
#include "SparkParticles/CSparkException.h"
#include "external/Spark/FileManager/CArchive.h"

#include <algorithm>
#include <limits>
#include <memory>

namespace SparkParticles {

// ---- frames --------------------------------------------------------------------

CSparkParticleShapeFrame::~CSparkParticleShapeFrame()
{
    DestroyTexture();
}

void CSparkParticleShapeFrame::Read(CSparkReadContext& context, uint32_t)
{
    ENGINE_SOFT_ASSERT(m_pFile.empty(), "m_pFile == NULL");
    ENGINE_SOFT_ASSERT(m_nFileBytes == 0, "m_nFileBytes == 0");
    Engine::CArchive& archive = context.GetArchive();
    const uint32_t size = archive.ReadU32();
    // The size comes from the file, so it is put to CheckCount before the buffer is sized by it.
    context.CheckCount(size, 1);
    m_pFile.clear();
    m_pFile.resize(size);
    archive.Read(m_pFile.data(), static_cast<int32_t>(size));
    m_nFileBytes = size;
    m_fWidth = archive.ReadF32();
    m_fHeight = archive.ReadF32();
}

void CSparkParticleShapeFrame::CreateTexture(int32_t frameIndex)
{
    if (m_pTexture)
        return;
    CSparkParticleLibrary* library = m_pShape->GetSparkFile() ? m_pShape->GetSparkFile()->GetLibrary() : nullptr;
    SparkGraphics::IDevice* device = library ? library->GetDevice() : nullptr;

    if (ISparkBitmapsFile* atlas = m_pShape->GetBitmapsFile()) {
        int32_t w = 0, h = 0;
        // Working copies, so an atlas that has no such frame leaves the stored coordinates as they
        // were.
        float u0 = m_fU0, v0 = m_fV0, u1 = m_fU1, v1 = m_fV1;
        SparkGraphics::ITexture* texture = atlas->GetFrame(m_pShape->m_Name.c_str(), frameIndex, &w, &h, &u0, &v0, &u1, &v1);
        if (!texture)
            return;
        m_pTexture = texture;
        m_bAtlasTexture = true;
        m_fU0 = u0;
        m_fV0 = v0;
        m_fU1 = u1;
        m_fV1 = v1;
        if (w > 0 && h > 0) {
            // The longer side becomes 64 and the other keeps the proportion: 128 by 32 gives 64 by
            // 16, and 32 by 128 gives 16 by 64. A zero size leaves width and height alone.
            if (h < w) {
                m_fWidth = 64.0f;
                m_fHeight = 64.0f * static_cast<float>(h) / static_cast<float>(w);
            } else {
                m_fWidth = 64.0f * static_cast<float>(w) / static_cast<float>(h);
                m_fHeight = 64.0f;
            }
        }
        return;
    }

    if (!library || !device)
        throw SparkGraphics::CSparkGraphicsException(-1, "Can't create shape texture");
    std::unique_ptr<SparkGraphics::CBitmap> bitmap;
    std::vector<uint8_t> pixels;
    int32_t code = library->CreateBitmap(m_pFile.data(), m_nFileBytes, bitmap, pixels);
    if (code < 0 || !bitmap)
        throw SparkGraphics::CSparkGraphicsException(code < 0 ? code : -1, "Can't create shape texture");
    // Set only while the device makes the texture. The bitmap dies with this function, so the
    // pointer is cleared before the result is looked at and a throw can't leave it dangling.
    m_pBitmap = bitmap.get();
    SparkGraphics::ITexture* texture = nullptr;
    code = device->CreateTexture(&texture, bitmap.get(), 0);
    m_pBitmap = nullptr;
    if (code < 0) {
        delete texture;
        throw SparkGraphics::CSparkGraphicsException(code, "Can't create shape texture");
    }
    m_pTexture = texture;
    m_bAtlasTexture = false;
}

void CSparkParticleShapeFrame::DestroyTexture()
{
    if (!m_bAtlasTexture)
        delete m_pTexture;
    m_pTexture = nullptr;
    m_bAtlasTexture = false;
}

// ---- shapes --------------------------------------------------------------------

CSparkParticleShape::~CSparkParticleShape()
{
    // Frames go before the atlas is released, so none of them still points at a texture of a
    // released atlas.
    m_pFrameList.Clear();
    if (m_pBitmapsFile) {
        CSparkParticleLibrary* library = m_pSparkFile ? m_pSparkFile->GetLibrary() : nullptr;
        if (library && library->GetBitmapsFileLoader())
            library->GetBitmapsFileLoader()->Release(m_pBitmapsFile);
        m_pBitmapsFile = nullptr;
    }
}

void CSparkParticleShape::Read(CSparkReadContext& context, uint32_t version)
{
    Engine::CArchive& archive = context.GetArchive();
    const auto readFrames = [&](uint32_t count) {
        context.CheckCount(count, CSparkReadContext::kMinFrameBytes);
        m_pFrameList.Create(static_cast<int32_t>(count), this);
        for (CSparkParticleShapeFrame& frame : m_pFrameList)
            frame.Read(context, version);
    };

    uint32_t frames = 0;
    // Before version 0x28000 the frame count stands ahead of the name; from then on it follows the
    // source word, and only for embedded images.
    if (version < 0x28000)
        frames = archive.ReadU32();
    archive.ReadString(m_Name);
    m_nId = archive.ReadI32();
    bool atlas = false;
    if (version >= 0x28000) {
        const uint32_t source = archive.ReadU32();
        atlas = (source & 1u) != 0;
        if (atlas)
            archive.ReadString(m_AtlasName);
        else
            frames = archive.ReadU32();
    }
    if (atlas) {
        CSparkParticleLibrary* library = m_pSparkFile ? m_pSparkFile->GetLibrary() : nullptr;
        ISparkBitmapsFileLoader* loader = library ? library->GetBitmapsFileLoader() : nullptr;
        ENGINE_SOFT_ASSERT(loader != nullptr, "GetSparkFile()->GetLibrary()->GetBitmapsFileLoader() != NULL");
        ENGINE_SOFT_ASSERT(m_pFrameList.GetNumObjects() == 0, "m_pFrameList.GetNumObjects() == 0");
        // Without a loader the shape simply has no frames. The playback fields below are read in
        // either case, which keeps the archive in step for whatever follows.
        if (loader && !m_pBitmapsFile) {
            m_pBitmapsFile = loader->Load(m_AtlasName.c_str(), m_Name.c_str());
            CreateFrames();
        }
    } else {
        readFrames(frames);
    }
    m_nLoopCount = archive.ReadU32();
    m_fFrameRate = archive.ReadF32();
    m_bReverse = archive.ReadBool8();
    m_bPingPong = archive.ReadBool8();
    if (version >= 0x25000)
        m_bRandomStart = archive.ReadBool8();
}

void CSparkParticleShape::CreateFrames()
{
    ENGINE_SOFT_ASSERT(m_pBitmapsFile != nullptr, "m_pBitmapsFile");
    if (!m_pBitmapsFile)
        return;
    const int32_t count = m_pBitmapsFile->GetNumFrames(m_Name.c_str());
    // The count comes from the atlas, so a negative one becomes 0 and a huge one is cut to
    // kMaxAtlasFrames.
    m_pFrameList.Create(std::clamp(count, 0, CSparkReadContext::kMaxAtlasFrames), this);
}

bool CSparkParticleShape::CreateTextures()
{
    // A frame doesn't know its own place in the list, and the atlas needs it to look the frame up.
    int32_t index = 0;
    for (CSparkParticleShapeFrame& frame : m_pFrameList)
        frame.CreateTexture(index++);
    return true;
}

void CSparkParticleShape::DestroyTextures()
{
    for (CSparkParticleShapeFrame& frame : m_pFrameList)
        frame.DestroyTexture();
}

void CSparkParticleShape::InvalidateTextures()
{
    for (CSparkParticleShapeFrame& frame : m_pFrameList)
        if (frame.m_pTexture)
            frame.m_pTexture->OnDeviceRestored();
}

int32_t CSparkParticleShape::ComputeFrameNumber(float ageSeconds, int32_t startFrame) const
{
    const int32_t n = m_pFrameList.GetNumObjects();
    ENGINE_SOFT_ASSERT(n > 0, "nFrames > 0");
    if (n <= 1)
        return 0;
    // Clamped before the cast, since a negative start would turn into a huge unsigned number.
    const uint32_t start = static_cast<uint32_t>(std::clamp(startFrame, 0, n - 1));
    if (m_fFrameRate == 0.0f)
        return static_cast<int32_t>(start);

    const uint32_t frames = static_cast<uint32_t>(n);
    // Going back and forth, a sweep has one step fewer than there are frames, so the end frames
    // aren't shown twice. Four frames give m = 3 and the run 0 1 2 3 2 1 0. With at least two
    // frames here, m is never 0.
    const uint32_t m = m_bPingPong ? frames - 1 : frames;
    // Frames advanced so far, kept inside the unsigned range.
    const float advanced = m_fFrameRate * ageSeconds;
    uint32_t steps = 0;
    // This is the largest float below 2^32; converting a float of 2^32 or more to uint32_t is
    // undefined. A negative or NaN product fails both tests and leaves 0 steps.
    if (advanced >= 4294967040.0f)
        steps = std::numeric_limits<uint32_t>::max();
    else if (advanced > 0.0f)
        steps = static_cast<uint32_t>(advanced);
    const uint32_t k = start + steps;
    const uint32_t c = k / m;
    uint32_t f = k % m;

    uint32_t cycles = c;
    bool backwards = false;
    if (m_bPingPong) {
        // One cycle is a sweep forth and a sweep back, and the odd sweeps run backwards.
        cycles = c / 2;
        backwards = (c & 1u) != 0;
    }
    // Once the loops are used up the result is frame 0, whatever the start frame or m_bReverse.
    // With 4 frames, 2 loops, no ping-pong and start 0 that begins at step 8; a start of 1 brings
    // it forward to step 7.
    if (m_nLoopCount != 0 && cycles >= m_nLoopCount)
        return 0;
    if (backwards)
        f = frames - 1 - f;
    // On a backward sweep this undoes the flip above, so a reversed ping-pong starts at the last
    // frame and comes back up.
    if (m_bReverse)
        f = frames - 1 - f;
    return static_cast<int32_t>(f);
}

} // namespace SparkParticles
