#pragma once
// Shapes: the named frame lists particles are drawn with, embedded in the
// effect file as image files or taken from a bitmap atlas.

#include "CSparkObjectArray.h"
#include "SparkParticles/ISparkBitmapsFile.h"
#include "SparkParticles/SparkGraphics.h"
#include "external/Spark/StringClass/CStringBase.h"

#include <cstdint>
#include <vector>

namespace SparkParticles {

class CSparkFile;
class CSparkReadContext;
class CSparkParticleShape;

class CSparkParticleShapeFrame {
public:
    explicit CSparkParticleShapeFrame(CSparkParticleShape* shape) : m_pShape(shape) {}
    ~CSparkParticleShapeFrame();
    CSparkParticleShapeFrame(const CSparkParticleShapeFrame&) = delete;
    CSparkParticleShapeFrame& operator=(const CSparkParticleShapeFrame&) = delete;

    // Image size, image bytes, width, height.
    void Read(CSparkReadContext& context, uint32_t version);
    // Makes the texture (embedded image or atlas frame) when there is none.
    void CreateTexture(int32_t frameIndex);
    // Drops the texture; an atlas texture belongs to the atlas and is only forgotten.
    void DestroyTexture();

    bool HasImage() const { return !m_pFile.empty(); }
    const uint8_t* GetImage() const { return m_pFile.data(); }
    uint32_t GetImageSize() const { return m_nFileBytes; }

    SparkGraphics::CBitmap* m_pBitmap = nullptr;
    SparkGraphics::ITexture* m_pTexture = nullptr;
    CSparkParticleShape* m_pShape;
    std::vector<uint8_t> m_pFile;  // the embedded image file
    uint32_t m_nFileBytes = 0;
    float m_fWidth = 1.0f;
    float m_fHeight = 1.0f;
    float m_fU0 = 0.0f, m_fV0 = 0.0f, m_fU1 = 1.0f, m_fV1 = 1.0f;
    bool m_bAtlasTexture = false;  // the texture belongs to the shape's atlas
};

class CSparkParticleShape {
public:
    explicit CSparkParticleShape(CSparkFile* file) : m_pSparkFile(file) {}
    ~CSparkParticleShape();
    CSparkParticleShape(const CSparkParticleShape&) = delete;
    CSparkParticleShape& operator=(const CSparkParticleShape&) = delete;

    void Read(CSparkReadContext& context, uint32_t version);

    // Textures every frame that has none; true. Throws
    // SparkGraphics::CSparkGraphicsException "Can't create shape texture".
    bool CreateTextures();
    void DestroyTextures();
    // OnDeviceRestored of every frame texture.
    void InvalidateTextures();
    // Frees the frames (and their images).
    void ClearFrames() { m_pFrameList.Clear(); }

    // The frame to draw at that age from that start frame.
    int32_t ComputeFrameNumber(float ageSeconds, int32_t startFrame) const;

    int32_t GetNumFrames() const { return m_pFrameList.GetNumObjects(); }
    CSparkParticleShapeFrame* GetFrame(int32_t i) { return m_pFrameList.GetObject(i); }
    const CSparkParticleShapeFrame* GetFrame(int32_t i) const { return m_pFrameList.GetObject(i); }
    CSparkFile* GetSparkFile() const { return m_pSparkFile; }
    ISparkBitmapsFile* GetBitmapsFile() const { return m_pBitmapsFile; }

    // Frames of the atlas image of this shape's name, with default values.
    void CreateFrames();

    int32_t m_nId = -1;
    float m_fFrameRate = 5.0f;
    bool m_bPingPong = false;
    bool m_bReverse = false;
    bool m_bRandomStart = false;
    uint32_t m_nLoopCount = 0;  // 0: for ever
    Engine::CStringBase m_Name;
    Engine::CStringBase m_AtlasName;
    CSparkObjectArray<CSparkParticleShapeFrame> m_pFrameList;

private:
    CSparkFile* m_pSparkFile;
    ISparkBitmapsFile* m_pBitmapsFile = nullptr;
};

} // namespace SparkParticles
